/*
 * Checks that the SIP status messages keep their keys, survive a trip through JSON and tolerate
 * odd input. Filled messages are written, read back and compared as whole values; some of them are
 * then reused as held state, to show what a read without the key replaces and what it keeps.
 */
#include "intercom/messages/sip_status_messages.h"

#include <gtest/gtest.h>

#include "intercom_testing/message_test_util.h"

namespace Network::Corvane {
namespace {

using namespace IntercomTest;
using CorvaneCommon::AbonentSipStatusInfo;
using CorvaneCommon::SipAbonentSessionInfo;
using Keys = std::set<std::wstring>;

// Builds a filled session for the round trips. The id goes into both Self and LastAbonentStatus,
// and id and callId differ between calls, so two sessions that swapped places in a list would not
// compare equal.
SipAbonentSessionInfo Session(const wchar_t* id, int32_t callId) {
  SipAbonentSessionInfo s;
  s.Self = {CorvaneCommon::AbonentType::Abonent, id};
  s.LastAbonentStatus.AbonentId = id;
  s.LastAbonentStatus.Active = true;
  s.LastAbonentStatus.Status = CorvaneCommon::SipStatus::Online;
  s.LastCallStatus.CallId = callId;
  s.LastCallStatus.RemoteUri = L"sip:remote@x";
  s.LastCallStatus.CallState = CorvaneCommon::SipCallState::CONFIRMED;
  s.LastAccountStatus.AccountId = 2;
  s.LastAccountStatus.Configured = true;
  return s;
}

TEST(SipStatusMessages, KeySetsAndEnvelopeOnlyReads) {
  struct Case {
    std::function<std::unique_ptr<JsonMsg>()> make;
    Keys keys;
  };
  // JsonMsgDeleteAllRegistrations expects an empty set: it adds nothing to the envelope, so its
  // name carries the whole meaning.
  const Case cases[] = {
      {[] { return std::make_unique<JsonMsgSipStatusList>(); }, {L"Abonents"}},
      {[] { return std::make_unique<JsonMsgSipSessionInfoList>(); }, {L"Abonents"}},
      {[] { return std::make_unique<JsonMsgAbonentSipSessionInfo>(); }, {L"SessionInfo"}},
      {[] { return std::make_unique<JsonMsgReqAbonentSipSessionInfo>(); }, {L"Abonent"}},
      {[] { return std::make_unique<JsonMsgSipAriConnectionState>(); }, {L"connected"}},
      {[] { return std::make_unique<JsonMsgDeleteAllRegistrations>(); }, {}},
      {[] { return std::make_unique<JsonMsgDeleteRegistrationById>(); }, {L"AbonentId"}},
  };
  for (const auto& c : cases) {
    auto m = c.make();
    EXPECT_EQ(OwnKeys(*m), c.keys) << cmn::WideToUtf8(m->GetName());
    ExpectEnvelopeOnlyReadsAsNew(c.make);
  }
  const JSON::Value empty = Serialized(JsonMsgSipStatusList());
  EXPECT_EQ(empty[L"Abonents"].ArraySize(), 0u);
  // A state of false must be written as a JSON literal, not as the number 0 or as text, even
  // though the reader accepts numbers.
  EXPECT_EQ(Serialized(JsonMsgSipAriConnectionState())[L"connected"].GetType(), JSON::ValueType::Literal);
}

TEST(SipStatusMessages, ListsAndSessionsRoundTrip) {
  JsonMsgSipSessionInfoList sessions;
  sessions.Abonents = {Session(L"a", 1), Session(L"b", 2)};
  auto sessionsBack = RoundTrip(sessions);
  EXPECT_EQ(sessionsBack->Abonents, sessions.Abonents);

  JsonMsgSipStatusList statuses;
  statuses.Abonents.resize(3);
  // Gives the three entries different indexes and ids, s0 to s2, so the comparison also catches a
  // changed order.
  for (int i = 0; i < 3; ++i) {
    statuses.Abonents[i].SelfIndex = i;
    statuses.Abonents[i].Self.Id = L"s" + std::to_wstring(i);
    statuses.Abonents[i].Status = CorvaneCommon::SipStatus::Online;
  }
  EXPECT_EQ(RoundTrip(statuses)->Abonents, statuses.Abonents);

  JsonMsgAbonentSipSessionInfo one;
  one.SessionInfo = Session(L"x", 9);
  EXPECT_EQ(RoundTrip(one)->SessionInfo, one.SessionInfo);
  JsonMsgReqAbonentSipSessionInfo req;
  req.Abonent.Id = L"x";
  EXPECT_EQ(RoundTrip(req)->Abonent, req.Abonent);
  JsonMsgDeleteRegistrationById byId;
  byId.AbonentId = L"x";
  EXPECT_EQ(RoundTrip(byId)->AbonentId, L"x");
  JsonMsgSipAriConnectionState up;
  up.connected = true;
  EXPECT_TRUE(RoundTrip(up)->connected);

  // A held list is replaced; a missing list or one that is no array reads empty.
  for (const char* text : {R"({"msg_id":1})", R"({"msg_id":1,"Abonents":{}})"}) {
    // Starts from the three statuses above, so entries left over from before the read would show.
    JsonMsgSipStatusList held = statuses;
    ASSERT_TRUE(held.Deserialize(Json(text)).IsOk());
    EXPECT_TRUE(held.Abonents.empty()) << text;
  }
  // Without its key, the session record keeps what it held.
  JsonMsgAbonentSipSessionInfo kept = one;
  // The same envelope-only input that empties a list must leave the session built with id x and
  // call 9 untouched.
  ASSERT_TRUE(kept.Deserialize(Json(R"({"msg_id":1})")).IsOk());
  EXPECT_EQ(kept.SessionInfo, one.SessionInfo);
}

TEST(SipStatusMessages, LenientScalars) {
  struct Case {
    const char* members;
    bool connected;
  };
  // Only the number 1 and the literal true switch the flag on. Text and arrays give false instead
  // of an error, and the last case has no "connected" key at all.
  const Case cases[] = {
      {R"("connected":1)", true},   {R"("connected":true)", true}, {R"("connected":"yes")", false},
      {R"("connected":[])", false}, {R"("connected":0)", false},   {R"("x":1)", false},
  };
  for (const auto& c : cases) {
    // The prefix already ends in a comma, so a case cannot be empty here; the missing key is tried
    // with the unrelated member "x".
    auto m = ReadMsg<JsonMsgSipAriConnectionState>(std::string(R"({"msg_id":1,)") + c.members + "}");
    EXPECT_EQ(m->connected, c.connected) << c.members;
  }
  // An id sent as a number is not converted to "3"; it reads as empty.
  EXPECT_EQ(ReadMsg<JsonMsgDeleteRegistrationById>(R"({"msg_id":1,"AbonentId":3})")->AbonentId, L"");
}

}  // namespace
}  // namespace Network::Corvane
