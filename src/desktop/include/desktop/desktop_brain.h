#pragma once
// The application core of the desktop client: a brain that owns the client's service objects
// (packet pipes, network manager, server client, audio engine, controllers), keeps the desktop
// records present and consistent, and keeps the audio engine in step with them.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base_brain.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_gui_controller.h"
#include "desktop/desktop_records.h"
#include "intercom/abonent_json_client.h"
#include "intercom/client_rtp_params.h"
#include "net/ipv4_adapter_table.h"
#include "rtp_client/rtp_audio_client_interface.h"

class IDebugLog;

namespace Network {
class INetManager;
class PacketPipeManager;
}  // namespace Network
namespace CrvDesktop {

class ConnectionsController;
class OperatorView;

// Event 8: the audio engine's RTP input stream came or went.
using RtpInputStateEvent = Sync::EventData<8, Network::RtpInputEvent>;

class DesktopBrain : public Core::BaseBrain {
 public:
  explicit DesktopBrain(const Core::BrainParams& params);
  ~DesktopBrain() override;

  // Only the base part can fail; every desktop step runs whatever the earlier ones gave.
  ErrInfo Init() override;
  void Deinit() override;
  ErrInfo Start() override;
  void Stop() override;

  // Before Init.
  void SetGuiControllerFactory(GuiControllerFactory factory) { _guiFactory = factory; }
  // Before Init. Without a factory the brain runs without an audio engine.
  void SetRtpAudioClientFactory(Media::RtpAudioClientFactory factory) { _rtpFactory = std::move(factory); }
  // Before Init: where the self-address check reads the machine's adapters (tests inject a table).
  void SetAdapterTableSource(std::function<Ipv4AdapterTable()> source) { _adapters = std::move(source); }
  // Before Init: the server client's clock and periods (tests drive its retries on a fake clock).
  void SetServerClientSettings(CrvClient::AbonentJsonClientSettings settings) {
    _serverClientSettings = std::move(settings);
  }

  IDesktopGuiController* GetGuiController() const;
  // dB of the last block; silence (kNoLevelDb) before the first, so a meter shows no level until one
  // is measured. Any thread.
  float GetCaptureLevel() const { return _captureLevel.load(std::memory_order_relaxed); }
  float GetPlaybackLevel() const { return _playbackLevel.load(std::memory_order_relaxed); }

  const std::shared_ptr<Network::PacketPipeManager>& GetPacketPipeManager() const { return _pipes; }
  const std::shared_ptr<Network::INetManager>& GetNetManager() const { return _netManager; }
  const std::shared_ptr<CrvClient::IAbonentJsonClient>& GetServerClient() const { return _serverClient; }
  Media::IRtpAudioClient* GetRtpAudioClient() const { return _rtpClient.get(); }
  // The operator's view of the conversations (brain thread), null before Init.
  OperatorView* GetOperatorView() const { return _view.get(); }
  const ConnectionsController* GetConnectionsController() const;
  const std::wstring& GetComputerHostName() const { return _hostName; }
  const std::wstring& GetUserAtHost() const { return _userAtHost; }

  static const std::wstring& GetAbonentsLocalDataKey();
  static const std::wstring& GetAppWindowPropertiesKey();
  static const std::wstring& GetAudioConfigKey();
  static const std::wstring& GetDesktopConfigKey();
  static const std::wstring& GetDesktopConnectionStateKey();
  static const std::wstring& GetDeviceStateKey();
  static const std::wstring& GetUserPreferencesKey();
  static const std::wstring& GetDesktopDebugDataKey();

  // The audio engine's RTP description for a configuration and a server connection state: the
  // configured format at the connection's rate, or at its own where the two do not run together
  // (Media::EngineStreamFormat); `whyNotConnectionRate` says why not, when asked.
  Corvane::Core::ClientRtpParams MakeClientRtpParams(
      const DesktopConfig& config, const DesktopConnectionState& state,
      std::optional<std::wstring>* whyNotConnectionRate = nullptr) const;
  // Stores the own addresses that face the configured servers (once per start, from Init).
  void SelfIpCheckForChanges();

  // The level of silence, and of no block yet, in dB.
  static constexpr float kNoLevelDb = -740.0f;
  // dB of a linear peak level; kNoLevelDb for 0 and below.
  static float LevelToDb(float linear);

 private:
  void WriteLevel1(const std::wstring& text) const;
  void InitDeviceState();
  void InitConfig();
  // The start-up port rule (DesktopConfig::RepairJsonPorts): stores and logs a repaired record.
  void RepairJsonPorts(DesktopConfig& config);
  void InitRtpAudioClient();
  void RegisterStorageListeners();
  void OnMinute();

  void OnConnectionStateChanged(const Storage::NotifyBatch& batch);
  void OnAudioConfigChanged(const Storage::NotifyBatch& batch);
  void OnUserPreferencesChanged(const Storage::NotifyBatch& batch);
  void OnDesktopConfigChanged(const Storage::NotifyBatch& batch);
  // The stream params for the engine; a connection's rate that the configured format does not run at
  // is logged once per rate and format, until a stream runs at the connection's rate.
  Corvane::Core::ClientRtpParams StreamParams(const DesktopConfig& config,
                                              const DesktopConnectionState& state);

  std::shared_ptr<IDebugLog> _log;
  const std::wstring _prefix = L"DesktopBrain: ";
  std::wstring _hostName;
  std::wstring _userAtHost;

  std::shared_ptr<Network::PacketPipeManager> _pipes;
  std::shared_ptr<Network::INetManager> _netManager;
  std::shared_ptr<CrvClient::IAbonentJsonClient> _serverClient;
  std::unique_ptr<Media::IRtpAudioClient> _rtpClient;
  std::unique_ptr<OperatorView> _view;

  GuiControllerFactory _guiFactory = nullptr;
  Media::RtpAudioClientFactory _rtpFactory;
  std::function<Ipv4AdapterTable()> _adapters;
  CrvClient::AbonentJsonClientSettings _serverClientSettings;
  std::vector<uint64_t> _listenerHandles;
  // Brain thread: the connection rates logged as not running the configured format ("rate format"),
  // the latest few; cleared when a stream runs at the connection's rate.
  std::vector<std::wstring> _toldStreamRates;

  std::atomic<float> _captureLevel{kNoLevelDb};
  std::atomic<float> _playbackLevel{kNoLevelDb};
};

}  // namespace CrvDesktop
