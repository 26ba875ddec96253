/*
 * Checks the JSON form of ConversationInfo by writing records and reading them back, and by
 * reading short hand-written texts. FullRecord() supplies a record with nearly every member away
 * from its default; the round trip test compares it as a whole, and the reader test uses it to see
 * which members survive an empty object. The remaining cases cover the older state form, the page
 * slot's failure result and the rules for participant lists, including the inputs that throw.
 */
#include "intercom/conversation_info.h"

#include <gtest/gtest.h>

#include "intercom/json_record_helpers.h"
#include "intercom_testing/record_test_util.h"
#include "json/value.h"

namespace CorvaneCommon {
namespace {

using IntercomTest::Json;
using IntercomTest::Read;
using IntercomTest::WriteAndRead;
using CS = IntercomConnectionState;

// Abilities and DoShowCallStateIndicator are left at their defaults because neither comes back as
// written; setting them here would break the plain equality check of the round trip. A new member
// of the record should get a non-default value here, or the round trip cannot notice its loss.
ConversationInfo FullRecord() {
  ConversationInfo c;
  c.PartnerInfo = {{AbonentType::Group, L"g1"},
                   L"Group 1",
                   AbonentCellType::Enforced,
                   IntercomPartnerCaps::WithControl,
                   DeviceType::Desktop,
                   SipStatus::Online,
                   SystemName::Linux};
  c.PartnerStatus = IntercomNetworkStatus::NetConnected;
  c.PartnerEnabled = true;
  // The gains here and below are exact binary fractions, so comparing them after the trip through
  // text needs no tolerance.
  c.InGain = 0.25f;
  c.OutGain = 2.5f;
  // 4000000000 lies above the signed 32-bit maximum of 2147483647, so the slot numbers must stay
  // unsigned both ways.
  c.PageSlot = PageSlotInfo{SlotType::Slot, {3, 4000000000u}};
  c.IncomingConnectionIndication = EIncomingConnectionIndication::FlashingIcon;
  c.SelfIntercomState.OperationMode = IntercomOperationMode::OffTapDialog;
  c.SelfIntercomState.ConnectState = CS::Dialog;
  c.SelfIntercomState.DialogMode = IntercomDialogMode::TappingDialog;
  c.PartnerIntercomState.OperationMode = IntercomOperationMode::Any;
  c.PartnerIntercomState.ConnectState = CS::Speak;
  c.SelfCallState = ConnectionCallState::MissedCall;
  c.SipNumbers = {{L"100", true}, {L"101", false}};
  c.ConnectionId = L"conn-1";
  c.SipAbonent = ConversationSipAbonent{L"dev", L"ab", L"Title", SipStatus::Conversation};
  // Differs from the default even though it is OffAir, since a new record holds no state at all.
  c.TelHybridState = TelHybridOnAirState::OffAir;
  c.PartnerAutoMuteState = true;
  c.GroupVisualRepresentation = GroupVisualRepresentationType::HasReplicationMaster;
  c.LastCalledNumber = CalledNumberInfo{L"200", L"sd", L"sa"};
  c.CanEnterExtensionNumber = true;
  c.DoShowLastActiveAbonentInGroup = true;
  c.IsDynamicConnection = true;
  c.DynamicConnectionCreatorId = L"creator";
  c.ConnectionAutoMuteEnabled = true;
  c.SelfAutoMuteState = true;
  c.IsSelfIgnoringConnection = true;
  c.IsPartnerIgnoringConnection = true;
  // These three indications default to true, so false is the value that shows they travel.
  c.MissedCallIndicationEnabled = false;
  c.IncomingCallIndicationEnabled = false;
  c.ActiveConnectionIndicationEnabled = false;
  c.PartnerSignalDependentStateIndication = true;
  GroupParticipantInfo p;
  p.Id = L"p1";
  p.DisplayName = L"P one";
  p.DevType = DeviceType::Vq534;
  p.Enabled = true;
  p.NetworkState = IntercomNetworkStatus::NetConnected;
  p.IcomState.OperationMode = IntercomOperationMode::ForcedListen;
  p.IcomState.ConnectState = CS::Listen;
  p.InGain = 1.5f;
  p.OutGain = 0.5f;
  p.HasSignal = true;
  // The map key equals p.Id, but both are written, the key beside "Info" and the Id inside it.
  c.GroupParticipantsInfos = std::map<std::wstring, GroupParticipantInfo>{{L"p1", p}};
  return c;
}

TEST(ConversationInfo, RoundTripExceptTheFieldsThatDoNotTravel) {
  const ConversationInfo full = FullRecord();
  ConversationInfo back = WriteAndRead(full);
  // The abilities are written as "SelfSpecialAbilities" and read from "SpecialAbilities".
  EXPECT_EQ(back, full);
  ConversationInfo withAbilities = full;
  // One ability is enough to make the set non-empty, and only a non-empty set is written.
  withAbilities.Abilities.First = {EConnectionSpecialAbility::HangUp};
  withAbilities.DoShowCallStateIndicator = false;
  JSON::Value written;
  withAbilities.ToJson(written);
  EXPECT_TRUE(written.FindItem(L"SelfSpecialAbilities"));
  // The member is false at this point, so the true in the output comes from the table's fixed
  // writer.
  EXPECT_TRUE(written[L"DoShowCallStateIndicator"].GetBool());
  back = WriteAndRead(withAbilities);
  // The abilities are lost on the way back because the key that was written is not the one that is
  // read.
  EXPECT_TRUE(back.Abilities.Empty());
  EXPECT_TRUE(back.DoShowCallStateIndicator);

  JSON::Value minimal;
  ConversationInfo().ToJson(minimal);
  // An empty number list still writes its key, in contrast to the optional items below, which
  // write nothing when unset.
  EXPECT_EQ(minimal[L"SipNumbers"].GetType(), JSON::ValueType::Array);
  EXPECT_EQ(minimal[L"SipNumbers"].ArraySize(), 0u);
  for (const wchar_t* key : {L"PageSlot", L"IncomingConnectionIndication", L"SipAbonent", L"TelHybridState",
                             L"LastCalledNumber", L"GroupParticipantsInfos", L"SelfSpecialAbilities"})
    EXPECT_FALSE(minimal.FindItem(key)) << key;
  // The older state names are written even for a default record, beside the state records.
  EXPECT_EQ(minimal[L"SelfState"].GetWString(), L"Off");
}

TEST(ConversationInfo, OnlyConnectionIdGivesDefaultsAndTheOlderStateForm) {
  const auto c = Read<ConversationInfo>(R"({"ConnectionId":"c9"})");
  ConversationInfo expected;
  expected.ConnectionId = L"c9";
  // With neither state record present both sides are built from the older form: the state names
  // default to Off, while mode and control mode take the fixed values of that form. These two
  // members are the only difference from a default record besides the ConnectionId.
  for (IntercomState* s : {&expected.SelfIntercomState, &expected.PartnerIntercomState}) {
    s->OperationMode = IntercomOperationMode::OffListenDialog;
    s->StateControlMode = IntercomStateControlMode::Cycle;
  }
  EXPECT_EQ(c, expected);
  EXPECT_TRUE(c.MissedCallIndicationEnabled && c.IncomingCallIndicationEnabled &&
              c.ActiveConnectionIndicationEnabled);

  // One new-form key alone is ignored: both sides come from the older names.
  const auto older = Read<ConversationInfo>(
      R"({"SelfIntercomState":{"OperationMode":"Any","ConnectState":"Tap"},"SelfState":"Dialog","PartnerState":"Tap"})");
  // The "Any" and "Tap" of the lone state record have no effect, as "PartnerIntercomState" is
  // missing.
  EXPECT_EQ(older.SelfIntercomState.OperationMode, IntercomOperationMode::OffListenDialog);
  EXPECT_EQ(older.SelfIntercomState.ConnectState, CS::Dialog);
  EXPECT_EQ(older.PartnerIntercomState.ConnectState, CS::Off);  // Tap is not allowed in the mode
}

TEST(ConversationInfo, ReaderRules) {
  struct Case {
    const char* text;
    bool result;
  };
  // Only a Slot type without "Slots" fails. The incomplete "SipAbonent" shows that a nested record
  // with missing keys does not fail the conversation.
  const Case results[] = {
      {R"({"PageSlot":{"SlotType":"Slot"}})", false},
      {R"({"PageSlot":{"SlotType":"Temporary"}})", true},
      {R"({"PageSlot":{"SlotType":"Slot","Slots":[1,2]}})", true},
      {R"({"SipAbonent":{"Title":"t"}})", true},
  };
  for (const auto& r : results) {
    ConversationInfo c;
    EXPECT_EQ(c.FromJson(Json(r.text)), r.result) << r.text;
  }
  const auto temporary = Read<ConversationInfo>(R"({"PageSlot":{"SlotType":"Temporary","Slots":[5]}})");
  ASSERT_TRUE(temporary.PageSlot);
  EXPECT_EQ(temporary.PageSlot->Type, SlotType::Temporary);
  // The 5 in the text is never looked at, because the type is not Slot.
  EXPECT_TRUE(temporary.PageSlot->Slots.empty());
  const auto slots = Read<ConversationInfo>(R"({"PageSlot":{"SlotType":"Slot","Slots":[1,"x",3]}})");
  // The list ends at the first element that is no number, so the 3 behind "x" is not taken either,
  // and the reading still succeeds.
  EXPECT_EQ(slots.PageSlot->Slots, (std::vector<uint32_t>{1}));
  // "Destination" is no slot-type name: Slot, which needs "Slots".
  EXPECT_FALSE(ConversationInfo().FromJson(Json(R"({"PageSlot":{"SlotType":"Destination"}})")));

  EXPECT_EQ(Read<ConversationInfo>(R"({"TelHybridState":"OnAir"})").TelHybridState,
            TelHybridOnAirState::OnAir);
  // Upper and lower case make no difference to this state's name.
  EXPECT_EQ(Read<ConversationInfo>(R"({"TelHybridState":"onair"})").TelHybridState,
            TelHybridOnAirState::OnAir);
  // A number is present but no text, which reads as OffAir; a missing key would leave the optional
  // unset.
  EXPECT_EQ(Read<ConversationInfo>(R"({"TelHybridState":0})").TelHybridState, TelHybridOnAirState::OffAir);
  // The key used for writing is ignored on reading; the next check gives the same value under the
  // key that is read.
  EXPECT_EQ(Read<ConversationInfo>(R"({"SelfSpecialAbilities":[["HangUp"]]})").Abilities, SpecialAbilities());
  EXPECT_EQ(Read<ConversationInfo>(R"({"SpecialAbilities":[["HangUp"]]})").Abilities.First,
            (std::set<EConnectionSpecialAbility>{EConnectionSpecialAbility::HangUp}));
  EXPECT_EQ(Read<ConversationInfo>(R"({"GroupVisualRepresentationType":"group"})").GroupVisualRepresentation,
            GroupVisualRepresentationType::None);

  // Present optional items replace, absent ones leave the field (PageSlot alone is reset).
  ConversationInfo kept = FullRecord();
  // Nothing is present, so each member shows its rule for a missing key: the slot is reset and the
  // five optional items checked below stay set.
  kept.FromJson(Json("{}"));
  EXPECT_FALSE(kept.PageSlot);
  EXPECT_TRUE(kept.SipAbonent && kept.TelHybridState && kept.LastCalledNumber &&
              kept.GroupParticipantsInfos && kept.IncomingConnectionIndication);
}

TEST(ConversationInfo, GroupParticipants) {
  const auto c = Read<ConversationInfo>(
      R"({"GroupParticipantsInfos":[{"Id":"a","Info":{"DisplayName":"first","IcomState":{}}},)"
      R"({"Id":"a","Info":{"DisplayName":"second","IcomState":{}}},{"Id":5,"Info":{}},{"Id":"b"},)"
      R"({"Id":"c","Info":{"IcomState":{"OperationMode":"Any","ConnectState":"Tap"},"DeviceType":"VQ537"}}]})");
  ASSERT_TRUE(c.GroupParticipantsInfos);
  // Of five elements two remain: the second "a" is a duplicate, the Id 5 is no text and "b" has no
  // "Info".
  ASSERT_EQ(c.GroupParticipantsInfos->size(), 2u);
  EXPECT_EQ(c.GroupParticipantsInfos->at(L"a").DisplayName, L"first");
  // Tap survives here because the mode is Any; in the older form's OffListenDialog it would become
  // Off.
  EXPECT_EQ(c.GroupParticipantsInfos->at(L"c").IcomState.ConnectState, CS::Tap);
  EXPECT_EQ(c.GroupParticipantsInfos->at(L"c").DevType, DeviceType::Vq537);

  // A participant without "IcomState", a list that is no array, or an element that is no object throws.
  for (const char* text : {R"({"GroupParticipantsInfos":[{"Id":"a","Info":{"DisplayName":"x"}}]})",
                           R"({"GroupParticipantsInfos":{}})", R"({"GroupParticipantsInfos":[1]})"}) {
    ConversationInfo r;
    // These inputs throw instead of returning false, so a direct caller of FromJson has to be
    // ready for both.
    EXPECT_THROW(r.FromJson(Json(text)), JSON::Exception) << text;
  }
  // Read as one element of a conversation list, the throw ends the list.
  std::vector<ConversationInfo> list;
  // The second element throws for want of "IcomState". The list reader turns that into a false
  // result, and the third element is not reached although it is valid.
  EXPECT_FALSE(
      Json(R"([{"ConnectionId":"1"},{"GroupParticipantsInfos":[{"Id":"a","Info":{}}]},{"ConnectionId":"3"}])")
          .GetArray<ConversationInfo>(list, &ReadArrayElement<ConversationInfo>));
  // The element read before the failure stays in the list.
  EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace CorvaneCommon
