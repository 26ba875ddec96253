/*
 * Checks the message factory against a second, hand-kept list of names and classes, so that a
 * wrong or missing row on either side shows up. The list drives two tests: one builds a message
 * per name, directly and through JsonMsg::CreateFromValue, and the other tries near-miss spellings
 * that must find nothing. A counting wrapper around the real factory then shows which names
 * CreateFromValue resolves by itself.
 */
#include "intercom/messages/json_msg_factory.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <typeinfo>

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
#include "intercom_testing/message_test_util.h"

namespace Network::Corvane {
namespace {

using namespace IntercomTest;

// Compares the dynamic type of the object, so a class derived from M does not pass. A dynamic_cast
// would accept it and could hide a row wired to the wrong relative.
template <class M>
bool IsExactly(const JsonMsg& m) {
  return typeid(m) == typeid(M);
}

struct CatalogueEntry {
  const wchar_t* name;
  bool (*isClass)(const JsonMsg&);
  // Starts with a comma because it is appended after the msg_id member. For "connect" the text
  // becomes {"msg":"connect","msg_id":7,"rtp-port":6799,"sampling-rate":48000}. An empty string
  // means the envelope alone is readable.
  const char* required;  // members a received message must carry to be readable
};

const CatalogueEntry kCatalogue[] = {
    {L"login", &IsExactly<JsonMsgLogin>, R"(,"peer-id":"p","peer-type":"Desktop","num-chans":1)"},
    {L"server_mode", &IsExactly<Core::JsonMsgServerMode>, ""},
    {L"connections_state", &IsExactly<Core::JsonMsgConnectState>, ""},
    {L"connect", &IsExactly<JsonMsgConnect>, R"(,"rtp-port":6799,"sampling-rate":48000)"},
    {L"setup", &IsExactly<JsonMsgSetup>, ""},
    {L"set-rtp-endpoint", &IsExactly<JsonMsgSetRtpEndpoint>, ""},
    {L"delete-all-registration", &IsExactly<JsonMsgDeleteAllRegistrations>, ""},
    {L"delete-registration-by-id", &IsExactly<JsonMsgDeleteRegistrationById>, ""},
    {L"req-conversations-list", &IsExactly<JsonMsgReqConversationsList>, ""},
    {L"conversations-list", &IsExactly<JsonMsgConversationsList>, ""},
    {L"conversations-list-update", &IsExactly<JsonMsgConversationsListUpdate>, ""},
    {L"intercom-gui-action", &IsExactly<JsonMsgIntercomGuiAction>, ""},
    {L"intercom-gui-actions", &IsExactly<JsonMsgIntercomGuiActions>, ""},
    {L"aggr-partner-info-list", &IsExactly<JsonMsgAggrPartnerInfoList>, ""},
    {L"req-aggr-partner-info-list", &IsExactly<JsonMsgReqAggrPartnerInfoList>, ""},
    {L"req-make-sip-call", &IsExactly<JsonMsgReqMakeSipCall>, ""},
    {L"sip-ari-connection", &IsExactly<JsonMsgSipAriConnectionState>, ""},
    {L"sip-assistant-call", &IsExactly<JsonMsgSipAssistantCall>, ""},
    {L"sip-status-list", &IsExactly<JsonMsgSipStatusList>, ""},
    {L"sip-session-info-list", &IsExactly<JsonMsgSipSessionInfoList>, ""},
    {L"abonent-sip-session-info", &IsExactly<JsonMsgAbonentSipSessionInfo>, ""},
    {L"make-sip-call", &IsExactly<JsonMsgMakeSipCall>, ""},
    {L"send-dtmf-req", &IsExactly<JsonMsgSendDTMF>, ""},
    {L"hangup-sip-calls", &IsExactly<JsonMsgSipAbonentHangup>, ""},
    {L"sip-error", &IsExactly<JsonMsgSipError>, R"(,"code":1,"txt":"")"},
    {L"req-abonent-sip-session-info", &IsExactly<JsonMsgReqAbonentSipSessionInfo>, ""},
    {L"req-hangup-sip-calls", &IsExactly<JsonMsgReqSipAbonentHangup>, ""},
    {L"audio-login", &IsExactly<JsonMsgAudioLogin>, ""},
    {L"vu-login", &IsExactly<JsonMsgVuLogin>, ""},
    {L"audio-connect", &IsExactly<JsonMsgAudioConnect>, ""},
    {L"btn", &IsExactly<JsonMsgButtonEvent>, ""},
    {L"screen", &IsExactly<JsonMsgScreen>, ""},
    {L"led", &IsExactly<JsonMsgLed>, ""},
    {L"partner-info-list", &IsExactly<JsonMsgPartnerInfoList>, ""},
    {L"statistics", &IsExactly<JsonMsgStatistics>, ""},
    {L"dect-unit-presence", &IsExactly<JsonMsgDectUnitPresence>, ""},
    {L"dect-registration-mode-change", &IsExactly<JsonMsgDectRegistrationMode>, ""},
    {L"dect-unit-call-state", &IsExactly<JsonMsgDectUnitButtonEvent>, ""},
    {L"dect-partner-info-list", &IsExactly<JsonMsgDectPartnerInfoList>, ""},
    {L"dect-abonent-own-name", &IsExactly<JsonMsgDectAbonentOwnName>, ""},
    {L"dect-abonent-roaming-parameters", &IsExactly<JsonMsgDectAbonentRoamingParam>, ""},
    {L"reset", &IsExactly<JsonMsgReset>, ""},
    {L"bootloader", &IsExactly<JsonMsgBootloader>, ""},
    {L"sip-hybrid-on-air-state", &IsExactly<JsonMsgSipHybridOnAirState>, ""},
    {L"dect-unregistration", &IsExactly<JsonMsgDectUnregistration>, ""},
    {L"commutator-action", &IsExactly<JsonMsgCommutatorAction>, ""},
    {L"req-trunk-prx-connections", &IsExactly<JsonMsgReqTrunkProxyConnections>, ""},
    {L"trunk-prx-connections", &IsExactly<JsonMsgTrunkProxyConnections>, ""},
    {L"trunk-prx-connections-update", &IsExactly<JsonMsgTrunkProxyConnectionsUpdate>, ""},
    {L"req-trunk-config", &IsExactly<JsonMsgReqTrunkConfig>, ""},
    {L"trunk-config", &IsExactly<JsonMsgTrunkConfig>, ""},
    {L"create-icom-connection", &IsExactly<JsonMsgCreateIntercomConnection>, ""},
    {L"remove-icom-connection", &IsExactly<JsonMsgRemoveIntercomConnection>, ""},
    {L"intercom-device-settings", &IsExactly<JsonMsgIntercomDeviceSettings>, ""},
    {L"user-authorization", &IsExactly<JsonMsgUserAuthorization>, ""},
    {L"off-partner-request", &IsExactly<JsonMsgOffPartnerRequest>, ""},
    {L"off-partners-request", &IsExactly<JsonMsgOffPartnersRequest>, ""},
    {L"rest-notifications-ready", &IsExactly<JsonMsgRestNotificationsReady>, ""},
};

// Counts the names that reach the catalogue.
class CountingFactory : public IJsonMsgFactory {
 public:
  // Passes the name on to the real factory, so the messages are built as usual and the count is
  // the sole difference.
  std::unique_ptr<JsonMsg> Create(const std::wstring& name) override {
    ++calls;
    return JsonMsgFactory::Instance().Create(name);
  }
  int calls = 0;
};

TEST(JsonMsgFactory, EveryCatalogueNameBuildsItsClass) {
  // Must equal the count asserted next to the factory's own table. A row added there and not here
  // would otherwise go untested.
  ASSERT_EQ(std::size(kCatalogue), 58u);
  std::set<std::wstring> names;
  for (const auto& entry : kCatalogue) {
    // The narrow form is for the JSON text and the trace; the factory itself takes the wide name.
    const std::string name = cmn::WideToUtf8(entry.name);
    SCOPED_TRACE(name);
    // insert reports false for a name already in the set, so a duplicate row fails here.
    EXPECT_TRUE(names.insert(entry.name).second);
    std::unique_ptr<JsonMsg> made = JsonMsgFactory::Instance().Create(entry.name);
    // Stops the test on null, because the lines below dereference the message.
    ASSERT_TRUE(made);
    EXPECT_TRUE(entry.isClass(*made)) << typeid(*made).name();
    // The class writes its own name, and it has to be the one it is registered under; otherwise a
    // sent message would be read back as another class or not at all.
    EXPECT_EQ(Serialized(*made)[L"msg"].GetWString(), entry.name);

    // The received form: the chain asks the factory and the message reads itself.
    const JSON::Value text = Json(R"({"msg":")" + name + R"(","msg_id":7)" + entry.required + "}");
    std::unique_ptr<JsonMsg> received = JsonMsg::CreateFromValue(text, &JsonMsgFactory::Instance(), nullptr);
    ASSERT_TRUE(received);
    EXPECT_TRUE(entry.isClass(*received));
    EXPECT_EQ(received->GetName(), entry.name);
    // The 7 comes from the text above, which proves that the envelope was read and the message not
    // merely created.
    EXPECT_EQ(received->GetMsgId(), 7u);
  }
}

TEST(JsonMsgFactory, NamesMatchExactly) {
  std::set<std::wstring> names;
  // Collected before the loop so that each variant can be checked against the complete list, not
  // just the rows seen so far.
  for (const auto& entry : kCatalogue) names.insert(entry.name);
  for (const auto& entry : kCatalogue) {
    const std::wstring name = entry.name;
    std::wstring upper = name;
    for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    std::wstring capital = name;
    // Differs from the original since the names in the list start with a lower-case letter.
    capital[0] = static_cast<wchar_t>(std::towupper(capital[0]));
    // For "btn" the variants are "BTN", "Btn", "btn ", " btn", "btnx", "btn" with a tab, and
    // "bt_". The last keeps the length and swaps the final character, which a prefix or length
    // comparison would miss.
    for (const std::wstring& variant : {upper, capital, name + L" ", L" " + name, name + L"x", name + L"\t",
                                        name.substr(0, name.size() - 1) + L"_"}) {
      // Guards the test data: if a variant happened to be a real name, the factory would rightly
      // find it and the next check would mislead.
      ASSERT_FALSE(names.count(variant));
      EXPECT_FALSE(JsonMsgFactory::Instance().Create(variant)) << cmn::WideToUtf8(variant);
    }
  }
  // No row has an empty name, so an empty one finds nothing as well.
  EXPECT_FALSE(JsonMsgFactory::Instance().Create(L""));
}

TEST(JsonMsgFactory, CommonMessagesNeverReachTheCatalogue) {
  struct Case {
    const char* text;
    const wchar_t* name;
    bool (*isClass)(const JsonMsg&);
    // How often CreateFromValue is expected to ask the factory: 0 for ping, ok and error, and 1
    // for sip-error, which has to come from the catalogue although it carries the same code and
    // txt members as error.
    int factoryCalls;
  };
  const Case cases[] = {
      {R"({"msg":"ping","msg_id":1})", L"ping", &IsExactly<JsonMsgPing>, 0},
      {R"({"msg":"ok","msg_id":1,"ack_msg_id":4})", L"ok", &IsExactly<JsonMsgOk>, 0},
      {R"({"msg":"error","msg_id":1,"code":2,"txt":"no"})", L"error", &IsExactly<JsonMsgError>, 0},
      {R"({"msg":"sip-error","msg_id":1,"code":2,"txt":"no","SipError":486})", L"sip-error",
       &IsExactly<JsonMsgSipError>, 1},
  };
  for (const auto& c : cases) {
    // A new counter per case, so that calls starts at 0. It is passed by pointer and stays
    // readable after the call.
    CountingFactory factory;
    std::unique_ptr<JsonMsg> m = JsonMsg::CreateFromValue(Json(c.text), &factory, nullptr);
    ASSERT_TRUE(m) << c.text;
    EXPECT_TRUE(c.isClass(*m)) << c.text;
    EXPECT_EQ(m->GetName(), c.name);
    EXPECT_EQ(factory.calls, c.factoryCalls) << c.text;
    // The catalogue itself does not know these names either. The condition is false just when both
    // lookups return null.
    EXPECT_FALSE(JsonMsgFactory::Instance().Create(L"ping") || JsonMsgFactory::Instance().Create(L"error"));
  }
  // A catalogue message that fails its own reading gives nothing.
  for (const char* text :
       {R"({"msg":"login","msg_id":1})", R"({"msg":"conversations-list","msg_id":1,"Conversations":{}})",
        R"({"msg":"nonexistent","msg_id":1})"})
    EXPECT_FALSE(JsonMsg::CreateFromValue(Json(text), &JsonMsgFactory::Instance(), nullptr)) << text;
}

}  // namespace
}  // namespace Network::Corvane
