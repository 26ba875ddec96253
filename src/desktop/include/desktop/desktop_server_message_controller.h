#pragma once
// The desktop's side of the server protocol: the link list made from the stored configuration, the
// login on every link, the link-state report, the reports the desktop sends on its own ("setup",
// "metrics"), the server's messages applied to the stored records and the connection table, and the
// operator's requests turned into server messages. No thread and no lock: every operation runs on
// the brain thread.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/repeated_lines.h"
#include "core/base_brain.h"
#include "core/metric_family.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_config_check.h"
#include "desktop/operator_view.h"
#include "intercom/abonent_json_client.h"
#include "intercom/abonent_ref.h"
#include "net/ipv4_adapter_table.h"

namespace cmn {
class Clock;
class IProcessLog;
}  // namespace cmn

namespace Network {
class IJsonTcpConnect;
namespace Corvane {
class DeviceSpecificSetupData;
class JsonMsgConversationsList;
class JsonMsgConversationsListUpdate;
class JsonMsgAbonentSipSessionInfo;
class JsonMsgIntercomDeviceSettings;
class JsonMsgUserAuthorization;
namespace Core {
class JsonMsgBasicConnect;
class JsonMsgBasicSetup;
class JsonMsgServerMode;
}  // namespace Core
}  // namespace Corvane
}  // namespace Network

namespace CrvDesktop {

struct DesktopConfig;
struct DesktopConnectionState;

// Collaborators a test replaces; the defaults are the system's.
struct ServerMessageControllerSettings {
  // Empty: the environment's debug log.
  std::shared_ptr<cmn::IProcessLog> log;
  // Wall-clock time of "metrics"; null: the system clock.
  cmn::Clock* clock = nullptr;
  // Hardware address of the adapter that carries an address; null: the machine's adapters.
  std::function<std::optional<std::vector<uint8_t>>(const std::wstring&)> findMac;
  // The machine's adapters, read where an own address must be found; null: the machine's.
  std::function<Ipv4AdapterTable()> adapters;
};

class DesktopServerMessageController : public Core::BaseController, public OperatorRequestSink {
 public:
  // Subscribes on the brain and sends the view's requests; the links start with the brain-started
  // event. view may be null (no table: a change of the table's width moves nothing).
  DesktopServerMessageController(Core::BaseBrain& brain, OperatorView* view,
                                 std::shared_ptr<CrvClient::IAbonentJsonClient> client,
                                 ServerMessageControllerSettings settings = {});
  // Brain thread or after the brain stopped: removes every subscription and storage listener.
  ~DesktopServerMessageController() override;

  // "metrics" with the snapshot on every link.
  void SendMetrics(const std::vector<metrics::MetricFamily>& snapshot);

  // Brain thread: one "intercom-gui-actions" (states or gains) or "off-partners-request" each, while a
  // link is up and a station is configured.
  void SendStateChanges(const std::vector<SelfIntercomStateChange>& changes) override;
  void SendChannelGains(const std::vector<ChannelGainChange>& changes) override;
  void SendOffPartners(const std::vector<OffPartner>& partners) override;

 private:
  struct LinkStates {
    int32_t a1 = 2, a2 = 2, b1 = 2, b2 = 2;
  };

  void _OnBrainStarted();
  void _OnBrainStopping();
  void _StartJsonEngine();
  // True when the client was handed a list of links other than the one it had: it makes them anew.
  bool _ApplyNetworkConfig(const DesktopConfig* config);
  bool _SetupJsonConnections();
  // True when at least one server address has a port to reach it at.
  bool _HasUsableServer() const;
  void _HandleTcpConnected(const Sync::Event& event);
  void _HandleTcpDisconnected(const Sync::Event& event);

  // Server messages (event 2).
  void _HandleServerMessage(const Sync::Event& event);
  void _HandleServerMsgGetMetrics();
  // `link` delivered the message: a correction of its values goes back to that server alone.
  void _HandleServerMsgConnect(const Network::Corvane::Core::JsonMsgBasicConnect& message,
                               const std::shared_ptr<Network::IJsonTcpConnect>& link);
  void _HandleServerMsgSetup(const Network::Corvane::Core::JsonMsgBasicSetup& message,
                             const std::shared_ptr<Network::IJsonTcpConnect>& link);
  // refused: what the caller refused of the message already, logged with the rest.
  void _HandleServerSetup(const Network::Corvane::Core::JsonMsgBasicSetup& message,
                          const std::shared_ptr<Network::IJsonTcpConnect>& link, DesktopConnectionState state,
                          bool changed, std::vector<ConfigCheck::Refusal> refused);
  // The configuration as the server's "setup" part leaves it, through the configuration check;
  // nothing when it leaves the stored one as it is. check: what the check found in the server's
  // values, also when the checked result is the stored one.
  std::optional<DesktopConfig> _ConfigFromServer(const Network::Corvane::Core::JsonMsgBasicSetup& message,
                                                 const DesktopConfig& current, const std::wstring& origin,
                                                 ConfigCheck& check) const;
  // True when the server behind `link` is to be told the correction of the RTP values it names:
  // neither this link nor the server was told it since what the server last heard or said changed
  // (a login, other values sent to it, values of its own that needed no correction). Remembers them.
  bool _TellCorrection(const Network::Corvane::Core::JsonMsgBasicSetup& message,
                       const std::shared_ptr<Network::IJsonTcpConnect>& link, bool corrected);
  // The refusals of a server's values, each line once per link while the server repeats it there,
  // however it alternates between values (a new login on the link writes them again). `named`: the
  // fields the message named; one it named without a refusal runs, and its lines may come again.
  void _LogRefusals(const std::shared_ptr<Network::IJsonTcpConnect>& link,
                    const std::vector<ConfigCheck::Refusal>& refusals,
                    const std::vector<std::wstring>& named);
  // True when the active server's or the station's addresses in state had to change.
  bool _UpdateActiveServerAddresses(DesktopConnectionState& state) const;
  // The own addresses of voice: the configured ones, an empty one found facing the servers.
  std::array<std::wstring, 2> _VoiceAddresses() const;
  void _HandleServerMsgServerMode(const Network::Corvane::Core::JsonMsgServerMode& message);
  void _HandleServerMsgConversationsList(const Network::Corvane::JsonMsgConversationsList& message,
                                         const std::shared_ptr<Network::IJsonTcpConnect>& link);
  void _HandleServerMsgConversationsListUpdate(
      const Network::Corvane::JsonMsgConversationsListUpdate& message,
      const std::shared_ptr<Network::IJsonTcpConnect>& link);
  // The lines of the values a server's message held that its reader could not take.
  void _LogUnfitItems(const Network::JsonMsg& message, const std::shared_ptr<Network::IJsonTcpConnect>& link);
  void _HandleServerMsgAbonentSipSessionInfo(const Network::Corvane::JsonMsgAbonentSipSessionInfo& message);
  void _HandleServerMsgIntercomDeviceSettings(const Network::Corvane::JsonMsgIntercomDeviceSettings& message);
  void _HandleServerMsgUserAuthorization(const Network::Corvane::JsonMsgUserAuthorization& message);

  // Operator requests (events 22 to 36).
  void _OnSelfIntercomStateChangeRequested(const Sync::Event& event);
  void _OnMultipleSelfIntercomStateChangeRequested(const Sync::Event& event);
  void _OnMakeSipCallRequested(const Sync::Event& event);
  void _OnAbonentSipSessionInfoRequested(const Sync::Event& event);
  void _OnHangupSipCallsRequested(const Sync::Event& event);
  void _OnGainChange(const Sync::Event& event);
  void _OnMultipleChannelGainChange(const Sync::Event& event);
  void _OnMultipleOffPartner(const Sync::Event& event);
  void _OnUserAuthorizationDesktopRequest(const Sync::Event& event);
  bool _IsLinkUp() const;
  // {Abonent, AbonentUniq}, or empty when no configuration is stored.
  std::optional<CorvaneCommon::IntercomAbonentRef> _StationRef() const;

  void _SendLogin(const std::shared_ptr<Network::IJsonTcpConnect>& connection);
  void _SendConnectionsState();
  void _FillSetupMessage(Network::Corvane::Core::JsonMsgBasicSetup& setup,
                         Network::Corvane::DeviceSpecificSetupData& device);
  // To every link, or to `link` alone.
  void _SendSetup(const std::shared_ptr<Network::IJsonTcpConnect>& link = nullptr);
  void _ResetStaleConnectionState();
  void _CreateRtpConnectionState();
  void _ClearServerConnectionState();
  void _OnConfigChanged(const Storage::NotifyBatch& batch);
  void _ApplyConfigChange(const Storage::NotifyStruct& change);
  void _OnConnectionStateChanged(const Storage::NotifyBatch& batch);
  void _SendGuiActionsOnResize(const DesktopConfig& previous, const DesktopConfig& current);

  void _Log(int level, const std::wstring& text) const;
  Storage::IKeyStorage& _Storage() const { return *_brain.GetStorage(); }

  Core::BaseBrain& _brain;
  OperatorView* _view;
  std::shared_ptr<cmn::IProcessLog> _log;
  cmn::Clock* _clock;
  std::function<std::optional<std::vector<uint8_t>>(const std::wstring&)> _findMac;
  std::function<Ipv4AdapterTable()> _adapters;
  bool _logSwitch = false;
  const std::wstring _prefix = L"DesktopServerMessageController: ";
  std::shared_ptr<CrvClient::IAbonentJsonClient> _client;

  std::wstring _clientUniq;
  std::wstring _clientName;
  // What the links were last made from; the login and the link states read it too.
  DesktopNetworkSettings _network;
  // The list of links last handed to the client.
  std::vector<CrvClient::JsonClientParams> _links;

  std::vector<CrvClient::JsonClientState> _clientStates;
  // By link: a drop repeated unchanged (a server refusing every attempt) is written once; the
  // repeats of all links are counted in one line a minute (brain thread).
  cmn::RepeatedLines _linkDrops;
  LinkStates _reportedLinkStates;
  bool _ownWrite = false;
  bool _authorizationRequested = false;
  // The RTP values a server names or is sent.
  struct NamedRtpValues {
    std::optional<bool> useOwnQueue;
    std::optional<uint32_t> delay;
    std::optional<uint32_t> delayMax;
    std::optional<uint32_t> packetLength;
    bool operator==(const NamedRtpValues&) const = default;
  };
  // What a server was told of its RTP values, by server name: as each of its links named them when
  // told, the last told, and what the client's "setup" carried. Another server's changes to the
  // record meanwhile are no reason to tell it again.
  struct ToldServer {
    std::map<std::wstring, std::optional<NamedRtpValues>> byLink;  // by the link's peer id
    std::optional<NamedRtpValues> last;
    NamedRtpValues heard;
  };
  std::map<std::wstring, ToldServer> _toldCorrections;
  // By link (its peer id) and field: the values whose refusal was logged, the latest kToldPerField.
  static constexpr size_t kToldPerField = 8;
  std::map<std::wstring, std::map<std::wstring, std::vector<std::wstring>>> _loggedRefusals;

  std::vector<Sync::SubscriptionHandle> _subscriptions;
  std::vector<uint64_t> _listeners;
};

}  // namespace CrvDesktop
