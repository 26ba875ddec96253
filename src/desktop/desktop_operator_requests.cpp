// The operator's requests, from the operator view or posted as events, turned into one server message
// each. The connection table is left alone: the server's answer is the only source of the new state.

#include <cmath>
#include <optional>

#include "desktop/desktop_brain.h"
#include "desktop/desktop_config.h"
#include "desktop/desktop_events.h"
#include "desktop/desktop_records.h"
#include "desktop/desktop_server_message_controller.h"
#include "intercom/messages/device_settings_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/setup_messages.h"
#include "intercom/messages/sip_call_messages.h"
#include "intercom/messages/sip_status_messages.h"

namespace CrvDesktop {

namespace {

// Near 1.0 this is about one float step: the next float above 1.0 is some 1.19e-7 away and counts
// as a change, the next one below is some 6e-8 away and does not.
constexpr double kGainTolerance = 1e-7;

// Differences are taken in float and compared in double; a NaN difference is no change.
bool GainDiffers(float stored, float requested) {
  const float difference = stored - requested;
  return std::fabs(double(difference)) > kGainTolerance;
}

// Null when the event is not of the class its id names.
template <class E>
const E* As(const Sync::Event& event) {
  return dynamic_cast<const E*>(&event);
}

// Writes entry 0, making it first when the list is empty. Later entries stay as they are.
template <class T, class V>
void SetFirst(std::vector<std::optional<T>>& list, const V& value) {
  if (list.empty()) list.resize(1);
  list[0] = value;
}

}  // namespace

// The client is tested first, so the call is not made on a null pointer. Handlers that need a link
// drop their request when this is false; nothing is kept for later.
bool DesktopServerMessageController::_IsLinkUp() const {
  return _client && _client->GetClientStates(nullptr) > 0;
}

// Read from the storage at each request, so a changed config counts from the next one on. Without
// a stored config there is no sender to name, and the callers send nothing.
std::optional<CorvaneCommon::IntercomAbonentRef> DesktopServerMessageController::_StationRef() const {
  auto config = _Storage().GetValue<DesktopConfig>(DesktopBrain::GetDesktopConfigKey());
  if (!config) return std::nullopt;
  return CorvaneCommon::IntercomAbonentRef{CorvaneCommon::AbonentType::Abonent, config->AbonentUniq};
}

// The pattern of most handlers here: an event of another class, no link or no stored config ends
// the request without a message. The station is the Abonent, the other side the Partner.
void DesktopServerMessageController::_OnSelfIntercomStateChangeRequested(const Sync::Event& event) {
  const auto* request = As<SelfIntercomStateChangeRequestedEvent>(event);
  if (!request || !_IsLinkUp()) return;
  const auto station = _StationRef();
  if (!station) return;
  auto message = std::make_shared<Network::Corvane::JsonMsgIntercomGuiAction>();
  message->ConnectionId = request->ConnectionId;
  message->Abonent = *station;
  message->Partner = request->Partner;
  message->SelfState = request->SelfState;
  _client->SendToAllServers(message);
}

void DesktopServerMessageController::_OnMultipleSelfIntercomStateChangeRequested(const Sync::Event& event) {
  if (const auto* request = As<MultipleSelfIntercomStateChangeRequestedEvent>(event))
    SendStateChanges(request->Changes);
}

// Puts the whole list into one message, in the order given. The station is looked up once, so all
// the entries name the same one.
void DesktopServerMessageController::SendStateChanges(const std::vector<SelfIntercomStateChange>& changes) {
  if (!_IsLinkUp()) return;
  const auto station = _StationRef();
  if (!station) return;
  auto message = std::make_shared<Network::Corvane::JsonMsgIntercomGuiActions>();
  for (const SelfIntercomStateChange& change : changes) {
    // An entry with neither a state nor a slot asks for nothing. When all are like that, the
    // message still goes out, with no actions in it.
    if (!change.SelfState && !change.Slot) continue;
    Network::Corvane::IntercomGuiAction action;
    action.ConnectionId = change.ConnectionId;
    action.Abonent = *station;
    action.Partner = change.Partner;
    action.SelfState = change.SelfState;
    action.Slot = change.Slot;
    message->Actions.push_back(std::move(action));
  }
  _client->SendToAllServers(message);
}

// Two abonents go into the message: the station as the asking one, and the SIP abonent the request
// names.
void DesktopServerMessageController::_OnMakeSipCallRequested(const Sync::Event& event) {
  const auto* request = As<MakeSipCallRequestedEvent>(event);
  if (!request || !_IsLinkUp()) return;
  const auto station = _StationRef();
  if (!station) return;
  auto message = std::make_shared<Network::Corvane::JsonMsgReqMakeSipCall>();
  message->ConnectionId = request->ConnectionId;
  message->AskingAbonent = *station;
  message->CrvAbonent = request->SipAbonent;
  message->DestSipAddr = request->DestSipAddr;
  _client->SendToAllServers(message);
}

// Needs a client but no link that is up, and no config either, as the message does not name the
// station. An empty id is dropped here.
void DesktopServerMessageController::_OnAbonentSipSessionInfoRequested(const Sync::Event& event) {
  const auto* request = As<AbonentSipSessionInfoRequestedEvent>(event);
  if (!request || request->Data.Id.empty() || !_client) return;
  auto message = std::make_shared<Network::Corvane::JsonMsgReqAbonentSipSessionInfo>();
  message->Abonent = request->Data;
  _client->SendToAllServers(message);
}

// An empty id is passed on as it is, unlike in the session info request above.
void DesktopServerMessageController::_OnHangupSipCallsRequested(const Sync::Event& event) {
  const auto* request = As<HangupSipCallsRequestedEvent>(event);
  if (!request || !_IsLinkUp()) return;
  const auto station = _StationRef();
  if (!station) return;
  auto message = std::make_shared<Network::Corvane::JsonMsgReqSipAbonentHangup>();
  message->AskingAbonent = *station;
  message->CrvAbonent = request->Data;
  _client->SendToAllServers(message);
}

// Unlike the connection states, the gains are stored here at once, without waiting for the
// server's answer.
void DesktopServerMessageController::_OnGainChange(const Sync::Event& event) {
  const auto* request = As<GainChangeEvent>(event);
  if (!request || !_IsLinkUp()) return;
  auto stored = _Storage().GetValue<DesktopConnectionState>(DesktopBrain::GetDesktopConnectionStateKey());
  if (!stored) return;
  // Returns only when both gains are unchanged. With 1.0 and 1.0 stored, a request for input 0.5
  // and output 1.0 goes on because of the input alone.
  if (!GainDiffers(stored->OutputGain, request->OutputGain) &&
      !GainDiffers(stored->InputGain, request->InputGain))
    return;

  auto setup = std::make_shared<Network::Corvane::JsonMsgSetup>();
  // The message is filled first and the requested gains are set over it; the other way round the
  // fill could put the old gains back.
  _FillSetupMessage(*setup, *setup);
  SetFirst(setup->GainOut, request->OutputGain);
  SetFirst(setup->GainIn, request->InputGain);
  // With _ownWrite set the setup is not sent, but the gains below are stored all the same.
  if (!_ownWrite) _client->SendToAllServers(setup);

  // A copy of the whole record, so that fields other than the two gains are written back as they
  // were.
  DesktopConnectionState state = stored->Record();
  state.InputGain = request->InputGain;
  state.OutputGain = request->OutputGain;
  _Storage().SetTypedValue(DesktopBrain::GetDesktopConnectionStateKey(),
                           Storage::MakeValue<DesktopConnectionState>(state), nullptr);
}

void DesktopServerMessageController::_OnMultipleChannelGainChange(const Sync::Event& event) {
  if (const auto* request = As<MultipleChannelGainChangeEvent>(event)) SendChannelGains(request->Changes);
}

// Nothing is filtered: an empty list still sends a message, with no actions.
void DesktopServerMessageController::SendChannelGains(const std::vector<ChannelGainChange>& changes) {
  if (!_IsLinkUp()) return;
  const auto station = _StationRef();
  if (!station) return;
  auto message = std::make_shared<Network::Corvane::JsonMsgIntercomGuiActions>();
  for (const ChannelGainChange& change : changes) {
    Network::Corvane::IntercomGuiAction action;
    action.ConnectionId = change.ConnectionId;
    action.Abonent = *station;
    action.Partner = change.Partner;
    action.AbonentInGain = change.InGain;
    action.AbonentOutGain = change.OutGain;
    // The request has no state of its own, so the one held in the connection table goes along.
    // Without a view the field stays unset.
    if (_view) action.SelfState = _view->Table().getConnectionSelfState(change.ConnectionId);
    message->Actions.push_back(std::move(action));
  }
  _client->SendToAllServers(message);
}

void DesktopServerMessageController::_OnMultipleOffPartner(const Sync::Event& event) {
  if (const auto* request = As<MultipleOffPartnerEvent>(event)) SendOffPartners(request->Partners);
}

// Here an empty list sends nothing, unlike the state and gain lists. The station is named once for
// the message, not in each entry.
void DesktopServerMessageController::SendOffPartners(const std::vector<OffPartner>& partners) {
  if (partners.empty() || !_IsLinkUp()) return;
  const auto station = _StationRef();
  if (!station) return;
  auto message = std::make_shared<Network::Corvane::JsonMsgOffPartnersRequest>(*station);
  for (const OffPartner& partner : partners) {
    Network::Corvane::OffPartnerInfo info;
    info.ConnectionId = partner.ConnectionId;
    info.PartnerRef = partner.PartnerRef;
    message->PartnerInfos.push_back(std::move(info));
  }
  _client->SendToAllServers(message);
}

void DesktopServerMessageController::_OnUserAuthorizationDesktopRequest(const Sync::Event& event) {
  const auto* request = As<UserAuthorizationDesktopRequestEvent>(event);
  if (!request || !_client) return;
  auto message = std::make_shared<Network::Corvane::JsonMsgUserAuthorization>();
  // The login is tested first, so a request marked as both goes out as a login, without its new
  // password and without the change mark. A request with neither mark sends nothing.
  if (request->NeedAuthorize) {
    message->Login = request->Login;
    message->Password = request->Password;
    message->NeedAuthorize = request->NeedAuthorize;
  } else if (request->NeedChangePassword) {
    message->Login = request->Login;
    message->Password = request->Password;
    message->NewPassword = request->NewPassword;
    message->NeedChangePassword = request->NeedChangePassword;
  } else {
    return;
  }
  _client->SendToAllServers(message);
}

}  // namespace CrvDesktop
