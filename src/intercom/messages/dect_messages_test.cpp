/*
 * Checks the keys, defaults and reading rules of the DECT messages, mostly by writing a message
 * and reading it back, or by reading a short JSON text into a message that already holds other
 * values. The second way shows whether a missing or unfit item keeps, empties or resets a field,
 * which differs from field to field.
 */
#include "intercom/messages/dect_messages.h"

#include <gtest/gtest.h>

#include "intercom_testing/message_test_util.h"
#include "json/value.h"

namespace Network::Corvane {
namespace {

using CorvaneCommon::DectCtrlType;
using CorvaneCommon::DectPartnerInfo;
using CorvaneCommon::DectRegistrationMode;
using CorvaneCommon::DectRoamingParam;
using CorvaneCommon::IntercomConnectionState;
using CorvaneCommon::IntercomNetworkStatus;
using namespace IntercomTest;
using Keys = std::set<std::wstring>;

// Keys are compared as sets, so their order plays no part. The mode text is checked as well,
// because a new message must say "Direct" outright: leaving the key out would be read as Roaming.
TEST(DectMessages, WrittenKeysOfNewMessages) {
  EXPECT_EQ(Serialized(JsonMsgDectUnitPresence())[L"dect-unit-presences"].ToString(), L"[]");
  EXPECT_EQ(OwnKeys(JsonMsgDectRegistrationMode()), (Keys{L"dect-registration-mode", L"dect-number"}));
  EXPECT_EQ(Serialized(JsonMsgDectRegistrationMode())[L"dect-registration-mode"].GetWString(), L"Direct");
  EXPECT_EQ(OwnKeys(JsonMsgDectUnitButtonEvent()), (Keys{L"dect-unit-id", L"action", L"button-number"}));
  EXPECT_EQ(OwnKeys(JsonMsgDectPartnerInfoList()), (Keys{L"DectUnitId", L"PartnerInfos"}));
  EXPECT_EQ(OwnKeys(JsonMsgDectAbonentOwnName()), (Keys{L"DectUnitId", L"DectAbonentName"}));
  EXPECT_EQ(OwnKeys(JsonMsgDectAbonentRoamingParam()), (Keys{L"DectUnitId", L"DectRoamingParam"}));
  EXPECT_EQ(Serialized(JsonMsgDectUnregistration())[L"Infos"].ToString(), L"[]");
}

TEST(DectMessages, RoamingParamDefaults) {
  JsonMsgDectAbonentRoamingParam msg;
  EXPECT_EQ(
      Serialized(msg)[L"DectRoamingParam"].ToString(),
      L"{\"AcrcThrForReconnect\":10,\"AcrcThrForSearch\":2,\"CtrlOfThreshold\":0,\"CtrlOptions\":1,"
      L"\"RssiForConnect\":95,\"RssiForTimeSlot\":35,\"RssiMinForSearch\":70,\"RssiThrTxPowerOn\":96,"
      L"\"RssiValDiffForConnect\":5,\"ThrNonSyncForReconnect\":10,\"ThrNonSyncForSearch\":2,"
      L"\"ThrUnackForReconnect\":10,\"ThrUnackForSearch\":10,\"TimeoutAfterFailure\":5,"
      L"\"TimeoutAfterSuccess\":5,\"XcrcThrForReconnect\":10,\"XcrcThrForSearch\":2,\"ZThrForSearch\":2}");

  // Without the key the record keeps its values; a present record reads its missing keys as 0.
  msg.DectUnitId = L"u";
  // 7 is neither the default 1 nor the 0 of a missing key, so the checks below can tell a kept
  // record from one that was reset or read as empty.
  msg.DectRoamingParam.CtrlOptions = 7;
  JsonMsgDectAbonentRoamingParam kept = msg;
  ReadInto(kept, R"({"msg_id":1})");
  EXPECT_EQ(kept.DectRoamingParam, msg.DectRoamingParam);
  EXPECT_EQ(kept.DectRoamingParam.CtrlOptions, 7);
  EXPECT_EQ(kept.DectUnitId, L"");
  JsonMsgDectAbonentRoamingParam partial = msg;
  // "CtrlOptions":"x" is present but no number, and is expected to end as 0 just like the keys
  // left out.
  ReadInto(partial, R"({"msg_id":1,"DectRoamingParam":{"RssiForConnect":90,"CtrlOptions":"x"}})");
  DectRoamingParam expected;
  // A new record starts with defaults that are mostly not 0, so every field but RssiForConnect has
  // to be zeroed by hand. A field added to the record belongs in this list too.
  for (int32_t* field :
       {&expected.RssiThrTxPowerOn, &expected.RssiForTimeSlot, &expected.RssiMinForSearch,
        &expected.ThrNonSyncForSearch, &expected.AcrcThrForSearch, &expected.XcrcThrForSearch,
        &expected.ZThrForSearch, &expected.ThrNonSyncForReconnect, &expected.AcrcThrForReconnect,
        &expected.XcrcThrForReconnect, &expected.RssiValDiffForConnect, &expected.CtrlOptions,
        &expected.CtrlOfThreshold, &expected.TimeoutAfterSuccess, &expected.TimeoutAfterFailure,
        &expected.ThrUnackForSearch, &expected.ThrUnackForReconnect})
    *field = 0;
  expected.RssiForConnect = 90;
  EXPECT_EQ(partial.DectRoamingParam, expected);

  // Only two values differ from the defaults. The others must come back as defaults and not as 0,
  // which shows that writing includes every field.
  DectRoamingParam changed;
  changed.RssiThrTxPowerOn = 80;
  changed.ThrUnackForReconnect = 3;
  msg.DectRoamingParam = changed;
  EXPECT_EQ(RoundTrip(msg)->DectRoamingParam, changed);
}

TEST(DectMessages, RegistrationModeAndButtonEvent) {
  JsonMsgDectRegistrationMode mode;
  // Unknown has a text of its own that reads back as Unknown; only a text that matches no mode
  // falls back to Roaming.
  mode.Mode = DectRegistrationMode::Unknown;
  mode.Number = 12;
  auto modeBack = RoundTrip(mode);
  EXPECT_EQ(modeBack->Mode, DectRegistrationMode::Unknown);
  EXPECT_EQ(modeBack->Number, 12);
  struct Case {
    const char* body;
    DectRegistrationMode mode;
    int32_t number;
  };
  // The mode text is matched with its case, so "direct" gives Roaming. For the number, -4 fits a
  // signed 32-bit field, but 4294967295 exceeds its maximum of 2147483647 and reads as 0.
  const Case cases[] = {
      {"", DectRegistrationMode::Roaming, 0},
      {R"(,"dect-registration-mode":"direct","dect-number":-4)", DectRegistrationMode::Roaming, -4},
      {R"(,"dect-registration-mode":"Direct","dect-number":4294967295)", DectRegistrationMode::Direct, 0},
  };
  for (const auto& c : cases) {
    // Each case starts from a copy holding Unknown and 12, so a field that the read left alone
    // would be noticed.
    JsonMsgDectRegistrationMode m = mode;
    ReadInto(m, std::string(R"({"msg_id":1)") + c.body + "}");
    EXPECT_EQ(m.Mode, c.mode) << c.body;
    EXPECT_EQ(m.Number, c.number) << c.body;
  }

  JsonMsgDectUnitButtonEvent button;
  button.UnitId = L"unit-7";
  // Above the signed 32-bit maximum, so the value survives only if it is handled as unsigned both
  // ways.
  button.Action = 4000000000u;
  button.ButtonNumber = 3;
  auto buttonBack = RoundTrip(button);
  EXPECT_EQ(buttonBack->UnitId, L"unit-7");
  EXPECT_EQ(buttonBack->Action, 4000000000u);
  EXPECT_EQ(buttonBack->ButtonNumber, 3);
  button.ButtonNumber = -1;  // goes out unsigned, so it cannot come back
  // Read into the message that still holds button 3: the 0 expected next shows that a number that
  // doesn't fit replaces the old value and doesn't fail the read.
  ASSERT_TRUE(buttonBack->Deserialize(Serialized(button)).IsOk());
  EXPECT_EQ(buttonBack->ButtonNumber, 0);
  // The same -1 suits the signed button number but not the unsigned action, which reads as 0.
  auto read = ReadMsg<JsonMsgDectUnitButtonEvent>(R"({"msg_id":1,"action":-1,"button-number":-1})");
  EXPECT_EQ(read->Action, 0u);
  EXPECT_EQ(read->ButtonNumber, -1);
}

TEST(DectMessages, UnitPresenceList) {
  JsonMsgDectUnitPresence msg;
  // 4294967295 is the largest unsigned 32-bit value and must pass unchanged.
  msg.Units = {{DectCtrlType::VQ536N2, L"u1", 4294967295u}, {DectCtrlType::VQ536N, L"u2", 2}};
  EXPECT_EQ(RoundTrip(msg)->Units, msg.Units);

  // The copy holds two units, so an empty result proves that the old list was dropped, first for a
  // missing key and then for an object in place of the array.
  JsonMsgDectUnitPresence held = msg;
  EXPECT_TRUE(ReadInto(held, R"({"msg_id":1})").Units.empty());
  held = msg;
  EXPECT_TRUE(ReadInto(held, R"({"msg_id":1,"dect-unit-presences":{}})").Units.empty());
  // The first element has an unknown type and a negative channel, the second is empty. Both must
  // read as new records and keep their places, so that the good one is still the third.
  auto read = ReadMsg<JsonMsgDectUnitPresence>(
      R"({"msg_id":1,"dect-unit-presences":[{"dect-unit-type":"VQ999","channel-num":-1},{},)"
      R"({"dect-unit-type":"VQ536N","dect-unit-id":"z","channel-num":6}]})");
  ASSERT_EQ(read->Units.size(), 3u);
  EXPECT_EQ(read->Units[0], DectUnitPresenceInfo());
  EXPECT_EQ(read->Units[1], DectUnitPresenceInfo());
  EXPECT_EQ(read->Units[2], (DectUnitPresenceInfo{DectCtrlType::VQ536N, L"z", 6}));
}

TEST(DectMessages, PartnerInfoListAndUnregistration) {
  JsonMsgDectPartnerInfoList list;
  list.DectUnitId = L"unit";
  list.PartnerInfos.resize(2);
  // The two elements set different members, so a mix-up of elements or of the two state records
  // would show in the comparison.
  list.PartnerInfos[0].PartnerInfo.Ref.Id = L"p";
  list.PartnerInfos[0].PartnerInfo.Name = L"Partner";
  list.PartnerInfos[0].NetworkState = IntercomNetworkStatus::NetConnected;
  list.PartnerInfos[1].SelfIntercomState.TapMode = CorvaneCommon::IntercomTapMode::TapOut;
  auto back = RoundTrip(list);
  EXPECT_EQ(back->DectUnitId, L"unit");
  EXPECT_EQ(back->PartnerInfos, list.PartnerInfos);

  // An element without a usable "Ref" keeps the abonent's initial values and is still appended.
  auto read = ReadMsg<JsonMsgDectPartnerInfoList>(
      R"({"msg_id":1,"PartnerInfos":[{"PartnerInfo":{"Name":"n"}},{"NetworkState":"NetConnected"}]})");
  ASSERT_EQ(read->PartnerInfos.size(), 2u);
  // The name "n" was given, yet the element equals a new one: without a "Ref" the name is not
  // taken either.
  EXPECT_EQ(read->PartnerInfos[0], DectPartnerInfo());
  EXPECT_EQ(read->PartnerInfos[1].NetworkState, IntercomNetworkStatus::NetConnected);

  JsonMsgDectUnregistration unreg;
  unreg.Infos = {{L"a", 1}, {L"b", 4294967295u}};
  EXPECT_EQ(RoundTrip(unreg)->Infos, unreg.Infos);
  auto infos =
      ReadMsg<JsonMsgDectUnregistration>(R"({"msg_id":1,"Infos":[{"UnitId":5,"ChannelNum":-1}]})")->Infos;
  ASSERT_EQ(infos.size(), 1u);
  // 5 is no text and -1 is no unsigned number, so both members fall back to those of a new record.
  EXPECT_EQ(infos[0], CorvaneCommon::DectUnregistrationInfo());

  JsonMsgDectAbonentOwnName name;
  name.DectUnitId = L"u";
  name.DectAbonentName = L"Name";
  auto nameBack = RoundTrip(name);
  EXPECT_EQ(nameBack->DectAbonentName, L"Name");
  // The message still holds "Name" from the round trip; the number 1 in its place must empty it
  // and not leave the old name.
  EXPECT_EQ(ReadInto(*nameBack, R"({"msg_id":1,"DectAbonentName":1})").DectAbonentName, L"");
}

TEST(DectMessages, PartnerInfoKeepsItsNetworkStateWhenTheKeyIsMissing) {
  DectPartnerInfo info;
  // Both members are set before the read, since a new record could not show that one value is kept
  // while the other is put back to its defaults.
  info.NetworkState = IntercomNetworkStatus::NetConnected;
  info.SelfIntercomState.ConnectState = IntercomConnectionState::Listen;
  ASSERT_TRUE(info.FromJson(Json("{}")));
  EXPECT_EQ(info.NetworkState, IntercomNetworkStatus::NetConnected);
  // A missing state record is read from an empty object: the record's own defaults.
  EXPECT_EQ(info.SelfIntercomState, CorvaneCommon::IntercomState());
}

// The roaming message can stand in this list because its record is kept when the key is missing.
// Were it read from an empty object, its numbers would become 0 and differ from those of a new
// message.
TEST(DectMessages, EnvelopeOnlyReadsAsNew) {
  // The registration-mode message does not: its missing mode reads as Roaming
  // (RegistrationModeAndButtonEvent).
  IntercomTest::ExpectEnvelopeOnlyReadsAsNew<JsonMsgDectUnitPresence, JsonMsgDectUnitButtonEvent,
                                             JsonMsgDectPartnerInfoList, JsonMsgDectAbonentOwnName,
                                             JsonMsgDectAbonentRoamingParam, JsonMsgDectUnregistration>();
}

}  // namespace
}  // namespace Network::Corvane
