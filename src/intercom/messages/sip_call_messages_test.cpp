/*
 * Pins the JSON contract of the SIP call messages: their names, their keys and what a reader makes
 * of missing or mistyped values. The first test walks a table of factories, the second sends
 * filled messages through JSON and back, and the third feeds hand-written text to the error and
 * on-air messages. A failure here means that a peer using the same format would see a difference.
 */
#include "intercom/messages/sip_call_messages.h"

#include <gtest/gtest.h>

#include "intercom_testing/message_test_util.h"

namespace Network::Corvane {
namespace {

using namespace IntercomTest;
using CorvaneCommon::AbonentType;
using CorvaneCommon::IntercomAbonentRef;
using CorvaneCommon::TelHybridOnAirState;
using Keys = std::set<std::wstring>;

TEST(SipCallMessages, KeySetsAndEnvelopeOnlyReads) {
  struct Case {
    // A factory rather than an instance, because ExpectEnvelopeOnlyReadsAsNew needs to make
    // messages of its own.
    std::function<std::unique_ptr<JsonMsg>()> make;
    const wchar_t* name;
    Keys keys;
  };
  const Case cases[] = {
      {[] { return std::make_unique<JsonMsgMakeSipCall>(); },
       L"make-sip-call",
       {L"CrvAbonent", L"DestSipAddr"}},
      {[] { return std::make_unique<JsonMsgReqMakeSipCall>(); },
       L"req-make-sip-call",
       {L"CrvAbonent", L"DestSipAddr", L"AskingAbonent", L"ConnectionId"}},
      {[] { return std::make_unique<JsonMsgSipAbonentHangup>(); }, L"hangup-sip-calls", {L"CrvAbonent"}},
      {[] { return std::make_unique<JsonMsgReqSipAbonentHangup>(); },
       L"req-hangup-sip-calls",
       {L"CrvAbonent", L"AskingAbonent"}},
      {[] { return std::make_unique<JsonMsgSendDTMF>(); }, L"send-dtmf-req", {L"CrvAbonent", L"DTMF"}},
      {[] { return std::make_unique<JsonMsgSipAssistantCall>(); },
       L"sip-assistant-call",
       {L"CrvAbonent", L"CalleeUri"}},
      {[] { return std::make_unique<JsonMsgSipError>(); },
       L"sip-error",
       {L"code", L"txt", L"CrvAbonent", L"SipError"}},
      {[] { return std::make_unique<JsonMsgSipHybridOnAirState>(); },
       L"sip-hybrid-on-air-state",
       {L"CrvAbonent", L"HybridOnAirState"}},
  };
  for (const auto& c : cases) {
    auto m = c.make();
    EXPECT_EQ(m->GetName(), c.name);
    // The sets are compared for equality, so a key added to a message fails here just as a lost
    // one does.
    EXPECT_EQ(OwnKeys(*m), c.keys) << cmn::WideToUtf8(c.name);
    // "code" and "txt" belong to the common error, which requires them.
    if (std::wstring(c.name) == L"sip-error") {
      EXPECT_THROW(m->Deserialize(Json(R"({"msg_id":1})")), JSON::Exception);
      // Skips the envelope-only check, which reads the same kind of input that has just been shown
      // to throw.
      continue;
    }
    ExpectEnvelopeOnlyReadsAsNew(c.make);
  }
  // The state travels as its name, not as a number, and a new message starts off air.
  EXPECT_EQ(Serialized(JsonMsgSipHybridOnAirState())[L"HybridOnAirState"].GetWString(), L"OffAir");
}

TEST(SipCallMessages, RequestsTravelWithTheirOwnNames) {
  JsonMsgReqMakeSipCall call;
  call.CrvAbonent = {AbonentType::Abonent, L"sip-1"};
  call.DestSipAddr = L"sip:200@pbx";
  call.AskingAbonent = {AbonentType::Abonent, L"op"};
  call.ConnectionId = L"c7";
  // The request shares two keys with make-sip-call, so its own name has to be in "msg" to tell the
  // two apart.
  EXPECT_EQ(Serialized(call)[L"msg"].GetWString(), L"req-make-sip-call");
  auto callBack = RoundTrip(call);
  EXPECT_EQ(callBack->CrvAbonent, call.CrvAbonent);
  EXPECT_EQ(callBack->DestSipAddr, call.DestSipAddr);
  EXPECT_EQ(callBack->AskingAbonent, call.AskingAbonent);
  EXPECT_EQ(callBack->ConnectionId, L"c7");

  JsonMsgReqSipAbonentHangup hangup;
  hangup.CrvAbonent.Id = L"sip-1";
  hangup.AskingAbonent = {AbonentType::Group, L"g"};
  EXPECT_EQ(Serialized(hangup)[L"msg"].GetWString(), L"req-hangup-sip-calls");
  auto hangupBack = RoundTrip(hangup);
  EXPECT_EQ(hangupBack->AskingAbonent, hangup.AskingAbonent);

  JsonMsgSendDTMF dtmf;
  dtmf.DTMF = L"12#*";
  EXPECT_EQ(RoundTrip(dtmf)->DTMF, L"12#*");
  JsonMsgSipAssistantCall assistant;
  assistant.CalleeUri = L"sip:a@b";
  EXPECT_EQ(RoundTrip(assistant)->CalleeUri, L"sip:a@b");

  // A read ConnectionId that is missing stays as it was; one that is no string throws.
  JsonMsgReqMakeSipCall held;
  // Filled beforehand so that the read shows the two rules side by side: the absent ConnectionId
  // survives, while DestSipAddr, given as the number 5, becomes empty without failing the read.
  held.ConnectionId = L"kept";
  ASSERT_TRUE(held.Deserialize(Json(R"({"msg_id":1,"DestSipAddr":5})")).IsOk());
  EXPECT_EQ(held.ConnectionId, L"kept");
  EXPECT_EQ(held.DestSipAddr, L"");
  EXPECT_THROW(held.Deserialize(Json(R"({"msg_id":1,"ConnectionId":[]})")), JSON::Exception);
}

TEST(SipCallMessages, ErrorAndOnAirStateReading) {
  auto error = ReadMsg<JsonMsgSipError>(
      R"({"msg_id":1,"code":3,"txt":"busy","CrvAbonent":{"Type":"Abonent","Id":"s"},"SipError":486})");
  EXPECT_EQ(error->code, 3u);
  EXPECT_EQ(error->txt, L"busy");
  EXPECT_EQ(error->CrvAbonent.Id, L"s");
  EXPECT_EQ(error->SipError, 486);
  EXPECT_EQ(RoundTrip(*error)->SipError, 486);
  // No key, a number sent as text, and 2^32 - 1. The last would turn into -1 if it were simply
  // wrapped to 32 signed bits; the reader has to give 0 instead.
  for (const char* sipError : {"", R"(,"SipError":"486")", R"(,"SipError":4294967295)"}) {
    auto m = ReadMsg<JsonMsgSipError>(std::string(R"({"msg_id":1,"code":0,"txt":"")") + sipError + "}");
    EXPECT_EQ(m->SipError, 0) << sipError;
  }

  struct Case {
    const char* members;
    TelHybridOnAirState state;
  };
  // Names and other types take different ways: the unknown name "offair" ends as OnAir, whereas
  // the number 1 is treated like a missing key and ends as OffAir.
  const Case cases[] = {
      {"", TelHybridOnAirState::OffAir},
      {R"(,"HybridOnAirState":"OnAir")", TelHybridOnAirState::OnAir},
      {R"(,"HybridOnAirState":"OffAir")", TelHybridOnAirState::OffAir},
      {R"(,"HybridOnAirState":"offair")", TelHybridOnAirState::OnAir},
      {R"(,"HybridOnAirState":1)", TelHybridOnAirState::OffAir},
  };
  for (const auto& c : cases) {
    JsonMsgSipHybridOnAirState m;
    // Starts from the opposite of the expected state, so a read that leaves the member alone
    // cannot pass. The case without a key, for example, starts at OnAir and must end at OffAir.
    m.HybridOnAirState =
        c.state == TelHybridOnAirState::OnAir ? TelHybridOnAirState::OffAir : TelHybridOnAirState::OnAir;
    // The case texts bring their own leading comma, which lets the empty one still form valid
    // JSON: {"msg_id":1}.
    ASSERT_TRUE(m.Deserialize(Json(std::string(R"({"msg_id":1)") + c.members + "}")).IsOk());
    EXPECT_EQ(m.HybridOnAirState, c.state) << c.members;
  }
}

}  // namespace
}  // namespace Network::Corvane
