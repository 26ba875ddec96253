/*
 * Maps a message name from the wire to a new, default-filled object of the matching class. Create
 * walks a constant table of name and maker-function pairs and calls the maker of the first match;
 * filling the object from JSON is left to the caller. The table is fixed at compile time and the
 * factory object is shared through Instance, so a lookup changes no state. A new message class
 * needs a row here and a higher count in the assertion below the table.
 */
#include "intercom/messages/json_msg_factory.h"

#include <string_view>

#include "intercom/messages/conversation_list_messages.h"
#include "intercom/messages/dect_messages.h"
#include "intercom/messages/device_audio_messages.h"
#include "intercom/messages/device_settings_messages.h"
#include "intercom/messages/intercom_connection_messages.h"
#include "intercom/messages/intercom_gui_action_messages.h"
#include "intercom/messages/panel_messages.h"
#include "intercom/messages/setup_messages.h"
#include "intercom/messages/sip_call_messages.h"
#include "intercom/messages/sip_status_messages.h"
#include "intercom/messages/trunk_messages.h"

namespace Network::Corvane {

namespace {

// Gives the message classes one common function signature, so that a plain pointer can stand in
// the table. M has to derive from JsonMsg and be constructible without arguments.
template <class M>
std::unique_ptr<JsonMsg> Make() {
  return std::make_unique<M>();
}

struct Entry {
  // Refers to a string literal, which lives as long as the program, so the view cannot dangle and
  // the table can be constexpr.
  std::wstring_view name;
  std::unique_ptr<JsonMsg> (*make)();
};

// The catalogue, in the order the names are tried.
constexpr Entry kCatalogue[] = {
    {L"login", &Make<JsonMsgLogin>},
    {L"server_mode", &Make<Core::JsonMsgServerMode>},
    {L"connections_state", &Make<Core::JsonMsgConnectState>},
    {L"connect", &Make<JsonMsgConnect>},
    {L"setup", &Make<JsonMsgSetup>},
    {L"set-rtp-endpoint", &Make<JsonMsgSetRtpEndpoint>},
    {L"delete-all-registration", &Make<JsonMsgDeleteAllRegistrations>},
    {L"delete-registration-by-id", &Make<JsonMsgDeleteRegistrationById>},
    {L"req-conversations-list", &Make<JsonMsgReqConversationsList>},
    {L"conversations-list", &Make<JsonMsgConversationsList>},
    {L"conversations-list-update", &Make<JsonMsgConversationsListUpdate>},
    {L"intercom-gui-action", &Make<JsonMsgIntercomGuiAction>},
    {L"intercom-gui-actions", &Make<JsonMsgIntercomGuiActions>},
    {L"aggr-partner-info-list", &Make<JsonMsgAggrPartnerInfoList>},
    {L"req-aggr-partner-info-list", &Make<JsonMsgReqAggrPartnerInfoList>},
    {L"req-make-sip-call", &Make<JsonMsgReqMakeSipCall>},
    {L"sip-ari-connection", &Make<JsonMsgSipAriConnectionState>},
    {L"sip-assistant-call", &Make<JsonMsgSipAssistantCall>},
    {L"sip-status-list", &Make<JsonMsgSipStatusList>},
    {L"sip-session-info-list", &Make<JsonMsgSipSessionInfoList>},
    {L"abonent-sip-session-info", &Make<JsonMsgAbonentSipSessionInfo>},
    {L"make-sip-call", &Make<JsonMsgMakeSipCall>},
    {L"send-dtmf-req", &Make<JsonMsgSendDTMF>},
    {L"hangup-sip-calls", &Make<JsonMsgSipAbonentHangup>},
    {L"sip-error", &Make<JsonMsgSipError>},
    {L"req-abonent-sip-session-info", &Make<JsonMsgReqAbonentSipSessionInfo>},
    {L"req-hangup-sip-calls", &Make<JsonMsgReqSipAbonentHangup>},
    {L"audio-login", &Make<JsonMsgAudioLogin>},
    {L"vu-login", &Make<JsonMsgVuLogin>},
    {L"audio-connect", &Make<JsonMsgAudioConnect>},
    {L"btn", &Make<JsonMsgButtonEvent>},
    {L"screen", &Make<JsonMsgScreen>},
    {L"led", &Make<JsonMsgLed>},
    {L"partner-info-list", &Make<JsonMsgPartnerInfoList>},
    {L"statistics", &Make<JsonMsgStatistics>},
    {L"dect-unit-presence", &Make<JsonMsgDectUnitPresence>},
    {L"dect-registration-mode-change", &Make<JsonMsgDectRegistrationMode>},
    {L"dect-unit-call-state", &Make<JsonMsgDectUnitButtonEvent>},
    {L"dect-partner-info-list", &Make<JsonMsgDectPartnerInfoList>},
    {L"dect-abonent-own-name", &Make<JsonMsgDectAbonentOwnName>},
    {L"dect-abonent-roaming-parameters", &Make<JsonMsgDectAbonentRoamingParam>},
    {L"reset", &Make<JsonMsgReset>},
    {L"bootloader", &Make<JsonMsgBootloader>},
    {L"sip-hybrid-on-air-state", &Make<JsonMsgSipHybridOnAirState>},
    {L"dect-unregistration", &Make<JsonMsgDectUnregistration>},
    {L"commutator-action", &Make<JsonMsgCommutatorAction>},
    {L"req-trunk-prx-connections", &Make<JsonMsgReqTrunkProxyConnections>},
    {L"trunk-prx-connections", &Make<JsonMsgTrunkProxyConnections>},
    {L"trunk-prx-connections-update", &Make<JsonMsgTrunkProxyConnectionsUpdate>},
    {L"req-trunk-config", &Make<JsonMsgReqTrunkConfig>},
    {L"trunk-config", &Make<JsonMsgTrunkConfig>},
    {L"create-icom-connection", &Make<JsonMsgCreateIntercomConnection>},
    {L"remove-icom-connection", &Make<JsonMsgRemoveIntercomConnection>},
    {L"intercom-device-settings", &Make<JsonMsgIntercomDeviceSettings>},
    {L"user-authorization", &Make<JsonMsgUserAuthorization>},
    {L"off-partner-request", &Make<JsonMsgOffPartnerRequest>},
    {L"off-partners-request", &Make<JsonMsgOffPartnersRequest>},
    {L"rest-notifications-ready", &Make<JsonMsgRestNotificationsReady>},
};
// Makes an added or dropped row a deliberate change: the build stops until the number is adjusted.
// The factory test holds its own list with the same count and has to follow.
static_assert(std::size(kCatalogue) == 58);

// constinit demands initialisation at compile time, so Instance can be used from other static
// initialisers without depending on their order.
constinit JsonMsgFactory instance;

}  // namespace

// Hands ownership of the new message to the caller. The match is exact in case, length and spaces:
// "btn" is found, "Btn" and "btn " are not. An unknown or empty name gives null, so callers must
// check the result.
std::unique_ptr<JsonMsg> JsonMsgFactory::Create(const std::wstring& name) {
  // A linear search in table order, so if a name were listed twice the later row would be
  // unreachable.
  for (const Entry& entry : kCatalogue)
    if (entry.name == name) return entry.make();
  // Names such as "ping" and "error" end here too, because they have no row;
  // JsonMsg::CreateFromValue builds those without asking the factory.
  return nullptr;
}

// Returns the same object on each call; callers get a reference and must not delete it.
JsonMsgFactory& JsonMsgFactory::Instance() { return instance; }

}  // namespace Network::Corvane
