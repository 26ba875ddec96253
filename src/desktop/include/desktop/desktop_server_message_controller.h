#pragma once
// The desktop's side of the server protocol: the link list made from the stored configuration, the
// login on every link, the link-state report, and the reports the desktop sends on its own ("setup",
// "metrics"). No thread and no lock: every operation runs on the brain thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base_brain.h"
#include "core/metric_family.h"
#include "intercom/abonent_json_client.h"

namespace cmn {
class Clock;
class IProcessLog;
}  // namespace cmn

namespace Network {
class IJsonTcpConnect;
namespace Corvane {
class DeviceSpecificSetupData;
namespace Core {
class JsonMsgBasicSetup;
}
}  // namespace Corvane
}  // namespace Network

namespace CrvDesktop {

class ConnectionsController;
struct DesktopConfig;

// Collaborators a test replaces; the defaults are the system's.
struct ServerMessageControllerSettings {
  // Empty: the environment's debug log.
  std::shared_ptr<cmn::IProcessLog> log;
  // Wall-clock time of "metrics"; null: the system clock.
  cmn::Clock* clock = nullptr;
  // Hardware address of the adapter that carries an address; null: the machine's adapters.
  std::function<std::optional<std::vector<uint8_t>>(const std::wstring&)> findMac;
};

class DesktopServerMessageController : public Core::BaseController {
 public:
  // Subscribes on the brain; the links start with the brain-started event. connections may be null
  // (no table: a change of the table's width moves nothing).
  DesktopServerMessageController(Core::BaseBrain& brain, ConnectionsController* connections,
                                 std::shared_ptr<CrvClient::IAbonentJsonClient> client,
                                 ServerMessageControllerSettings settings = {});
  // Brain thread or after the brain stopped: removes every subscription and storage listener.
  ~DesktopServerMessageController() override;

  // "metrics" with the snapshot on every link.
  void SendMetrics(const std::vector<metrics::MetricFamily>& snapshot);

 private:
  struct LinkStates {
    int32_t a1 = 2, a2 = 2, b1 = 2, b2 = 2;
  };

  void _OnBrainStarted();
  void _OnBrainStopping();
  void _StartJsonEngine();
  void _ApplyNetworkConfig(const DesktopConfig* config);
  void _SetupJsonConnections();
  void _HandleTcpConnected(const Sync::Event& event);
  void _HandleTcpDisconnected(const Sync::Event& event);
  void _HandleServerMessage(const Sync::Event& event);
  void _SendLogin(const std::shared_ptr<Network::IJsonTcpConnect>& connection);
  void _SendConnectionsState();
  void _FillSetupMessage(Network::Corvane::Core::JsonMsgBasicSetup& setup,
                         Network::Corvane::DeviceSpecificSetupData& device);
  void _SendSetup();
  void _ResetStaleConnectionState();
  void _CreateRtpConnectionState();
  void _ClearServerConnectionState();
  void _OnConfigChanged(const Storage::NotifyBatch& batch);
  void _OnConnectionStateChanged(const Storage::NotifyBatch& batch);
  void _SendGuiActionsOnResize(const DesktopConfig& previous, const DesktopConfig& current);

  void _Log(int level, const std::wstring& text) const;
  Storage::IKeyStorage& _Storage() const { return *_brain.GetStorage(); }

  Core::BaseBrain& _brain;
  ConnectionsController* _connections;
  std::shared_ptr<cmn::IProcessLog> _log;
  cmn::Clock* _clock;
  std::function<std::optional<std::vector<uint8_t>>(const std::wstring&)> _findMac;
  bool _logSwitch = false;
  const std::wstring _prefix = L"DesktopServerMessageController: ";
  std::shared_ptr<CrvClient::IAbonentJsonClient> _client;

  std::wstring _clientUniq;
  std::wstring _clientName;
  bool _serverSecureTcp = false;
  std::wstring _serverIpAddrA1;
  std::wstring _serverIpAddrA2;
  uint32_t _serverJsonPortA = 0;
  std::wstring _serverIpAddrB1;
  std::wstring _serverIpAddrB2;
  uint32_t _serverJsonPortB = 0;
  std::wstring _desktopIpAddr1;
  std::wstring _desktopIpAddr2;
  uint32_t _desktopRtpPort = 0;

  std::vector<CrvClient::JsonClientState> _clientStates;
  LinkStates _reportedLinkStates;
  bool _ownWrite = false;
  bool _authorizationRequested = false;

  std::vector<Sync::SubscriptionHandle> _subscriptions;
  std::vector<uint64_t> _listeners;
};

}  // namespace CrvDesktop
