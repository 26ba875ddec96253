// The server's messages applied to the stored records, the connection table and the GUI.

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

#include "base/process_log.h"
#include "desktop/operator_view.h"
#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_config_check.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_records.h"
#include "desktop/desktop_server_message_controller.h"
#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/core_messages.h"
#include "intercom/messages/device_settings_messages.h"
#include "intercom/messages/sip_status_messages.h"
#include "json_transport/json_tcp_connect.h"
#include "json_transport/json_tcp_manager.h"
#include "rtp/rtp_param_rules.h"
#include "rtp_client/engine_formats.h"

namespace CrvDesktop {

namespace {

// The one mode that _HandleServerMsgServerMode acts on; a message with another mode is ignored
// there.
constexpr uint32_t kServerModeRedundancy = 2;

// A record copied from the stored one at the first change, so that nothing is written without one.
template <class T>
class LazyCopy {
 public:
  // Only a reference is kept, so the stored record must outlive this object.
  explicit LazyCopy(const T& stored) : _stored(stored) {}
  // Later calls return the same copy, so several edits add up in one record.
  T& Edit() {
    if (!_copy) _copy = _stored;
    return *_copy;
  }
  // This tells that Edit was called, not that the copy differs from the stored record; callers
  // therefore compare a value before they call Edit.
  bool Changed() const { return _copy.has_value(); }
  // Returned by reference so that a caller can correct the copy in place and then move it out.
  std::optional<T>& Copy() { return _copy; }

 private:
  const T& _stored;
  std::optional<T> _copy;
};

// Sets field from a present value that differs; a float NaN always differs.
template <class T, class V>
bool Apply(const std::optional<V>& value, T& field) {
  if (!value || *value == field) return false;
  field = *value;
  return true;
}

// Without a link the text simply ends after "the server at ".
std::wstring OriginOf(const std::shared_ptr<Network::IJsonTcpConnect>& link) {
  return L"the server at " + (link ? link->GetPeerAddrString() : std::wstring());
}

// The line of a value the message's reader could not take, under the server's key. An item that
// names no key (an unknown name read outside a field) is left to the check of what it became.
std::optional<ConfigCheck::Refusal> UnfitRefusal(const JSON::UnfitItem& item, const std::wstring& message,
                                                 const std::wstring& origin) {
  const std::wstring key = item.Name();
  if (key.empty()) return std::nullopt;
  // The key becomes the refusal's field and the text its value, the pair by which _LogRefusals
  // knows a repeat. For key rtp-delay with text "x" in a "setup" the line begins: "setup":
  // rtp-delay x from the server at, followed by the address and the expected form.
  return ConfigCheck::Refusal{key,
                              L"\"" + message + L"\": " + key + L" " + item.text + L" from " + origin +
                                  L" refused (not " + item.expected + L")" +
                                  (item.ownDefault ? L"; the setting runs its default" : L""),
                              item.text};
}

// The fields a "setup" or "connect" names with values its reader took, by the names their refusals
// go by: the message's keys, and the configuration's fields they set.
std::vector<std::wstring> NamedFields(const Network::Corvane::Core::JsonMsgBasicSetup& message) {
  std::vector<std::wstring> named;
  const auto add = [&](bool present, std::initializer_list<const wchar_t*> names) {
    if (present) named.insert(named.end(), names.begin(), names.end());
  };
  // These two are not optional in a "connect", so they count as named whenever the message is one;
  // a plain "setup" does not have them.
  add(dynamic_cast<const Network::Corvane::Core::JsonMsgBasicConnect*>(&message),
      {L"sampling-rate", L"rtp-port"});
  add(message.RtpDelay.has_value(), {L"rtp-delay"});
  add(message.RtpDelayMax.has_value(), {L"rtp-delay-max"});
  add(message.RtpAudioDataLength.has_value(), {L"rtp-audio-data-length"});
  add(message.StreamingProtocol.has_value(), {L"streaming-protocol"});
  // A codec is refused either under the message's key or under the configuration's field, so both
  // names are given for it.
  add(message.RtpAudioCodecType.has_value(), {L"rtp-audio-codec-type", L"RtpAudioFormat"});
  add(message.RtpAudioCodecParams != nullptr, {L"rtp-audio-codec-params", L"RtpAudioFormat"});
  return named;
}

// The lines of every value of `message` its reader could not take.
std::vector<ConfigCheck::Refusal> UnfitRefusals(const Network::JsonMsg& message, const std::wstring& origin) {
  std::vector<ConfigCheck::Refusal> refused;
  for (const JSON::UnfitItem& item : message.unfit)
    if (auto refusal = UnfitRefusal(item, message.GetName(), origin)) refused.push_back(std::move(*refusal));
  return refused;
}

// Entry 0 of a per-channel list, when present.
template <class T>
std::optional<T> First(const std::vector<std::optional<T>>& list) {
  // The entry can itself be empty, which the callers then treat just like an empty list.
  if (list.empty()) return std::nullopt;
  return list[0];
}

}  // namespace

// Entry point for what the server sends: events of another class or without a message are dropped,
// and the rest go by name to one handler.
void DesktopServerMessageController::_HandleServerMessage(const Sync::Event& event) {
  const auto* received = dynamic_cast<const CrvClient::ServerTcpMessageEvent*>(&event);
  if (!received || !received->Message) return;
  const Network::JsonMsg& message = *received->Message;
  const std::wstring& name = message.GetName();
  if (_logSwitch && Network::IsLogLevelOn(_log.get(), 4)) {
    const std::wstring link = received->Connection ? received->Connection->GetPeerId() : std::wstring();
    _log->WriteAlways(_prefix + link + L": server has said: " + name);
  }

  using Controller = DesktopServerMessageController;
  using Link = std::shared_ptr<Network::IJsonTcpConnect>;
  using Handler = std::function<void(Controller&, const Network::JsonMsg&, const Link&)>;
  // One table, built once: the name selects the handler, and a message of another class under a
  // known name is ignored. "error" and "ok" need nothing.
  static const std::unordered_map<std::wstring, Handler> handlers = [] {
    // The handlers get the controller as an argument and capture none, so the one static table
    // serves every controller.
    std::unordered_map<std::wstring, Handler> table;
    // M is deduced from the handler's parameter, so the class tested by the dynamic_cast is the
    // class the handler takes.
    auto add = [&table]<class M>(const wchar_t* messageName, void (Controller::*handle)(const M&)) {
      table.emplace(messageName, [handle](Controller& controller, const Network::JsonMsg& m, const Link&) {
        if (const auto* typed = dynamic_cast<const M*>(&m)) (controller.*handle)(*typed);
      });
    };
    // The same for handlers that need the link, to name the server in log lines, to keep what was
    // said per link or to answer on it.
    auto addWithLink = [&table]<class M>(const wchar_t* messageName,
                                         void (Controller::*handle)(const M&, const Link&)) {
      table.emplace(messageName, [handle](Controller& controller, const Network::JsonMsg& m, const Link& link) {
        if (const auto* typed = dynamic_cast<const M*>(&m)) (controller.*handle)(*typed, link);
      });
    };
    // Nothing is read from this message, so its class is not tested.
    table.emplace(L"get_metrics",
                  [](Controller& c, const Network::JsonMsg&, const Link&) { c._HandleServerMsgGetMetrics(); });
    addWithLink(L"connect", &Controller::_HandleServerMsgConnect);
    addWithLink(L"setup", &Controller::_HandleServerMsgSetup);
    add(L"server_mode", &Controller::_HandleServerMsgServerMode);
    addWithLink(L"conversations-list", &Controller::_HandleServerMsgConversationsList);
    addWithLink(L"conversations-list-update", &Controller::_HandleServerMsgConversationsListUpdate);
    add(L"abonent-sip-session-info", &Controller::_HandleServerMsgAbonentSipSessionInfo);
    add(L"intercom-device-settings", &Controller::_HandleServerMsgIntercomDeviceSettings);
    add(L"user-authorization", &Controller::_HandleServerMsgUserAuthorization);
    return table;
  }();
  // A name that is not in the table falls through without a log line of its own.
  if (const auto it = handlers.find(name); it != handlers.end()) it->second(*this, message, received->Connection);
}

void DesktopServerMessageController::_HandleServerMsgGetMetrics() {
  SendMetrics(_brain.GetMetricsRegistry().Collect());
}

// Takes the port, rate and role that only a "connect" carries into a copy of the connection state,
// then lets _HandleServerSetup apply the rest and store it. Both records must exist, or the
// message has no effect.
void DesktopServerMessageController::_HandleServerMsgConnect(
    const Network::Corvane::Core::JsonMsgBasicConnect& message, const std::shared_ptr<Network::IJsonTcpConnect>& link) {
  auto config = _Storage().GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
  auto stored = _Storage().GetValue<DesktopConnectionState>(DesktopBrain::GetDesktopConnectionStateKey());
  if (!config || !stored) return;
  DesktopConnectionState state = stored->Record();
  const uint32_t rtpPort = uint32_t(message.RtpPort);
  const int32_t role = int32_t(message.RedundRole);
  std::vector<ConfigCheck::Refusal> refused;
  uint32_t rate = message.SamplingRate;
  // A refused rate does not refuse the connection: a rate that can run is put in its place and the
  // refusal is passed on to be logged.
  if (!Media::EngineRunsSamplingRate(rate)) {
    // The engine would open its stream at that rate: voice goes on at the connection's rate, or at
    // the configured format's until the connection has one.
    const bool kept = Media::EngineRunsSamplingRate(state.SamplingRate);
    const uint32_t runs = kept ? state.SamplingRate : config->RtpAudioFormat.GetSampleFreq();
    refused.push_back({L"sampling-rate",
                       L"DesktopConnectionState: sampling-rate " + std::to_wstring(rate) + L" from " +
                           OriginOf(link) + L" refused (" + std::to_wstring(Media::kMinEngineSamplingRate) +
                           L" to " + std::to_wstring(Media::kMaxEngineSamplingRate) + L" Hz); " +
                           (kept ? L"it keeps " : L"it takes the configured ") + std::to_wstring(runs),
                       std::to_wstring(rate)});
    // From here on the replacement counts as the server's rate. If the connection runs at 48000
    // and the server names a rate the engine cannot run, rate becomes 48000, compares equal below
    // and causes no write by itself.
    rate = runs;
  }
  // The comparison must come before the assignments below, which would make the two sides equal. A
  // state not yet marked as connected counts as changed even when all the values match.
  bool changed = !(rtpPort == state.ActiveServerRtpPort && rate == state.SamplingRate &&
                   role == state.ActiveServer && state.ConnectedToServer);
  state.ConnectedToServer = true;
  state.ActiveServerRtpPort = rtpPort;
  state.SamplingRate = rate;
  state.ActiveServer = role;
  // The call stands before the "or", as it must fill in the addresses even when a change is
  // already known.
  changed = _UpdateActiveServerAddresses(state) || changed;
  _HandleServerSetup(message, link, std::move(state), changed, std::move(refused));
}

// Derives the addresses from state.ActiveServer, so the role has to be set before the call.
// Returns true when the state was changed. The caller does the storing.
bool DesktopServerMessageController::_UpdateActiveServerAddresses(DesktopConnectionState& state) const {
  std::wstring address1, address2;
  // Role 0 takes the A addresses and role 1 the B ones; with any other role both stay empty, and
  // that clears the ones held.
  if (state.ActiveServer == 0) {
    address1 = _network.ServerIpAddrA1;
    address2 = _network.ServerIpAddrA2;
  } else if (state.ActiveServer == 1) {
    address1 = _network.ServerIpAddrB1;
    address2 = _network.ServerIpAddrB2;
  }
  const std::array<std::wstring, 2> voice = _VoiceAddresses();
  if (state.ActiveServerIpAddr1 == address1 && state.ActiveServerIpAddr2 == address2 &&
      state.ClientIpAddr1 == voice[0] && state.ClientIpAddr2 == voice[1] &&
      state.ClientRtpPort == _network.DesktopRtpPort)
    return false;
  // Logged only when the address is new, not empty and not configured. The test needs the old
  // ClientIpAddr1, so it stands before the assignments.
  if (voice[0] != state.ClientIpAddr1 && !voice[0].empty() && _network.DesktopIpAddr1.empty())
    _Log(1, L"Voice uses the own address " + voice[0] + L", the one facing the server (none is set)");
  state.ActiveServerIpAddr1 = address1;
  state.ActiveServerIpAddr2 = address2;
  state.ClientIpAddr1 = voice[0];
  state.ClientIpAddr2 = voice[1];
  state.ClientRtpPort = _network.DesktopRtpPort;
  return true;
}

void DesktopServerMessageController::_HandleServerMsgSetup(
    const Network::Corvane::Core::JsonMsgBasicSetup& message, const std::shared_ptr<Network::IJsonTcpConnect>& link) {
  auto stored = _Storage().GetValue<DesktopConnectionState>(DesktopBrain::GetDesktopConnectionStateKey());
  if (!stored) return;
  // False, since a "setup" has changed nothing in the state yet: it is stored only if one of the
  // values applied later differs.
  _HandleServerSetup(message, link, stored->Record(), false, {});
}

std::optional<DesktopConfig> DesktopServerMessageController::_ConfigFromServer(
    const Network::Corvane::Core::JsonMsgBasicSetup& message, const DesktopConfig& current,
    const std::wstring& origin, ConfigCheck& check) const {
  // Builds the configuration the server asks for, or returns nothing when there is nothing to
  // store. Each value is compared with the current one first, so a server that repeats itself
  // makes no copy. The check is filled in only if something differed.
  LazyCopy<DesktopConfig> copy(current);
  // The device name is no optional, so an empty one stands for a name not given.
  if (!message.DeviceName.empty() && message.DeviceName != current.ClientName)
    copy.Edit().ClientName = message.DeviceName;
  if (auto name = First(message.ChanName); name && *name != current.AbonentName)
    copy.Edit().AbonentName = *name;
  if (message.UseOwnRtpQueueParams && *message.UseOwnRtpQueueParams != current.UseOwnRtpQueueParams)
    copy.Edit().UseOwnRtpQueueParams = *message.UseOwnRtpQueueParams;
  if (message.RtpDelay && *message.RtpDelay != current.RtpQueueParams.RecvDelay)
    copy.Edit().RtpQueueParams.RecvDelay = *message.RtpDelay;
  if (message.RtpDelayMax && *message.RtpDelayMax != current.RtpQueueParams.RecvDelayMax)
    copy.Edit().RtpQueueParams.RecvDelayMax = *message.RtpDelayMax;
  if (message.RtpAudioDataLength && *message.RtpAudioDataLength != current.RtpAudioDataLength)
    copy.Edit().RtpAudioDataLength = *message.RtpAudioDataLength;
  if (message.RtpAudioCodecType && *message.RtpAudioCodecType != current.RtpAudioFormat.GetCodecType()) {
    media::AudioFormat& format = copy.Edit().RtpAudioFormat;
    format.SetCodecType(int32_t(*message.RtpAudioCodecType));
    // Another codec named without its settings has its own, not those of the codec before.
    if (!message.RtpAudioCodecParams)
      format.SetCodecParameters(media::ReadCodecParameters(*message.RtpAudioCodecType, nullptr));
  }
  // This comes after the codec type, so that settings named together with a new codec are put onto
  // the changed format. They are cloned because the format holds them by pointer and the message
  // keeps its own.
  if (message.RtpAudioCodecParams) {
    const auto held = current.RtpAudioFormat.GetCodecParameters();
    if (!held || !held->IsEqual(*message.RtpAudioCodecParams))
      copy.Edit().RtpAudioFormat.SetCodecParameters(message.RtpAudioCodecParams->Clone());
  }
  if (message.StretchBufferType) {
    // Starts from the current parameters so that changing the type leaves the other stretch buffer
    // settings alone.
    Corvane::Core::StretchBufferParams stretch = current.RtpQueueParams.StretchBuffer;
    stretch.Type = CorvaneCommon::StretchBufferType(*message.StretchBufferType);
    if (stretch != current.RtpQueueParams.StretchBuffer) copy.Edit().RtpQueueParams.StretchBuffer = stretch;
  }
  // The check is left as the caller passed it, so a message that repeats the stored values reports
  // no correction.
  if (!copy.Changed()) return std::nullopt;
  // A value the check corrects differs from the server's each time it comes: what counts is what
  // would be stored.
  check = CheckDesktopConfig(*copy.Copy(), &current, ConfigRoute::Server, origin);
  if (*copy.Copy() == current) return std::nullopt;
  return std::move(copy.Copy());
}

// Decides whether the server should be sent the stored values because its own were corrected. True
// is returned once for each new set of named values, which is what stops an endless exchange.
bool DesktopServerMessageController::_TellCorrection(const Network::Corvane::Core::JsonMsgBasicSetup& message,
                                                     const std::shared_ptr<Network::IJsonTcpConnect>& link,
                                                     bool corrected) {
  const NamedRtpValues named{message.UseOwnRtpQueueParams, message.RtpDelay, message.RtpDelayMax,
                             message.RtpAudioDataLength};
  const std::wstring server = link ? CrvClient::ServerNameOf(*link) : std::wstring();
  // A message that names none of the four values says nothing about them, so it leaves the memory
  // as it is. Otherwise the memory of the whole server goes, with all its links, and a later
  // correction is told afresh.
  if (!corrected) {
    // Values that need no correction: the server knows what runs, until it names others.
    if (named != NamedRtpValues{}) _toldCorrections.erase(server);
    return false;
  }
  ToldServer& told = _toldCorrections[server];
  // Each link keeps what it was told: two processes behind one server's addresses are told their
  // own values once each, and the same values named on the server's other link send nothing.
  std::optional<NamedRtpValues>& onLink = told.byLink[link ? link->GetPeerId() : std::wstring()];
  // Say link 1 names 500 and is told. Link 2 naming 500 matches told.last and sends nothing. Link
  // 2 naming 700 is told, and link 1 repeating 500 still matches its own entry, so it is not told
  // again.
  if (onLink == named || told.last == named) return false;
  onLink = told.last = named;
  return true;
}

// Common end of "connect" and "setup". The configuration is checked and stored first, then
// refusals are logged, then the connection state is stored, and the answer goes out last. The
// caller passes the state with its own changes made, and tells through changed whether there were
// some.
void DesktopServerMessageController::_HandleServerSetup(
    const Network::Corvane::Core::JsonMsgBasicSetup& message,
    const std::shared_ptr<Network::IJsonTcpConnect>& link, DesktopConnectionState state, bool changed,
    std::vector<ConfigCheck::Refusal> refused) {
  const std::wstring origin = OriginOf(link);
  for (ConfigCheck::Refusal& refusal : UnfitRefusals(message, origin)) refused.push_back(std::move(refusal));
  bool tell = false;
  // Without a stored configuration only this part is skipped; the values of the connection state
  // are still applied.
  if (auto config = _Storage().GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey())) {
    const DesktopConfig& current = config->Record();
    ConfigCheck check;
    std::optional<DesktopConfig> edited = _ConfigFromServer(message, current, origin, check);
    // A server is told the correction of the values it names once, whatever else another server
    // changes in the record meanwhile; told each time, two servers would answer each other for ever.
    tell = _TellCorrection(message, link, check.rtpErrors != 0);
    if (tell) _Log(0, L"Rtp parameters validated with errors: " + check.RtpLine());
    refused.insert(refused.end(), check.refusals.begin(), check.refusals.end());
    if (edited) {
      if (edited->RtpAudioFormat != current.RtpAudioFormat)
        _Log(1, L"RTP audio format named by " + origin + L": " + edited->RtpAudioFormat.ToString() +
                    L" (was " + current.RtpAudioFormat.ToString() + L")");
      // The flag is up only while the store call runs, marking the write as the controller's own.
      // The call has to stay between the two assignments.
      _ownWrite = true;
      _Storage().SetTypedValue(
          DesktopBrain::GetDesktopConfigKey(), Storage::MakeValue<DesktopConfig>(std::move(*edited)),
          Storage::MakeOperationInfo(L"DesktopServerMessageController::_HandleServerSetup"));
      _ownWrite = false;
    }
  }
  // Logged only now, as the list must hold the caller's refusals, the reader's and the check's
  // together: a named field is forgotten only if none of them refuses it.
  _LogRefusals(link, refused, NamedFields(message));

  // Remembered before the values are applied, because the login request below depends on the
  // change from enabled to disabled.
  const bool wasAbonentEnabled = state.AbonentEnabled;
  // In each of these lines Apply stands first: with "changed ||" in front, the first change would
  // keep all later values from being applied.
  changed = Apply(First(message.GainIn), state.InputGain) || changed;
  changed = Apply(First(message.GainOut), state.OutputGain) || changed;
  changed = Apply(message.NominalLevel, state.NominalLevel) || changed;
  changed = Apply(message.LevelOverflow, state.OverflowLevel) || changed;
  changed = Apply(message.SilenceAudioThr, state.SilenceAudioThreshold) || changed;
  changed = Apply(message.SilenceCountThr, state.SilenceCountThreshold) || changed;
  changed = Apply(message.Enabled, state.Enabled) || changed;
  changed = Apply(First(message.ChanEnabled), state.AbonentEnabled) || changed;
  changed = Apply(message.StreamingProtocol, state.StreamingProtocol) || changed;
  changed = Apply(message.RtpIoSyncProfile, state.RtpIoSyncParams) || changed;

  // A state that was already disabled does not ask again, and nothing is asked unless a
  // "user-authorization" message has required a login before.
  if (wasAbonentEnabled && !state.AbonentEnabled && _authorizationRequested) {
    // The server disabled the station's abonent: the operator must log in again.
    auto request = std::make_shared<UserAuthorizationServerRequestEvent>();
    request->NeedAuthorize = true;
    _brain.PostEvent(request);
  }

  // Skipping the write when nothing differs keeps repeated messages from touching the storage. The
  // state is moved out here and must not be read afterwards.
  if (changed) {
    _ownWrite = true;
    _Storage().SetTypedValue(
        DesktopBrain::GetDesktopConnectionStateKey(),
        Storage::MakeValue<DesktopConnectionState>(std::move(state)),
        Storage::MakeOperationInfo(L"DesktopServerMessageController::_HandleServerSetup"));
    _ownWrite = false;
  }
  // The server whose values were corrected learns the stored ones.
  if (tell) _SendSetup(link);
}

// Writes each refusal once per link, field and value. The list named gives the fields whose values
// the reader took, and those not refused this time are forgotten, so a later refusal is logged
// again.
void DesktopServerMessageController::_LogRefusals(const std::shared_ptr<Network::IJsonTcpConnect>& link,
                                                  const std::vector<ConfigCheck::Refusal>& refusals,
                                                  const std::vector<std::wstring>& named) {
  // A server that says the same again every period, or takes turns between values, is not logged
  // each time: a line is written when the link has not written it for that field. Each link keeps
  // its own, as two processes behind one server's addresses each say theirs.
  auto& logged = _loggedRefusals[link ? link->GetPeerId() : std::wstring()];
  const auto refusedNow = [&](const std::wstring& field) {
    return std::any_of(refusals.begin(), refusals.end(), [&](const auto& r) { return r.field == field; });
  };
  for (auto it = logged.begin(); it != logged.end();) {
    // The dot keeps similar names apart: "rtp-delay" does not clear "rtp-delay-max", while
    // "RtpAudioFormat" clears itself and whatever is logged below it after a dot. A field refused
    // in this message is kept even if it is named.
    const bool ran = !refusedNow(it->first) && std::any_of(named.begin(), named.end(), [&](const auto& key) {
      return it->first == key || it->first.starts_with(key + L".");
    });
    // erase returns the next element, so the loop advances in exactly one of the two ways.
    it = ran ? logged.erase(it) : std::next(it);
  }
  for (const ConfigCheck::Refusal& refusal : refusals) {
    // The value as given, or the whole line where none is named: what it keeps may change meanwhile.
    const std::wstring& told = refusal.value.empty() ? refusal.line : refusal.value;
    std::vector<std::wstring>& values = logged[refusal.field];
    if (std::find(values.begin(), values.end(), told) != values.end()) continue;
    // The list is bounded by dropping the oldest value. A value pushed out this way is logged
    // again if it returns.
    if (values.size() == kToldPerField) values.erase(values.begin());
    values.push_back(told);
    _Log(0, refusal.line);
  }
}

// Follows a change of the active server's role between connects. It acts only in redundancy mode
// and stores only when the role differs from the one held.
void DesktopServerMessageController::_HandleServerMsgServerMode(
    const Network::Corvane::Core::JsonMsgServerMode& message) {
  if (message.Mode != kServerModeRedundancy) return;
  auto stored = _Storage().GetValue<DesktopConnectionState>(DesktopBrain::GetDesktopConnectionStateKey());
  // This message brings only the role; port and rate come with "connect", hence the request to
  // reconnect after the state is created.
  if (!stored) {
    _CreateRtpConnectionState();
    if (_client) _client->RequestReconnect();
    return;
  }
  // Both sides are widened to 64 bits, so that they compare by value whatever the signedness of
  // their types.
  if (int64_t(message.RedundancyRole) == int64_t(stored->ActiveServer)) return;
  DesktopConnectionState state = stored->Record();
  state.ActiveServer = int32_t(message.RedundancyRole);
  // Must follow the new role, from which the addresses are chosen. The result is not needed, as
  // the changed role alone calls for the write.
  _UpdateActiveServerAddresses(state);
  _Storage().SetTypedValue(
      DesktopBrain::GetDesktopConnectionStateKey(),
      Storage::MakeValue<DesktopConnectionState>(std::move(state)),
      Storage::MakeOperationInfo(L"DesktopServerMessageController::_HandleServerMsgServerMode"));
}

void DesktopServerMessageController::_LogUnfitItems(const Network::JsonMsg& message,
                                                    const std::shared_ptr<Network::IJsonTcpConnect>& link) {
  // The list of named fields is empty, so these messages never make the link forget a refusal it
  // has logged.
  _LogRefusals(link, UnfitRefusals(message, OriginOf(link)), {});
}

void DesktopServerMessageController::_HandleServerMsgConversationsList(
    const Network::Corvane::JsonMsgConversationsList& message,
    const std::shared_ptr<Network::IJsonTcpConnect>& link) {
  _LogUnfitItems(message, link);
  // The view may be absent, but the event is posted either way. The view, when there is one, is
  // reset before the event goes out.
  if (_view) _view->Reset(message.Conversations);
  _brain.PostEvent(std::make_shared<AbonentListResetEvent>(message.Conversations));
}

void DesktopServerMessageController::_HandleServerMsgConversationsListUpdate(
    const Network::Corvane::JsonMsgConversationsListUpdate& message,
    const std::shared_ptr<Network::IJsonTcpConnect>& link) {
  _LogUnfitItems(message, link);
  // Changed and deleted conversations travel together, to the view and in the event alike, so both
  // work from the same update.
  if (_view) _view->Update(message.Conversations, message.DeletedConversations);
  _brain.PostEvent(
      std::make_shared<AbonentListUpdatedEvent>(message.Conversations, message.DeletedConversations));
}

void DesktopServerMessageController::_HandleServerMsgAbonentSipSessionInfo(
    const Network::Corvane::JsonMsgAbonentSipSessionInfo& message) {
  _brain.PostEvent(std::make_shared<AbonentSipSessionInfoUpdatedEvent>(message.SessionInfo));
}

// Copies the settings the message names into the configuration and stores them in one write, if at
// least one differs.
void DesktopServerMessageController::_HandleServerMsgIntercomDeviceSettings(
    const Network::Corvane::JsonMsgIntercomDeviceSettings& message) {
  auto config = _Storage().GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
  if (!config) return;
  const DesktopConfig& current = config->Record();
  LazyCopy<DesktopConfig> copy(current);
  // The pointer to member lets one lambda serve fields of different types. An absent or equal
  // value never reaches Edit, so no copy is made for it.
  auto set = [&](const auto& value, auto DesktopConfig::*field) {
    if (value && *value != current.*field) copy.Edit().*field = *value;
  };
  set(message.AllowChannelWiseSpeakerGain, &DesktopConfig::AllowChannelWiseSpeakerGain);
  set(message.AllowChannelWiseMicGain, &DesktopConfig::AllowChannelWiseMicGain);
  set(message.AllowOffPartner, &DesktopConfig::AllowOffPartner);
  set(message.FreeChannelInactivityTimeoutSec, &DesktopConfig::FreeChannelInactivityTimeoutSec);
  set(message.EnableAudioLogging, &DesktopConfig::EnableAudioLogging);
  set(message.WriteAudioLogsToRootFolder, &DesktopConfig::WriteAudioLogsToRootFolder);
  set(message.Server1AudioLogPath, &DesktopConfig::Server1AudioLogPath);
  set(message.Server2AudioLogPath, &DesktopConfig::Server2AudioLogPath);
  set(message.DisableAutoGainControl, &DesktopConfig::DisableAutoGainControl);
  // Works one way: true also switches off the audio processor's gain controller, while false or a
  // missing value leaves that controller as it is.
  if (message.DisableAutoGainControl.value_or(false) && current.AudioProcessorInfo.GainControllerEnabled)
    copy.Edit().AudioProcessorInfo.GainControllerEnabled = false;
  if (!copy.Changed()) return;
  _Storage().SetTypedValue(
      DesktopBrain::GetDesktopConfigKey(), Storage::MakeValue<DesktopConfig>(std::move(*copy.Copy())),
      Storage::MakeOperationInfo(L"DesktopServerMessageController::_HandleServerMsgIntercomDeviceSettings"));
}

// One message gives at most one event, by the first case that fits: a login demand, then a
// password change, then a result. A flag sent as false counts as missing, so NeedAuthorize false
// together with a result is handled as a result.
void DesktopServerMessageController::_HandleServerMsgUserAuthorization(
    const Network::Corvane::JsonMsgUserAuthorization& message) {
  auto request = std::make_shared<UserAuthorizationServerRequestEvent>();
  if (message.NeedAuthorize.value_or(false)) {
    // _HandleServerSetup reads this flag to ask for a new login when the server disables the
    // abonent.
    _authorizationRequested = true;
    request->NeedAuthorize = true;
    request->ShowLastLiteral = message.ShowLastLiteral;
    request->HideLiterals = message.HideLiterals;
  } else if (message.NeedChangePassword.value_or(false)) {
    request->NeedChangePassword = true;
  } else if (message.AuthorizationalResult) {
    // Only the presence of the result was tested, so a failed login gets here too and is passed on
    // with its error text, empty if none was given.
    request->AuthorizationalResult = message.AuthorizationalResult;
    request->Error = message.Error.value_or(std::wstring());
    // The login is remembered only after a success, and written only if it differs from the stored
    // one.
    if (*message.AuthorizationalResult && message.Login) {
      auto preferences = _Storage().GetValue<UserPreferences>(DesktopBrain::GetUserPreferencesKey());
      if (!preferences) return;
      if (preferences->AbonentLogin != *message.Login) {
        UserPreferences copy = preferences->Record();
        copy.AbonentLogin = *message.Login;
        _Storage().SetTypedValue(
            DesktopBrain::GetUserPreferencesKey(), Storage::MakeValue<UserPreferences>(std::move(copy)),
            Storage::MakeOperationInfo(L"DesktopServerMessageController::_HandleServerMsgUserAuthorization"));
      }
    }
  } else {
    // A message with none of the three has nothing to tell, so no event is posted.
    return;
  }
  _brain.PostEvent(request);
}

}  // namespace CrvDesktop
