/*
 * Pins the JSON form of the GUI action and off-partner messages. It starts with the keys a new
 * message writes, goes on to optionals that appear when set, and then covers how loosely typed
 * input is read. ReadMsg and RoundTrip supply freshly read messages, while the throwing cases call
 * Deserialize directly so that the exception reaches the test. Comparisons often cast to the
 * payload base class, which leaves the envelope out of the equality check.
 */
#include "intercom/messages/intercom_gui_action_messages.h"

#include <gtest/gtest.h>

#include "intercom_testing/message_test_util.h"

namespace Network::Corvane {
namespace {

using namespace IntercomTest;
using CorvaneCommon::IntercomAbonentRef;
using Keys = std::set<std::wstring>;

TEST(IntercomGuiActionMessages, NewMessagesWriteTheirAlwaysWrittenKeys) {
  // The extra parentheses keep the macro from splitting the key list at its commas; the one-key
  // set on the next line has no comma and needs none.
  EXPECT_EQ(OwnKeys(JsonMsgIntercomGuiAction()), (Keys{L"ConnectionId", L"Abonent", L"Partner"}));
  EXPECT_EQ(OwnKeys(JsonMsgIntercomGuiActions()), Keys{L"Actions"});
  EXPECT_EQ(OwnKeys(JsonMsgOffPartnerRequest()), (Keys{L"ConnectionId", L"PartnerRef", L"SelfRef"}));
  EXPECT_EQ(OwnKeys(JsonMsgOffPartnersRequest()), (Keys{L"SelfRef", L"PartnerInfos"}));

  // The full text shows that none of the optionals shows up, not even as null, in a message where
  // just the id was set.
  JsonMsgIntercomGuiAction action;
  action.msg_id = 3;
  EXPECT_EQ(
      Serialized(action).ToString(),
      LR"({"Abonent":{"Id":"","Type":"Abonent"},"ConnectionId":"","Partner":{"Id":"","Type":"Abonent"},)"
      LR"("msg":"intercom-gui-action","msg_id":3})");
  // A new message has this member on, yet the text above holds no key for it: it is not part of
  // the JSON.
  EXPECT_TRUE(action.DeviceStateNotify);

  // Covers the constructor that takes the sender's reference; the partner list starts empty and is
  // still written as an array.
  const JsonMsgOffPartnersRequest off(IntercomAbonentRef{CorvaneCommon::AbonentType::Abonent, L"op"});
  const JSON::Value offJson = Serialized(off);
  EXPECT_EQ(offJson[L"SelfRef"][L"Id"].GetWString(), L"op");
  EXPECT_EQ(offJson[L"PartnerInfos"].ArraySize(), 0u);

  ExpectEnvelopeOnlyReadsAsNew<JsonMsgIntercomGuiAction, JsonMsgIntercomGuiActions, JsonMsgOffPartnerRequest,
                               JsonMsgOffPartnersRequest>();
}

TEST(IntercomGuiActionMessages, OnlyPresentOptionalsTravel) {
  JsonMsgIntercomGuiAction listen;
  listen.ConnectionId = L"c1";
  listen.Abonent.Id = L"op";
  listen.Partner = {CorvaneCommon::AbonentType::Group, L"g"};
  listen.SelfState = CorvaneCommon::IntercomConnectionState::Listen;
  // One optional was set, so exactly one key joins the three fixed ones.
  EXPECT_EQ(OwnKeys(listen), (Keys{L"ConnectionId", L"Abonent", L"Partner", L"SelfState"}));
  EXPECT_EQ(Serialized(listen)[L"SelfState"].GetWString(), L"Listen");
  auto back = RoundTrip(listen);
  EXPECT_EQ(static_cast<const IntercomGuiAction&>(*back), static_cast<const IntercomGuiAction&>(listen));

  JsonMsgIntercomGuiAction full = listen;
  full.SelfDialogMode = CorvaneCommon::IntercomDialogMode::TappingDialog;
  full.SelfCallState = CorvaneCommon::ConnectionCallState::MissedCall;
  full.AbonentInGain = 0.25f;
  full.AbonentOutGain = 3.0f;
  // False on purpose: a set flag has to travel even when its value is false, otherwise it would
  // come back unset.
  full.PartnerAutoMuteState = false;
  full.SelfAutoMuteState = true;
  full.DoShowCallStateIndicator = true;
  full.IgnoreConnection = false;
  full.Slot = CorvaneCommon::PageSlotInfo{CorvaneCommon::SlotType::Slot, {4, 7}};
  // Three fixed keys plus the ten optionals.
  EXPECT_EQ(OwnKeys(full).size(), 13u);
  // 3.0 could pass for an integer; the gain must stay a real number in the JSON.
  EXPECT_EQ(Serialized(full)[L"AbonentOutGain"].GetType(), JSON::ValueType::Real);
  back = RoundTrip(full);
  EXPECT_EQ(static_cast<const IntercomGuiAction&>(*back), static_cast<const IntercomGuiAction&>(full));
}

TEST(IntercomGuiActionMessages, ReadingLenientValues) {
  using CS = CorvaneCommon::IntercomConnectionState;
  struct Case {
    const char* members;
    std::function<void(const IntercomGuiAction&)> check;
  };
  // The members follow "msg_id":1, in the text built below, so they carry no comma of their own in
  // front.
  const Case cases[] = {
      {R"("SelfState":"NoSuchState","SelfDialogMode":"x","SelfCallState":"")",
       [](const IntercomGuiAction& a) {
         // Unknown names do not fail the read. They set the field to the table's default, so it is
         // present with Off, ListeningDialog or Initial. Lower-case "listen" in the next case is
         // unknown as well.
         EXPECT_EQ(a.SelfState, CS::Off);
         EXPECT_EQ(a.SelfDialogMode, CorvaneCommon::IntercomDialogMode::ListeningDialog);
         EXPECT_EQ(a.SelfCallState, CorvaneCommon::ConnectionCallState::Initial);
       }},
      {R"("SelfState":"listen")", [](const IntercomGuiAction& a) { EXPECT_EQ(a.SelfState, CS::Off); }},
      {R"("AbonentInGain":3,"AbonentOutGain":"3")",
       [](const IntercomGuiAction& a) {
         // An integer is accepted as a gain, but a number inside a string is not converted and
         // leaves the gain unset.
         EXPECT_EQ(a.AbonentInGain, 3.0f);
         EXPECT_EQ(a.AbonentOutGain, std::nullopt);
       }},
      {R"("IgnoreConnection":0,"SelfAutoMuteState":"yes","PartnerAutoMuteState":2,"DoShowCallStateIndicator":null)",
       [](const IntercomGuiAction& a) {
         // Numbers count as flags: 0 is false and 2 is true. Null also reads as a set false, while
         // a string such as "yes" leaves the flag unset.
         EXPECT_EQ(a.IgnoreConnection, false);
         EXPECT_EQ(a.SelfAutoMuteState, std::nullopt);
         EXPECT_EQ(a.PartnerAutoMuteState, true);
         EXPECT_EQ(a.DoShowCallStateIndicator, false);
       }},
      {R"("Slot":{"SlotType":"Invisible"},"Abonent":5)",
       [](const IntercomGuiAction& a) {
         // A failed ASSERT leaves just this lambda, which is enough to protect the dereference on
         // the next line.
         ASSERT_TRUE(a.Slot);
         EXPECT_EQ(a.Slot->Type, CorvaneCommon::SlotType::Invisible);
         EXPECT_EQ(a.Abonent, IntercomAbonentRef());
       }},
  };
  for (const auto& c : cases) {
    // The checks do not print their input, so the trace adds it to failure messages.
    SCOPED_TRACE(c.members);
    auto m = ReadMsg<JsonMsgIntercomGuiAction>(std::string(R"({"msg_id":1,)") + c.members + "}");
    c.check(*m);
  }

  // A key that must be a string and is not makes the read throw; the factory chain drops it.
  for (const char* text : {R"({"msg_id":1,"ConnectionId":5})", R"({"msg_id":1,"SelfState":1})"}) {
    // A new message for each text, as a read that throws may leave its target half filled.
    JsonMsgIntercomGuiAction m;
    EXPECT_THROW(m.Deserialize(Json(text)), JSON::Exception) << text;
  }
}

TEST(IntercomGuiActionMessages, ActionListsAndOffPartnerRequests) {
  // An object where the array belongs gives an empty list and the message is still accepted,
  // unlike PartnerInfos in JsonMsgAggrPartnerInfoList, where this is an error.
  auto none = ReadMsg<JsonMsgIntercomGuiActions>(R"({"msg_id":1,"Actions":{"ConnectionId":"a"}})");
  EXPECT_TRUE(none->Actions.empty());
  auto two = ReadMsg<JsonMsgIntercomGuiActions>(
      R"({"msg_id":1,"Actions":[{"ConnectionId":"a","AbonentInGain":0.5},{"ConnectionId":"b","Slot":{"SlotType":"Slot","Slots":[1]}}]})");
  ASSERT_EQ(two->Actions.size(), 2u);
  EXPECT_EQ(two->Actions[0].ConnectionId, L"a");
  EXPECT_EQ(two->Actions[0].AbonentInGain, 0.5f);
  EXPECT_EQ(two->Actions[1].ConnectionId, L"b");
  EXPECT_EQ(two->Actions[1].Slot->Slots, std::vector<uint32_t>{1});
  EXPECT_EQ(RoundTrip(*two)->Actions, two->Actions);

  JsonMsgOffPartnerRequest single;
  single.ConnectionId = L"c9";
  single.PartnerRef = {CorvaneCommon::AbonentType::Abonent, L"p"};
  single.SelfRef.Id = L"op";
  const JSON::Value singleJson = Serialized(single);
  // The single request carries its partner flat, next to SelfRef, rather than in a nested entry.
  EXPECT_EQ(singleJson[L"ConnectionId"].GetWString(), L"c9");
  EXPECT_EQ(singleJson[L"PartnerRef"][L"Id"].GetWString(), L"p");
  auto singleBack = RoundTrip(single);
  EXPECT_EQ(static_cast<const OffPartnerInfo&>(*singleBack), static_cast<const OffPartnerInfo&>(single));
  EXPECT_EQ(singleBack->SelfRef, single.SelfRef);

  JsonMsgOffPartnersRequest many(single.SelfRef);
  // The second entry has a default reference, to show that a sparsely filled entry survives the
  // trip in its place.
  many.PartnerInfos = {{L"c1", {CorvaneCommon::AbonentType::Abonent, L"x"}}, {L"c2", {}}};
  auto manyBack = RoundTrip(many);
  EXPECT_EQ(manyBack->PartnerInfos, many.PartnerInfos);
  EXPECT_EQ(manyBack->SelfRef.Id, L"op");
  // Entries that are not objects, or carry a non-string id, read as empty entries.
  auto odd = ReadMsg<JsonMsgOffPartnersRequest>(R"({"msg_id":1,"PartnerInfos":[7,{"ConnectionId":3}]})");
  // Parentheses make two default entries: one for the 7 and one for the object whose id is a
  // number. Neither is dropped.
  EXPECT_EQ(odd->PartnerInfos, (std::vector<OffPartnerInfo>(2)));
}

}  // namespace
}  // namespace Network::Corvane
