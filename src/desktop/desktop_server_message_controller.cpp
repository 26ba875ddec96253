/*
 * Keeps up to four JSON/TCP links, a main and a reserve address for each of servers A and B, in
 * step with the stored configuration, and tells the servers about this client. Brain start brings
 * up the link engine; from then on storage listeners turn config changes into a new link list, a
 * reconnect, a setup message or nothing. A link that comes up gets a login and then the link
 * states; when the last one goes down, the stored connection state is cleared. _network and
 * _clientUniq hold the settings the links were made from, and logins and state reports take their
 * addresses from there. _ownWrite marks storage writes that must not go back to the servers as a
 * setup.
 */
#include "desktop/desktop_server_message_controller.h"

#include <chrono>

#include "base/clock.h"
#include "base/string_format.h"
#include "base_log/environment.h"
#include "core/record_fields.h"
#include "desktop/build_version_info.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_gui_controller.h"
#include "desktop/desktop_records.h"
#include "intercom/core_client_records.h"
#include "intercom/device_enums.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/setup_messages.h"
#include "json_transport/json_tcp_connect.h"
#include "net/ipv4_adapter_table.h"
#include "self_addresses.h"

namespace CrvDesktop {

namespace {

const std::wstring kAudioPipeBase = L"DesktopTcpAudio";

// The link state that _SendConnectionsState reports as 1; every other state value is reported as
// 0.
constexpr int kLinkConnected = 2;
// "system" of the setup's device part for this client.
constexpr uint32_t kSystemDesktop = 1;
// Goes into the login only when the audio format has more than one channel.
constexpr uint32_t kStretchBufferTypeMultiChannel = 2;
constexpr int32_t kProtocolVersion = 5;

// Callers must test the result for null: a change that creates a record has no old value, and one
// that deletes it has no new value.
template <class T>
std::shared_ptr<const Storage::Value<T>> AsRecord(const Storage::ValuePtr& value) {
  return Storage::ValueCast<T>(value);
}

// Sets entry 0 of a per-channel list, growing it to one entry when empty.
template <class T, class V>
void SetFirst(std::vector<std::optional<T>>& list, const V& value) {
  // Growing comes first because writing entry 0 of an empty vector is undefined. A list that
  // already has entries keeps its length, so entries 1 and up are left as they were.
  if (list.empty()) list.resize(1);
  list[0] = value;
}

std::wstring LinkDropsText(const std::wstring& prefix, const cmn::RepeatedLines::Count& count) {
  return cmn::SameMoreTimesText(prefix + L"TCP notification: JSON/TCP disconnected", count);
}

}  // namespace

// Members are initialised in the order of their declaration, and _linkDrops is built from _clock,
// so _clock has to be declared ahead of _linkDrops. The fallbacks in the body fill in what the
// settings leave out, so a caller can pass only the parts it wants to replace.
DesktopServerMessageController::DesktopServerMessageController(
    Core::BaseBrain& brain, OperatorView* view,
    std::shared_ptr<CrvClient::IAbonentJsonClient> client, ServerMessageControllerSettings settings)
    : Core::BaseController(ControllerIdServerMessages),
      _brain(brain),
      _view(view),
      _log(settings.log),
      _clock(settings.clock ? settings.clock : &cmn::SystemClock()),
      _findMac(std::move(settings.findMac)),
      _adapters(std::move(settings.adapters)),
      _client(std::move(client)),
      _linkDrops(_clock) {
  if (!_log) _log = EnvironmentRef().Get()->GetDebugLog();
  // _SendLogin calls _findMac without testing it, and an empty std::function throws when called,
  // so the fallback has to be in place before a connect event can arrive.
  if (!_findMac) _findMac = [](const std::wstring& ip) { return Ipv4AdapterTable::FindMacByIp(ip); };
  if (!_adapters) _adapters = [] { return Ipv4AdapterTable(); };
  _logSwitch = _log && _log->IsLogEnabled(L"DesktopServerMessageController");
  // The view gets a plain pointer to this object, which is why the destructor takes it back before
  // anything else.
  if (_view) _view->SetRequestSink(this);

  // Binds an event id to a member function and keeps the handle, so that the destructor can
  // unsubscribe everything in one loop. Each lambda captures this, so no subscription may outlive
  // the object.
  auto on = [this](int id, void (DesktopServerMessageController::*handler)(const Sync::Event&)) {
    _subscriptions.push_back(
        _brain.Subscribe(id, [this, handler](const Sync::Event& e) { (this->*handler)(e); }));
  };
  _subscriptions.push_back(
      _brain.Subscribe(Sync::EventIdBrainStarted, [this](const Sync::Event&) { _OnBrainStarted(); }));
  _subscriptions.push_back(
      _brain.Subscribe(Sync::EventIdBrainStopping, [this](const Sync::Event&) { _OnBrainStopping(); }));
  on(CrvClient::EventIdServerTcpConnect, &DesktopServerMessageController::_HandleTcpConnected);
  on(CrvClient::EventIdServerTcpDisconnect, &DesktopServerMessageController::_HandleTcpDisconnected);
  on(CrvClient::EventIdServerTcpMessage, &DesktopServerMessageController::_HandleServerMessage);
  on(EventIdSelfIntercomStateChangeRequested,
     &DesktopServerMessageController::_OnSelfIntercomStateChangeRequested);
  on(EventIdMultipleSelfIntercomStateChangeRequested,
     &DesktopServerMessageController::_OnMultipleSelfIntercomStateChangeRequested);
  on(EventIdMakeSipCallRequested, &DesktopServerMessageController::_OnMakeSipCallRequested);
  on(EventIdAbonentSipSessionInfoRequested,
     &DesktopServerMessageController::_OnAbonentSipSessionInfoRequested);
  on(EventIdHangupSipCallsRequested, &DesktopServerMessageController::_OnHangupSipCallsRequested);
  on(EventIdGainChange, &DesktopServerMessageController::_OnGainChange);
  on(EventIdMultipleChannelGainChange, &DesktopServerMessageController::_OnMultipleChannelGainChange);
  on(EventIdMultipleOffPartner, &DesktopServerMessageController::_OnMultipleOffPartner);
  on(EventIdUserAuthorizationDesktopRequest,
     &DesktopServerMessageController::_OnUserAuthorizationDesktopRequest);
  _Log(1, L"Created");
}

// Undoes the constructor and _OnBrainStarted. The view, the subscriptions and the storage
// listeners all hold a pointer to this object, so each must be detached here. The storage is
// tested because the brain may have none at this point; the listeners then need no removal.
DesktopServerMessageController::~DesktopServerMessageController() {
  if (_view) _view->SetRequestSink(nullptr);
  _client.reset();
  for (const auto& handle : _subscriptions) _brain.Unsubscribe(handle);
  if (auto storage = _brain.GetStorage())
    for (uint64_t handle : _listeners) storage->RemoveChangeListener(handle);
  _Log(1, L"Destroyed");
}

void DesktopServerMessageController::_Log(int level, const std::wstring& text) const {
  if (_log) _log->Write(level, _prefix + text);
}

void DesktopServerMessageController::_OnBrainStarted() {
  _Log(1, L"Init JSON/TCP message controller");
  _StartJsonEngine();
  // Runs before the listeners are added, so this write does not reach _OnConnectionStateChanged on
  // the first start. A record left from an earlier run that still says it is connected is
  // replaced, as no link is up yet.
  _ResetStaleConnectionState();
  auto config = _Storage().GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
  // The handles stay in _listeners when the brain stops, so a second start finds the list filled
  // and does not register the same callbacks twice, which would handle each change twice.
  if (_listeners.empty()) {
    _listeners.push_back(_Storage().AddKeyChangeListener(
        DesktopBrain::GetDesktopConfigKey(),
        [this](const Storage::NotifyBatch& batch) { _OnConfigChanged(batch); }));
    _listeners.push_back(_Storage().AddKeyChangeListener(
        DesktopBrain::GetDesktopConnectionStateKey(),
        [this](const Storage::NotifyBatch& batch) { _OnConnectionStateChanged(batch); }));
  }
  // The config was read before the listeners were added and is applied here by hand, since a
  // listener reports only changes. A null record is accepted and makes no links.
  _ApplyNetworkConfig(config.get());
}

void DesktopServerMessageController::_OnBrainStopping() {
  if (_client) _client->Stop().SetChecked();
}

// A failed start is logged and does not stop the caller: the stored config is still applied and
// the connection list still handed to the engine.
void DesktopServerMessageController::_StartJsonEngine() {
  if (!_client) return;
  ErrInfo started = _client->Start();
  if (started.IsOk())
    _Log(2, L"JSON/TCP connections engine started OK");
  else
    _Log(0, L"Init JSON/TCP connections engine failure: " + started.GetText());
  started.SetChecked();
}

// Takes over the config as the basis for the links and returns true only if the link list came out
// different, which tells _ApplyConfigChange that no separate reconnect is needed. A null config
// changes nothing.
bool DesktopServerMessageController::_ApplyNetworkConfig(const DesktopConfig* config) {
  if (!config) return false;
  DesktopNetworkSettings network = config->NetworkSettings();
  // Compared before the members are overwritten, or the old and new values would be equal.
  // ClientName is taken over but not compared: a new name alone does not rebuild the links.
  const bool changed = config->ClientUniq != _clientUniq || network != _network;
  _clientUniq = config->ClientUniq;
  _clientName = config->ClientName;
  _network = std::move(network);
  const bool remade = changed && _SetupJsonConnections();
  // No link to be made (no address, or a port of 0): no server is connected, whatever was before.
  if (!_HasUsableServer()) _ClearServerConnectionState();
  return remade;
}

// Pairs addresses with ports in the same way as the rows in _SetupJsonConnections: both addresses
// of a server share its one port. With A1 set, port A at 0 and no B address, the result is false
// although an address is present.
bool DesktopServerMessageController::_HasUsableServer() const {
  const auto usable = [](const std::wstring& address, uint32_t port) { return !address.empty() && port != 0; };
  return usable(_network.ServerIpAddrA1, _network.ServerJsonPortA) ||
         usable(_network.ServerIpAddrA2, _network.ServerJsonPortA) ||
         usable(_network.ServerIpAddrB1, _network.ServerJsonPortB) ||
         usable(_network.ServerIpAddrB2, _network.ServerJsonPortB);
}

// Builds the list from _network, _clientName and _clientUniq, so these must be set first. Returns
// whether the list differs from the one built last time; the engine is given the list in either
// case, even when it is empty.
bool DesktopServerMessageController::_SetupJsonConnections() {
  _Log(2, L"Begin setup JSON/TCP connections");
  // The address members are references into _network, so the rows are valid only while _network
  // stays unchanged, which holds for this call.
  struct Row {
    const wchar_t* server;
    const wchar_t* role;
    const std::wstring& address;
    uint32_t port;
    const std::wstring& own;
    int index;
  };
  const Row rows[] = {
      {L"A", L" (main)", _network.ServerIpAddrA1, _network.ServerJsonPortA, _network.DesktopIpAddr1, 0},
      {L"A", L" (reserve)", _network.ServerIpAddrA2, _network.ServerJsonPortA, _network.DesktopIpAddr2, 0},
      {L"B", L" (main)", _network.ServerIpAddrB1, _network.ServerJsonPortB, _network.DesktopIpAddr1, 1},
      {L"B", L" (reserve)", _network.ServerIpAddrB2, _network.ServerJsonPortB, _network.DesktopIpAddr2, 1},
  };
  std::vector<CrvClient::JsonClientParams> list;
  for (const Row& row : rows) {
    if (row.address.empty()) continue;
    const std::wstring server = std::wstring(row.server) + row.role;
    if (row.port == 0) {
      if (_log)
        _log->Write(1, StringFormat(L"%lsNo JSON/TCP connection to server %ls at \"%ls\": its JSON port is 0",
                                    _prefix.c_str(), server.c_str(), row.address.c_str()));
      continue;
    }
    if (_log)
      _log->Write(
          2, StringFormat(L"%lsSetup client \"%ls(%ls)\" JSON/TCP connection to server %ls at \"%ls:%u\"",
                          _prefix.c_str(), _clientName.c_str(), _clientUniq.c_str(), server.c_str(),
                          row.address.c_str(), unsigned(row.port)));
    CrvClient::JsonClientParams params;
    params.name = row.server;
    params.serverAddress = row.address;
    params.serverPort = int32_t(row.port);
    params.secure = _network.ServerSecureTCP;
    params.selfAddress = row.own;
    params.selfPort = 0;
    // The main and reserve links of one server share this pipe name, built from index 0 for A and
    // 1 for B. The name for the other direction takes no index, so all links share one.
    params.toTcpPipeName = Corvane::Core::MakeToTcpPipeName(kAudioPipeBase, row.index);
    params.fromTcpPipeName = Corvane::Core::MakeFromTcpPipeName(kAudioPipeBase);
    list.push_back(std::move(params));
  }
  // Has to be compared before _links is overwritten. An address edit can leave the list the same:
  // a new address for server B while port B is 0 gives no row, so this is false.
  const bool remade = list != _links;
  _links = list;
  if (_client) _client->SetConnections(list);
  _Log(2, L"JSON/TCP connections info passed to connection engine");
  return remade;
}

// The order matters: the notes kept about this server and link are dropped, the login is posted,
// and only then do the link states go out, so the new link hears who is calling before it gets a
// state report.
void DesktopServerMessageController::_HandleTcpConnected(const Sync::Event& event) {
  const auto* connected = dynamic_cast<const CrvClient::ServerTcpConnectEvent*>(&event);
  if (!connected || !_client) return;
  // The login tells the server the stored values; a correction it then needs is told again.
  if (connected->Connection) {
    _toldCorrections.erase(CrvClient::ServerNameOf(*connected->Connection));
    _loggedRefusals.erase(connected->Connection->GetPeerId());
  }
  _SendLogin(connected->Connection);
  // Refreshes _clientStates, which _SendConnectionsState reads below and _ApplyConfigChange uses
  // to tell whether there is any link to inform.
  const uint32_t n = _client->GetClientStates(&_clientStates);
  if (_log) {
    const std::wstring id = connected->Connection ? connected->Connection->GetPeerId() : std::wstring();
    const std::wstring addr =
        connected->Connection ? connected->Connection->GetPeerAddrString() : std::wstring();
    // Closes the run of repeated disconnect lines for this link, so the count of those held back
    // is logged ahead of the line that says it is up again.
    if (const auto counted = _linkDrops.End(id)) _log->Write(2, LinkDropsText(_prefix, *counted));
    _log->Write(
        2, StringFormat(L"%lsTCP notification: JSON/TCP connected. id=%ls addr=%ls; active_connections=%u",
                        _prefix.c_str(), id.c_str(), addr.c_str(), unsigned(n)));
  }
  if (n > 0) _SendConnectionsState();
}

// Counts the links that remain. If some do, they are told the new states; if none does, there is
// nobody to tell and the stored connection state is brought up to date instead.
void DesktopServerMessageController::_HandleTcpDisconnected(const Sync::Event& event) {
  const auto* down = dynamic_cast<const CrvClient::ServerTcpDisconnectEvent*>(&event);
  if (!down || !_client) return;
  const uint32_t n = _client->GetClientStates(&_clientStates);
  if (_log) {
    const std::wstring id = down->Connection ? down->Connection->GetPeerId() : std::wstring();
    const std::wstring addr = down->Connection ? down->Connection->GetPeerAddrString() : std::wstring();
    const std::wstring reason = down->Reason.empty() ? std::wstring(L"no error") : down->Reason;
    const std::wstring line = StringFormat(L"%lsTCP notification: JSON/TCP disconnected. id=%ls addr=%ls; "
                                           L"active_connections=%u (%ls)",
                                           _prefix.c_str(), id.c_str(), addr.c_str(), unsigned(n), reason.c_str());
    // Repeats are tracked per link id. The outcome may hold a count of lines held back earlier,
    // which is written first to keep the log in order, and says whether this line itself is to be
    // written.
    const cmn::RepeatedLines::Outcome outcome = _linkDrops.Occur(id, line);
    if (outcome.count) _log->Write(2, LinkDropsText(_prefix, *outcome.count));
    if (outcome.write) _log->Write(2, line);
  }
  if (n > 0) {
    _SendConnectionsState();
  } else {
    _ResetStaleConnectionState();
    _ClearServerConnectionState();
  }
}

// Fills one message from the config, the device state and the setup fields, then posts it to this
// link alone. A missing record leaves its fields at their defaults and the login is still sent.
// The audio format comes from the stored config, while the addresses come from _network.
void DesktopServerMessageController::_SendLogin(const std::shared_ptr<Network::IJsonTcpConnect>& connection) {
  auto login = std::make_shared<Network::Corvane::JsonMsgLogin>();
  if (auto config = _Storage().GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey())) {
    const uint32_t channels = config->RtpAudioFormat.GetNumChans();
    login->PeerType = CorvaneCommon::DeviceType::Desktop;
    login->PeerId = _clientUniq;
    // Addresses and ports as the links were made, all from the same settings; the voice
    // addresses as the RTP receiver opens them.
    const std::array<std::wstring, 2> voice = _VoiceAddresses();
    login->RtpAddr = voice[0];
    login->RtpAddr2 = voice[1];
    login->RtpPort = int32_t(_network.DesktopRtpPort);
    login->TcpAddrServerA = _network.ServerIpAddrA1;
    login->TcpAddrServerA2 = _network.ServerIpAddrA2;
    login->TcpPortServerA = int32_t(_network.ServerJsonPortA);
    login->TcpAddrServerB = _network.ServerIpAddrB1;
    login->TcpAddrServerB2 = _network.ServerIpAddrB2;
    login->TcpPortServerB = int32_t(_network.ServerJsonPortB);
    login->NumChans = int32_t(channels);
    // One bit per channel from bit 0 up: 2 channels give (1 << 2) - 1 = 3, and 8 give 255. From 32
    // channels on all bits are set directly, because shifting a 32-bit value by 32 or more is
    // undefined.
    login->ChanMask = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1u;
    login->ProtocolVersion = kProtocolVersion;
    login->RtpSyncProtocolVersion = int32_t(config->RtpSyncProtocolVersion);
    if (channels > 1) login->StretchBufferType = kStretchBufferTypeMultiChannel;
    const BuildVersionInfo build = GetBuildVersionInfo();
    login->BuildVer = build.Version;
    login->BuildDate = build.Date;
    login->HwFirmware.clear();
    login->FpFirmware.clear();
    login->Login.clear();
    login->Password.clear();
    Corvane::Core::LoginCapabilities capabilities;
    capabilities.RtpOverTcp = true;
    login->Capabilities = capabilities;
    // The lookup uses the voice addresses chosen above, so each MAC belongs to the adapter of the
    // address sent with it. If no adapter matches, the field keeps its default.
    if (auto mac = _findMac(voice[0])) login->MacAddr = MacAddress::ToString(*mac);
    if (auto mac = _findMac(voice[1])) login->MacAddr2 = MacAddress::ToString(*mac);
  }
  if (auto device = _Storage().GetValue<DeviceState>(DesktopBrain::GetDeviceStateKey()))
    login->Guid = device->guid;
  // The login is passed twice because it is both the basic setup and the device part. This is why
  // a reconnect needs no separate setup message: the login carries the same values.
  _FillSetupMessage(*login, *login);
  if (connection) connection->Post(login).SetChecked();
}

std::array<std::wstring, 2> DesktopServerMessageController::_VoiceAddresses() const {
  return VoiceAddresses(_network, _adapters);
}

// Reports the states in _clientStates, so the caller must have refreshed them with
// GetClientStates. Entries are matched to the four configured places by address and port; a place
// without a matching entry keeps the initial value of LinkStates.
void DesktopServerMessageController::_SendConnectionsState() {
  auto message = std::make_shared<Network::Corvane::Core::JsonMsgConnectState>();
  LinkStates states;
  for (const auto& entry : _clientStates) {
    const int32_t v = entry.state == kLinkConnected ? 1 : 0;
    // The sign is tested before the cast, since a port of -1 would turn into 4294967295 when made
    // unsigned.
    const auto matches = [&](const std::wstring& address, uint32_t port) {
      return entry.serverAddress == address && entry.serverPort >= 0 && uint32_t(entry.serverPort) == port;
    };
    // The first match wins. If A1 and A2 hold the same address, both entries land in a1, the later
    // one overwriting the earlier, and a2 stays unset.
    if (matches(_network.ServerIpAddrA1, _network.ServerJsonPortA))
      states.a1 = v;
    else if (matches(_network.ServerIpAddrA2, _network.ServerJsonPortA))
      states.a2 = v;
    else if (matches(_network.ServerIpAddrB1, _network.ServerJsonPortB))
      states.b1 = v;
    else if (matches(_network.ServerIpAddrB2, _network.ServerJsonPortB))
      states.b2 = v;
  }
  message->ConnectionStateA1 = states.a1;
  message->ConnectionStateA2 = states.a2;
  message->ConnectionStateB1 = states.b1;
  message->ConnectionStateB2 = states.b2;
  if (_client) _client->SendToAllServers(message);
  _reportedLinkStates = states;
}

// Shared by the login and the setup message so that both carry the same values. Reads the records
// from storage at the time of the call; if one is missing, its fields are left as the caller had
// them.
void DesktopServerMessageController::_FillSetupMessage(Network::Corvane::Core::JsonMsgBasicSetup& setup,
                                                       Network::Corvane::DeviceSpecificSetupData& device) {
  if (auto config = _Storage().GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey())) {
    setup.DeviceName = config->ClientName;
    SetFirst(setup.ChanId, config->AbonentUniq);
    SetFirst(setup.ChanName, config->AbonentName);
    setup.UseOwnRtpQueueParams = config->UseOwnRtpQueueParams;
    setup.RtpDelay = config->RtpQueueParams.RecvDelay;
    setup.RtpDelayMax = config->RtpQueueParams.RecvDelayMax;
    setup.RtpAudioDataLength = config->RtpAudioDataLength;
    device.System = kSystemDesktop;
    if (!config->MobileDeviceToken.empty()) device.MobileDeviceToken = config->MobileDeviceToken;
    if (config->IsApnsProduction) device.ApnsIsProduction = *config->IsApnsProduction;
    device.CustomSlotsLayoutColumns = config->AbonentsLayout.Columns;
    device.CustomSlotsLayoutRows = config->AbonentsLayout.Rows;
  }
  // Gains, levels and the streaming protocol live in the connection state record, not in the
  // config, so they are filled in even when there is no config.
  if (auto state =
          _Storage().GetValue<DesktopConnectionState>(DesktopBrain::GetDesktopConnectionStateKey())) {
    SetFirst(setup.GainOut, state->OutputGain);
    SetFirst(setup.GainIn, state->InputGain);
    setup.NominalLevel = state->NominalLevel;
    setup.LevelOverflow = state->OverflowLevel;
    setup.SilenceAudioThr = state->SilenceAudioThreshold;
    setup.SilenceCountThr = state->SilenceCountThreshold;
    setup.StreamingProtocol = state->StreamingProtocol;
  }
}

// Sends the current values to one link, or to all servers when link is null. Does nothing while
// _ownWrite is set, since the change then came from this controller and an answer could start an
// exchange that feeds itself.
void DesktopServerMessageController::_SendSetup(const std::shared_ptr<Network::IJsonTcpConnect>& link) {
  if (_ownWrite) return;
  auto setup = std::make_shared<Network::Corvane::JsonMsgSetup>();
  _FillSetupMessage(*setup, *setup);
  // Taken from the finished message rather than from the config, so that it records exactly what
  // the server is about to hear.
  const NamedRtpValues sent{setup->UseOwnRtpQueueParams, setup->RtpDelay, setup->RtpDelayMax,
                            setup->RtpAudioDataLength};
  if (link) {
    // Only a server that already has an entry is updated; sending a setup does not create one.
    if (auto told = _toldCorrections.find(CrvClient::ServerNameOf(*link)); told != _toldCorrections.end())
      told->second.heard = sent;
    link->Post(setup).SetChecked();
  } else if (_client) {
    // A server that now hears other values than it was told is told again when it names its own.
    std::erase_if(_toldCorrections, [&sent](const auto& told) { return told.second.heard != sent; });
    // By now the entries left are those whose heard values equal the ones being sent. If a server
    // last heard a delay of 40 and this setup says 60, its entry is gone; if it says 40 and the
    // rest is equal, it stays.
    _client->SendToAllServers(setup);
  }
}

void DesktopServerMessageController::SendMetrics(const std::vector<metrics::MetricFamily>& snapshot) {
  auto message = std::make_shared<Network::JsonMsgMetrics>();
  // Microseconds since the epoch of the clock in use, so a clock given in the settings also
  // decides this time stamp.
  message->ClientTime =
      std::chrono::duration_cast<std::chrono::microseconds>(_clock->UtcNow().time_since_epoch()).count();
  message->Metrics = snapshot;
  if (_client) _client->SendToAllServers(message);
}

// Replaces the record only if it is missing or claims a connection. A record that already says
// disconnected is kept, along with the gains and levels in it.
void DesktopServerMessageController::_ResetStaleConnectionState() {
  auto stored = _Storage().GetValue<DesktopConnectionState>(DesktopBrain::GetDesktopConnectionStateKey());
  if (!stored || stored->ConnectedToServer) _CreateRtpConnectionState();
}

void DesktopServerMessageController::_CreateRtpConnectionState() {
  std::shared_ptr<Storage::Value<DesktopConnectionState>> record =
      Storage::CreateValue<DesktopConnectionState>();
  // CreateValue can come back empty, and the record is used without a test right after, so a plain
  // new value stands in for it.
  if (!record) record = Storage::MakeValue<DesktopConnectionState>();
  record->Reset();
  _Storage().SetTypedValue(
      DesktopBrain::GetDesktopConnectionStateKey(), record,
      Storage::MakeOperationInfo(L"DesktopServerMessageController::_CreateRtpConnectionState"));
}

// Lowers the one flag and keeps the rest of the record, unlike _CreateRtpConnectionState, which
// starts it afresh. Returns early if the flag is already down, so repeated calls cause no further
// writes or notifications.
void DesktopServerMessageController::_ClearServerConnectionState() {
  auto stored = _Storage().GetValue<DesktopConnectionState>(DesktopBrain::GetDesktopConnectionStateKey());
  if (!stored || !stored->ConnectedToServer) return;
  // The stored value is shared and must not be edited in place, so the change is made on a copy
  // and written back, which also lets the listeners compare old with new.
  auto copy = Storage::MakeValue<DesktopConnectionState>(stored->Record());
  copy->ConnectedToServer = false;
  _Storage().SetTypedValue(
      DesktopBrain::GetDesktopConnectionStateKey(), copy,
      Storage::MakeOperationInfo(L"DesktopServerMessageController::_ClearServerConnectionState"));
}

// The listener watches a single key, so the first entry of a batch is the one handled. The view is
// told only of a batch with exactly one entry that has both an old and a new value.
void DesktopServerMessageController::_OnConfigChanged(const Storage::NotifyBatch& batch) {
  if (batch.empty()) return;
  _ApplyConfigChange(batch.front());
  // After a resize was sent from the held table: the view may empty it for another server.
  if (!_view || batch.size() != 1) return;
  const auto previous = AsRecord<DesktopConfig>(batch.front().OldValue);
  const auto current = AsRecord<DesktopConfig>(batch.front().NewValue);
  if (previous && current) _view->OnConfigChanged(*previous, *current);
}

void DesktopServerMessageController::_ApplyConfigChange(const Storage::NotifyStruct& change) {
  const auto current = AsRecord<DesktopConfig>(change.NewValue);
  // Comes before the early returns so that the very first config, which has no previous value,
  // still makes its links. For a deleted config the test stops at current and the links stay as
  // they are.
  const bool remade = current && _ApplyNetworkConfig(current.get());
  const auto previous = AsRecord<DesktopConfig>(change.OldValue);
  if (!previous || _clientStates.empty()) return;
  if (!current) return;  // deleted: nothing to compare with

  if (current->ServerIpAddrA1 != previous->ServerIpAddrA1) _authorizationRequested = false;
  const bool tableChanged = current->AbonentsLayout.Columns != previous->AbonentsLayout.Columns ||
                            current->AbonentsLayout.Rows != previous->AbonentsLayout.Rows;
  // Sent before any reconnect below, while the links that know these connections are still up.
  if (tableChanged) _SendGuiActionsOnResize(*previous, *current);

  // Every link logs in again with the new values: the view empties the table for the list that
  // follows the login. A new list of links has made them anew already; a reconnect would do it twice.
  uint32_t restarts = DesktopConfig::Fields().ChangedRestarts(*previous, *current);
  // A format a server named reaches the audio engine through the brain; a login carries only its
  // channels, so it logs in again for those alone. Servers that name different formats would
  // otherwise ask for each other's logins without end.
  if (_ownWrite && previous->RtpAudioFormat.GetNumChans() == current->RtpAudioFormat.GetNumChans())
    restarts &= ~Storage::Restart::ServerReconnect;
  // The stronger action wins: if both a reconnect and a setup are called for, only the reconnect
  // is made, as the new login already holds the setup fields.
  if (restarts & (Storage::Restart::ServerLinks | Storage::Restart::ServerReconnect)) {
    if (!remade && _client) _client->RequestReconnect();
  } else if (restarts & Storage::Restart::ServerSetup) {
    _SendSetup();
  }
}

void DesktopServerMessageController::_SendGuiActionsOnResize(const DesktopConfig& previous,
                                                             const DesktopConfig& current) {
  if (!_view) return;
  // This changes the view's table and returns the connections it moved, so it must run once per
  // resize. On an error no message is sent; an empty result means nothing moved and there is
  // nothing to tell.
  auto moved = _view->Table().replaceConnectionsOnTableResize(previous.AbonentsLayout.Columns,
                                                             previous.AbonentsLayout.Rows,
                                                             current.AbonentsLayout.Columns, current.AbonentsLayout.Rows);
  if (!moved.IsOk()) {
    _Log(0, moved.GetErrInfo().GetText());
    moved.GetErrInfo().SetChecked();
    return;
  }
  moved.GetErrInfo().SetChecked();
  if (moved.GetValue().empty()) return;
  auto message = std::make_shared<Network::Corvane::JsonMsgIntercomGuiActions>();
  for (const auto& record : moved.GetValue()) {
    Network::Corvane::IntercomGuiAction action;
    action.ConnectionId = record.ConnectionId;
    action.Abonent.Type = CorvaneCommon::AbonentType::Abonent;
    // The id comes from the new config, so if it changed together with the table size, the servers
    // are told the new one.
    action.Abonent.Id = current.AbonentUniq;
    action.Partner = record.PartnerInfo.Ref;
    action.SelfState = record.SelfIntercomState.GetConnectState();
    if (record.PageSlot) action.Slot = *record.PageSlot;
    message->Actions.push_back(std::move(action));
  }
  if (_client) _client->SendToAllServers(message);
}

void DesktopServerMessageController::_OnConnectionStateChanged(const Storage::NotifyBatch& batch) {
  if (batch.empty()) return;
  const auto previous = AsRecord<DesktopConnectionState>(batch.front().OldValue);
  const auto current = AsRecord<DesktopConnectionState>(batch.front().NewValue);
  // Only a change of the streaming protocol is passed on; new gains or levels alone send nothing
  // from here. Without a server connection it can be skipped, because the next login reads the
  // protocol from the same record.
  if (previous && current && previous->StreamingProtocol != current->StreamingProtocol &&
      current->ConnectedToServer && !_ownWrite)
    _SendSetup();
}

}  // namespace CrvDesktop
