/*
 * Builds, wires and takes down the parts of the desktop client around one key storage. Init
 * creates the network parts, puts missing records into the storage, sets up the audio engine from
 * them, and then adds the view, the controllers and a minute timer. The order matters, since later
 * steps read records and use objects made by earlier ones. The audio engine, the GUI and the log
 * are optional and are tested before use. Deinit stops what is running, and the destructor
 * releases the objects, users before the things they use.
 */
#include "desktop/desktop_brain.h"

#include <cmath>

#include "base/guid.h"
#include "base/string_format.h"
#include "base_log/environment.h"
#include "desktop/build_version_info.h"
#include "desktop/desktop_config_check.h"
#include "desktop/operator_view.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_server_message_controller.h"
#include "intercom/abonent_json_client.h"
#include "net/host_names.h"
#include "net/net_manager.h"
#include "net/packet_pipe.h"

namespace CrvDesktop {

namespace {

// Each record type is stored under its own key. The getters further down return references to
// these constants, so other code can name the same records.
const std::wstring kAbonentsLocalDataKey = L"AbonentsLocalData0";
const std::wstring kAppWindowPropertiesKey = L"AppWindowProperties0";
const std::wstring kAudioConfigKey = L"AudioConfig0";
const std::wstring kDesktopConfigKey = L"DesktopConfig0";
const std::wstring kDesktopConnectionStateKey = L"DesktopConnectionState0";
const std::wstring kDeviceStateKey = L"DeviceState0";
const std::wstring kUserPreferencesKey = L"UserPreferences0";
const std::wstring kDesktopDebugDataKey = L"DesktopDebugData0";

template <typename T>
void Store(Storage::IKeyStorage& storage, const std::wstring& key, const T& record, const wchar_t* reason) {
  storage.SetTypedValue(key, Storage::MakeValue<T>(record), Storage::MakeOperationInfo(reason));
}

// Creates the record with its defaults when the key holds none.
template <typename T>
void EnsureRecord(Storage::IKeyStorage& storage, const std::wstring& key, const wchar_t* reason) {
  // A record that exists is left alone, so the user's values survive later starts.
  if (!storage.GetValue<T>(key)) Store(storage, key, T(), reason);
}

}  // namespace

// Only looks up the log and the names of host and user; pipes, clients and view don't exist before
// Init.
DesktopBrain::DesktopBrain(const Core::BrainParams& params) : Core::BaseBrain(params) {
  _log = EnvironmentRef().Get()->GetDebugLog();
  _hostName = os::GetComputerDnsHostName();
  _userAtHost = os::GetUserAtHost();
  WriteLevel1(L"Created");
}

DesktopBrain::~DesktopBrain() {
  WriteLevel1(L"Destroyed");
  // Without Deinit the controllers would outlive the pipes and the network manager their links use.
  ClearControllers();
  // The view goes after the controllers because the server message controller was given a plain
  // pointer to it. The pipes and the network manager go last, after both clients that were handed
  // them.
  _view.reset();
  _rtpClient.reset();
  _serverClient.reset();
  _pipes.reset();
  _netManager.reset();
}

const ConnectionsController* DesktopBrain::GetConnectionsController() const {
  // Null until Init has made the view. The pointer leads into the view, so it must not be kept
  // beyond the view's lifetime.
  return _view ? &_view->Table() : nullptr;
}

const std::wstring& DesktopBrain::GetAbonentsLocalDataKey() { return kAbonentsLocalDataKey; }
const std::wstring& DesktopBrain::GetAppWindowPropertiesKey() { return kAppWindowPropertiesKey; }
const std::wstring& DesktopBrain::GetAudioConfigKey() { return kAudioConfigKey; }
const std::wstring& DesktopBrain::GetDesktopConfigKey() { return kDesktopConfigKey; }
const std::wstring& DesktopBrain::GetDesktopConnectionStateKey() { return kDesktopConnectionStateKey; }
const std::wstring& DesktopBrain::GetDeviceStateKey() { return kDeviceStateKey; }
const std::wstring& DesktopBrain::GetUserPreferencesKey() { return kUserPreferencesKey; }
const std::wstring& DesktopBrain::GetDesktopDebugDataKey() { return kDesktopDebugDataKey; }

void DesktopBrain::WriteLevel1(const std::wstring& text) const {
  if (_log) _log->Write(_prefix + text, 1);
}

// Amplitude to decibels: 1.0 gives 0 dB and 0.1 gives -20 dB. Zero, negative and NaN inputs fail
// the comparison and give kNoLevelDb, so the logarithm never sees them.
float DesktopBrain::LevelToDb(float linear) { return linear > 0.0f ? 20.0f * std::log10(linear) : kNoLevelDb; }

IDesktopGuiController* DesktopBrain::GetGuiController() const {
  // Null when no GUI controller was added or when the one under this id has another type.
  return dynamic_cast<IDesktopGuiController*>(GetController(ControllerIdGui));
}

// Runs the base class first and returns its error before any part of this class is built.
ErrInfo DesktopBrain::Init() {
  ErrInfo res = Core::BaseBrain::Init();
  if (!res.IsOk()) return res;
  WriteLevel1(L"Initialization");
  Storage::IKeyStorage& storage = *GetStorage();

  // The server connection state lives in memory only.
  if (GetStorageHandle() >= 0)
    GetFiler()->AddExcludedType(uint64_t(GetStorageHandle()), DesktopConnectionStateTypeId);

  // Pipes and network manager come first because the server client is created with both, the pipes
  // as a plain pointer that this object must keep valid.
  _pipes = std::make_shared<Network::PacketPipeManager>();
  _netManager = Network::CreateNetManager(L"DesktopIntercomClientNetmanager", true, 0, false);
  _serverClient.reset(CrvClient::CreateAbonentJsonClient(this, _netManager, _pipes.get(), _serverClientSettings));

  InitDeviceState();
  InitConfig();
  // From here on every write of the configuration, whoever makes it, is checked before it is stored.
  storage.SetKeyWriteCheck(kDesktopConfigKey, CheckDesktopConfigWrite);
  EnsureRecord<UserPreferences>(storage, kUserPreferencesKey, L"DesktopBrain::CreateNewUserPreferences");
  // Reads the configuration and the user preferences, so it has to come after both records have
  // been created.
  InitRtpAudioClient();
  EnsureRecord<AppWindowProperties>(storage, kAppWindowPropertiesKey,
                                    L"DesktopBrain::CreateNewAppWindowProperties");
  EnsureRecord<AbonentsLocalData>(storage, kAbonentsLocalDataKey,
                                  L"DesktopBrain::CreateNewAbonentsLocalData");
  RegisterStorageListeners();
  SelfIpCheckForChanges();

  if (auto config = storage.GetValue<DesktopConfig>(kDesktopConfigKey)) {
    // With no server address set there is no link to warn about, so a fresh configuration stays
    // quiet.
    const bool anyServer = !config->ServerIpAddrA1.empty() || !config->ServerIpAddrA2.empty() ||
                           !config->ServerIpAddrB1.empty() || !config->ServerIpAddrB2.empty();
    if (!config->ServerSecureTCP && anyServer && _log)
      _log->Write(_prefix + L"Server links are plain TCP: the login and its password travel unencrypted", 0);
  }

  // The view exists before the server message controller, which applies the server's lists to it.
  if (!_view) _view = std::make_unique<OperatorView>();
  ServerMessageControllerSettings serverMessageSettings;
  serverMessageSettings.adapters = _adapters;
  auto serverMessages = std::make_unique<DesktopServerMessageController>(
      *this, _view.get(), _serverClient, std::move(serverMessageSettings));
  // Read before the move below, which leaves serverMessages empty. An id of 0 or one already taken
  // means the new controller is not added.
  const int serverMessagesId = serverMessages->GetControllerId();
  if (serverMessagesId != 0 && !GetController(serverMessagesId)) AddController(std::move(serverMessages));

  Subscribe(Sync::EventIdNewMinute, [this](const Sync::Event&) { OnMinute(); });

  if (_guiFactory) {
    std::unique_ptr<IDesktopGuiController> gui = _guiFactory(*this, ControllerIdGui);
    // The GUI follows the same rule as the server message controller: no id of 0 and no second
    // controller under one id. Otherwise the object is dropped here.
    if (gui && gui->GetControllerId() != 0 && !GetController(gui->GetControllerId()))
      AddController(std::move(gui));
  }
  if (_log) _log->WriteAlways(L"DesktopBrain initialized");
  // From here on the brain's own thread drives the engine.
  if (_rtpClient) _rtpClient->DetachControlThread();
  return res;
}

// The GUID is made once, when no device record is stored; later starts return early, so the device
// keeps its identity.
void DesktopBrain::InitDeviceState() {
  Storage::IKeyStorage& storage = *GetStorage();
  if (storage.GetValue<DeviceState>(kDeviceStateKey)) return;
  DeviceState device;
  device.guid = CorvaneCommon::NewGuidString();
  Store(storage, kDeviceStateKey, device, L"UpdateDesktopDeviceState");
}

// Works on one local copy through up to three steps, checking or creating it, repairing ports and
// stamping the build. Each step writes the copy back only if it changed something.
void DesktopBrain::InitConfig() {
  Storage::IKeyStorage& storage = *GetStorage();
  DesktopConfig config;
  if (auto stored = storage.GetValue<DesktopConfig>(kDesktopConfigKey)) {
    config = stored->Record();
    // The stored record may hold values that no longer pass the check, so it is checked before
    // anything uses it. Items that could not be read into the record are passed along through
    // UnfitItems.
    const ConfigCheck check =
        CheckDesktopConfig(config, nullptr, ConfigRoute::Start, L"the stored record", stored->UnfitItems());
    if (check.Changed()) {
      if (_log)
        for (const std::wstring& line : check.Lines(L"Rtp parameters are validated. Errors: "))
          _log->Write(_prefix + line, 0);
      Store(storage, kDesktopConfigKey, config, L"ConfigValidation");
    }
  } else {
    config.InitNew(_hostName, _userAtHost);
    Store(storage, kDesktopConfigKey, config, L"DesktopBrain::CreateNewConfig");
  }

  RepairJsonPorts(config);

  const BuildVersionInfo build = GetBuildVersionInfo();
  // A stamp counts as outdated when the version is empty or when version or date differs, so a
  // rebuild of the same version on another date is recorded too.
  if (config.Version.BuildVersion.empty() || config.Version.BuildVersion != build.Version ||
      config.Version.BuildDate != build.Date) {
    config.Version.BuildVersion = build.Version;
    config.Version.BuildDate = build.Date;
    Store(storage, kDesktopConfigKey, config, L"UpdateSoftwareVersion");
  }
}

// Takes the configuration by reference so that InitConfig goes on with the repaired ports; with a
// copy, the build stamp written next would put the old ones back.
void DesktopBrain::RepairJsonPorts(DesktopConfig& config) {
  if (!config.RepairJsonPorts()) return;
  Store(*GetStorage(), kDesktopConfigKey, config, L"UpdateServerJsonTLSProtocol");
  WriteLevel1(StringFormat(L" Set server JSON TCP protocol to %ls; reset server ports to default value %ld.",
                           config.ServerSecureTCP ? L"TLS" : L"non-TLS", long(config.ServerJsonPortA)));
}

void DesktopBrain::InitRtpAudioClient() {
  Storage::IKeyStorage& storage = *GetStorage();
  _rtpClient.reset();
  if (_rtpFactory) _rtpClient = _rtpFactory(GetMetricsRegistry());
  if (!_rtpClient) WriteLevel1(L"No audio engine in this build");
  if (_rtpClient) {
    // Device state changes are posted as events and not handled inside the engine's callback.
    _rtpClient->SetCaptureStateCallback([this](bool ok, const std::wstring& text) {
      PostEvent(std::make_shared<CaptureDeviceStateEvent>(ok, text));
    });
    _rtpClient->SetPlaybackStateCallback([this](bool ok, const std::wstring& text) {
      PostEvent(std::make_shared<PlaybackDeviceStateEvent>(ok, text));
    });
    // Levels skip the event queue: each new value, converted to dB, simply overwrites the last
    // one.
    _rtpClient->SetCaptureLevelCallback([this](float level) { _captureLevel.store(LevelToDb(level)); });
    _rtpClient->SetPlaybackLevelCallback([this](float level) { _playbackLevel.store(LevelToDb(level)); });
  }

  // The audio and debug records are created even when there is no engine, which is why the early
  // return comes only after them.
  EnsureRecord<AudioConfig>(storage, kAudioConfigKey, L"DesktopBrain::CreateNewAudioConfig");
  if (!storage.GetValue<DesktopDebugData>(kDesktopDebugDataKey))
    storage.SetTypedValue(kDesktopDebugDataKey, Storage::MakeValue<DesktopDebugData>(),
                          Storage::MakeOperationInfo(L"DesktopBrain::CreateDesktopDebugData"));
  if (!_rtpClient) return;

  const auto debug = storage.GetValue<DesktopDebugData>(kDesktopDebugDataKey);
  const auto audio = storage.GetValue<AudioConfig>(kAudioConfigKey);
  const auto config = storage.GetValue<DesktopConfig>(kDesktopConfigKey);
  const auto prefs = storage.GetValue<UserPreferences>(kUserPreferencesKey);
  if (debug) {
    _rtpClient->SetLoopBackAudio(debug->LoopBackAudio);
    // The folder stands in for an empty path only here; the stored record keeps it empty.
    std::wstring folder = debug->AudioLogPath;
    // A folder is filled in only when input or output logging is on; otherwise the empty path is
    // passed as it is.
    if ((debug->LogAudioInput || debug->LogAudioOutput) && folder.empty())
      folder = EnvironmentRef().Get()->GetAppFolderPath();
    _rtpClient->SetAudioLogging(debug->LogAudioInput, debug->LogAudioOutput, folder,
                                uint32_t(debug->AudioLogFormat));
  }
  if (audio) {
    _rtpClient->SetInputMuted(audio->InputMuted);
    _rtpClient->SetOutputMuted(audio->OutputMuted);
  }
  if (config)
    _rtpClient->SetAudioConfig(config->RecordQueueSizeMs, config->PlaybackQueueSizeMs,
                               uint32_t(config->AudioProcEngine), &config->AudioProcessorInfo,
                               uint32_t(config->AudioProcMode));
  _rtpClient->SetRtpInputEventCallback(
      [this](Network::RtpInputEvent event) { PostEvent(std::make_shared<RtpInputStateEvent>(event)); });
  if (prefs) {
    ErrInfo capture = _rtpClient->SetCaptureDevice(prefs->InputAudioDevice);
    ErrInfo playback = _rtpClient->SetPlaybackDevice(prefs->OutputAudioDevice);
  }
  // The engine shares the pipe manager that the server client uses, so Init must have created it
  // before this method runs.
  _rtpClient->SetPacketPipeManager(_pipes);
}

void DesktopBrain::OnMinute() {
  // Looked up anew each minute instead of being kept as a pointer, so a controller that was never
  // added or has been removed is simply skipped.
  if (auto* serverMessages =
          dynamic_cast<DesktopServerMessageController*>(GetController(ControllerIdServerMessages)))
    serverMessages->SendMetrics(GetMetricsRegistry().Collect());
  if (_rtpClient) _rtpClient->LogIoErrorStatistics();
}

ErrInfo DesktopBrain::Start() {
  WriteLevel1(L"Start");
  return Core::BaseBrain::Start();
}

void DesktopBrain::Stop() {
  WriteLevel1(L"Stop");
  Core::BaseBrain::Stop();
}

// Stops the engine before the network manager, and removes the listeners while the storage is
// still in use, before the base class shuts down. The objects themselves stay until the destructor
// releases them.
void DesktopBrain::Deinit() {
  WriteLevel1(L"De-initialization");
  if (_rtpClient) {
    // The brain's thread has ended; this thread takes the engine back.
    _rtpClient->DetachControlThread();
    _rtpClient->Stop(true);
    _rtpClient->Deinit(false);
  }
  if (_netManager) _netManager->Stop();
  for (uint64_t handle : _listenerHandles) GetStorage()->RemoveChangeListener(handle);
  // Emptied so that another call doesn't try to remove the same handles again.
  _listenerHandles.clear();
  Core::BaseBrain::Deinit();
}

}  // namespace CrvDesktop
