/*
 * Checks how the connection, commutator and partner-list messages turn into JSON and back. Tests
 * either fill a message, pass it through RoundTrip and compare members, or feed hand-written JSON
 * to ReadInto and ReadMsg to pin what missing, mistyped or out-of-range members become. ReadInto
 * works on an object the test supplies, so several tests load it with stale values first and
 * expect them to be gone afterwards. OwnKeys and Serialized show which members get written, since
 * an unset optional leaves no key.
 */
#include "intercom/messages/intercom_connection_messages.h"

#include <gtest/gtest.h>

#include "intercom_testing/message_test_util.h"

namespace Network::Corvane {
namespace {

using CorvaneCommon::AbonentPair;
using CorvaneCommon::AbonentType;
using CorvaneCommon::IntercomAbonentRef;
using CorvaneCommon::IntercomConnectionState;
using CorvaneCommon::IntercomConnectionType;
using namespace IntercomTest;
using Keys = std::set<std::wstring>;

// IntercomAbonentRef is initialised type first, so the braces swap the argument order. The default
// type lets a test pass just an id.
IntercomAbonentRef Ref(const wchar_t* id, AbonentType type = AbonentType::Abonent) { return {type, id}; }

TEST(IntercomConnectionMessages, CreateConnectionWritesAndReads) {
  JsonMsgCreateIntercomConnection msg;
  msg.msg_id = 7;
  // Comparing the whole string also pins the key order, with capitals ahead of lower case, and
  // proves that the unset SelfSlot leaves no key behind.
  EXPECT_EQ(IntercomTest::Serialized(msg).ToString(),
            LR"({"ConnectionType":"PartnerConnection","Partner":{"Id":"","Type":"Abonent"},)"
            LR"("Self":{"Id":"","Type":"Abonent"},"msg":"create-icom-connection","msg_id":7})");

  msg.Self = Ref(L"a");
  msg.Partner = Ref(L"g", AbonentType::Group);
  msg.ConnectionType = IntercomConnectionType::GroupConnection;
  msg.SelfSlot = 3;
  EXPECT_EQ(IntercomTest::Serialized(msg)[L"SelfSlot"].GetUInt32(), 3u);
  auto back = RoundTrip(msg);
  EXPECT_EQ(back->Self, msg.Self);
  EXPECT_EQ(back->Partner, msg.Partner);
  EXPECT_EQ(back->ConnectionType, IntercomConnectionType::GroupConnection);
  EXPECT_EQ(back->SelfSlot, 3u);
}

TEST(IntercomConnectionMessages, CreateConnectionReadingRules) {
  struct Case {
    // Appended straight after the msg_id member, hence the leading comma in the non-empty bodies.
    const char* body;
    IntercomConnectionType type;
    std::optional<uint32_t> slot;
  };
  // Bad members fall back to defaults instead of failing the read. The slot has to fit an unsigned
  // 32-bit number: 4294967295 is kept, while -1, 4294967296 and the string "3" leave it unset.
  // Type names are case-sensitive, so "groupconnection" ends as PartnerConnection, as does the
  // number 1.
  const Case cases[] = {
      {"", IntercomConnectionType::PartnerConnection, std::nullopt},
      {R"(,"ConnectionType":"GroupConnection","SelfSlot":4294967295)",
       IntercomConnectionType::GroupConnection, 4294967295u},
      {R"(,"ConnectionType":"groupconnection","SelfSlot":-1)", IntercomConnectionType::PartnerConnection,
       std::nullopt},
      {R"(,"ConnectionType":1,"SelfSlot":4294967296)", IntercomConnectionType::PartnerConnection,
       std::nullopt},
      {R"(,"SelfSlot":"3")", IntercomConnectionType::PartnerConnection, std::nullopt},
  };
  for (const auto& c : cases) {
    JsonMsgCreateIntercomConnection held;
    // Stale values that differ from the defaults: if reading skipped an absent key, "old", 9 or
    // GroupConnection would survive and the checks below would fail.
    held.Self = Ref(L"old");
    held.SelfSlot = 9;
    held.ConnectionType = IntercomConnectionType::GroupConnection;
    auto& m = ReadInto(held, std::string(R"({"msg_id":1)") + c.body + "}");
    EXPECT_EQ(m.ConnectionType, c.type) << c.body;
    EXPECT_EQ(m.SelfSlot, c.slot) << c.body;
    EXPECT_EQ(m.Self, IntercomAbonentRef()) << c.body;
  }
}

TEST(IntercomConnectionMessages, RemoveConnection) {
  JsonMsgRemoveIntercomConnection msg;
  EXPECT_EQ(OwnKeys(msg), (Keys{L"ConnectionId", L"RequesterId"}));
  msg.ConnectionId = L"c-1";
  // A non-ASCII letter, so the round trip also covers character encoding.
  msg.RequesterId = L"\u0436";
  auto back = RoundTrip(msg);
  EXPECT_EQ(back->ConnectionId, L"c-1");
  EXPECT_EQ(back->RequesterId, L"\u0436");
  // Reads over the filled message. The mistyped ConnectionId and the missing RequesterId both
  // become empty strings, without an error.
  auto& m = ReadInto(*back, R"({"msg_id":1,"ConnectionId":5})");
  EXPECT_EQ(m.ConnectionId, L"");
  EXPECT_EQ(m.RequesterId, L"");
}

TEST(IntercomConnectionMessages, CommutatorActionNewAndEmpty) {
  JsonMsgCommutatorAction msg;
  EXPECT_TRUE(OwnKeys(msg).empty());

  // Set two of the optionals so that the read below has something to clear; a missing key must
  // reset the optional, not keep it.
  msg.AbonentsRowStates.emplace();
  msg.ConnectedAbonents.emplace();
  auto& m = ReadInto(msg, R"({"msg_id":1})");
  EXPECT_FALSE(m.AbonentsRowStates);
  EXPECT_FALSE(m.AbonentSlotStates);
  EXPECT_FALSE(m.ConnectedAbonents);
  EXPECT_FALSE(m.DisconnectedAbonents);
  EXPECT_FALSE(m.BlockedAbonents);
  EXPECT_FALSE(m.TappedAbonentInfo);

  // An empty list or object still counts as present: the row states become an empty vector and the
  // connected pair a default one. The tapped entry has a Ref but no State, and such a half-filled
  // entry leaves its optional unset.
  ReadInto(
      m,
      R"({"msg_id":1,"AbonentsRowStates":[],"ConnectedAbonents":{},"TappedAbonentInfo":{"Ref":{"Id":"x"}}})");
  ASSERT_TRUE(m.AbonentsRowStates);
  EXPECT_TRUE(m.AbonentsRowStates->empty());
  ASSERT_TRUE(m.ConnectedAbonents);
  EXPECT_EQ(*m.ConnectedAbonents, AbonentPair());
  EXPECT_FALSE(m.TappedAbonentInfo);
}

TEST(IntercomConnectionMessages, CommutatorActionRoundTripWithEveryField) {
  JsonMsgCommutatorAction msg;
  msg.AbonentsRowStates.emplace(1);
  (*msg.AbonentsRowStates)[0].SelectedPageNumber = 2;
  msg.AbonentSlotStates.emplace(2);
  (*msg.AbonentSlotStates)[1].AbonentId = L"s";
  (*msg.AbonentSlotStates)[1].NewSlot = 4;
  msg.ConnectedAbonents = AbonentPair{Ref(L"a"), Ref(L"b", AbonentType::Group)};
  msg.DisconnectedAbonents = std::vector<AbonentPair>{{Ref(L"c"), Ref(L"d")}, {Ref(L"e"), Ref(L"f")}};
  // Set but empty, which differs from unset: the key is still written, and it must come back as an
  // empty list, not as a missing one.
  msg.BlockedAbonents = std::vector<AbonentPair>{};
  // 0.5 is exact in binary, so the equality check after the round trip needs no tolerance.
  msg.TappedAbonentInfo =
      JsonMsgCommutatorAction::TappedAbonent{Ref(L"t"), {IntercomConnectionState::Listen, 0.5f}};
  EXPECT_EQ(OwnKeys(msg), (Keys{L"AbonentsRowStates", L"AbonentSlotStates", L"ConnectedAbonents",
                                L"DisconnectedAbonents", L"BlockedAbonents", L"TappedAbonentInfo"}));
  EXPECT_EQ(IntercomTest::Serialized(msg)[L"TappedAbonentInfo"][L"State"][L"IcomState"].GetWString(),
            L"Listen");

  auto back = RoundTrip(msg);
  EXPECT_EQ(back->AbonentsRowStates, msg.AbonentsRowStates);
  EXPECT_EQ(back->AbonentSlotStates, msg.AbonentSlotStates);
  EXPECT_EQ(back->ConnectedAbonents, msg.ConnectedAbonents);
  EXPECT_EQ(back->DisconnectedAbonents, msg.DisconnectedAbonents);
  // Assert presence first, because the next line dereferences the optional.
  ASSERT_TRUE(back->BlockedAbonents);
  EXPECT_TRUE(back->BlockedAbonents->empty());
  EXPECT_EQ(back->TappedAbonentInfo, msg.TappedAbonentInfo);
}

TEST(IntercomConnectionMessages, CommutatorPairListStopsAtAnIncompletePair) {
  // The second pair lacks its Destination, which ends the list there: the first pair is kept and
  // the complete third one is dropped too, giving size 1. A value that is no list at all, here 7,
  // yields a list that is present but empty.
  auto m = *ReadMsg<JsonMsgCommutatorAction>(
      R"({"msg_id":1,"BlockedAbonents":[{"Source":{"Id":"a"},"Destination":{"Id":"b"}},)"
      R"({"Source":{"Id":"c"}},{"Source":{"Id":"d"},"Destination":{"Id":"e"}}],"DisconnectedAbonents":7})");
  ASSERT_TRUE(m.BlockedAbonents);
  ASSERT_EQ(m.BlockedAbonents->size(), 1u);
  EXPECT_EQ((*m.BlockedAbonents)[0].Destination.Id, L"b");
  ASSERT_TRUE(m.DisconnectedAbonents);
  EXPECT_TRUE(m.DisconnectedAbonents->empty());
}

TEST(IntercomConnectionMessages, AggrPartnerListsRoundTrip) {
  JsonMsgAggrPartnerInfoList list;
  // With no entries PartnerInfos is still written, as [], whereas the request further down leaves
  // its key out when it has nothing to ask for.
  EXPECT_EQ(IntercomTest::Serialized(list)[L"PartnerInfos"].ToString(), L"[]");
  list.PartnerInfos.resize(2);
  list.PartnerInfos[0].Self = Ref(L"p0");
  list.PartnerInfos[1].PartnerAggrState = IntercomConnectionState::Dialog;
  list.PartnerInfos[1].PartnerAggrNetStatus = CorvaneCommon::IntercomNetworkStatus::NetConnected;
  EXPECT_EQ(RoundTrip(list)->PartnerInfos, list.PartnerInfos);

  JsonMsgReqAggrPartnerInfoList req;
  EXPECT_TRUE(OwnKeys(req).empty());
  req.QueriedAbonents = {Ref(L"q1"), Ref(L"q2", AbonentType::Group)};
  EXPECT_EQ(RoundTrip(req)->QueriedAbonents, req.QueriedAbonents);
}

TEST(IntercomConnectionMessages, ReadingErrors) {
  // One table serves both list messages; the request flag picks which class reads the text.
  struct Case {
    const char* text;
    bool request;
    const wchar_t* error;  // null: success
    size_t entries;
  };
  // A missing list is a valid empty one, but a list key holding a string, number or object is an
  // error, with a different text for the two classes. Empty objects inside a list count as
  // entries, so [{},{"Self":...}] gives 2.
  const Case cases[] = {
      {R"({"msg_id":1})", false, nullptr, 0},
      {R"({"msg_id":1,"PartnerInfos":[{},{"Self":{"Id":"x"}}]})", false, nullptr, 2},
      {R"({"msg_id":1,"PartnerInfos":"x"})", false, L"wrong 'aggr-partner-info-list' message!", 0},
      {R"({"msg_id":1,"PartnerInfos":{}})", false, L"wrong 'aggr-partner-info-list' message!", 0},
      {R"({"msg_id":1})", true, nullptr, 0},
      {R"({"msg_id":1,"QueriedAbonents":[{"Id":"a"},{}]})", true, nullptr, 2},
      {R"({"msg_id":1,"QueriedAbonents":{}})", true, L"JsonMsgReqAggrPartnerInfoList::Deserialize() error",
       0},
      {R"({"msg_id":1,"QueriedAbonents":3})", true, L"JsonMsgReqAggrPartnerInfoList::Deserialize() error", 0},
  };
  for (const auto& c : cases) {
    std::wstring error;
    size_t entries = 0;
    if (c.request) {
      JsonMsgReqAggrPartnerInfoList held;
      // Five leftover entries show that the old list is dropped in both outcomes, success and
      // error alike.
      held.QueriedAbonents.resize(5);
      entries = ReadInto(held, c.text, &error).QueriedAbonents.size();
    } else {
      JsonMsgAggrPartnerInfoList held;
      held.PartnerInfos.resize(5);
      entries = ReadInto(held, c.text, &error).PartnerInfos.size();
    }
    // The null marker is swapped for an empty string, since comparing a wstring with a null
    // pointer is undefined.
    EXPECT_EQ(error, c.error ? c.error : L"") << c.text;
    EXPECT_EQ(entries, c.entries) << c.text;
  }
}

TEST(IntercomConnectionMessages, EnvelopeOnlyReadsAsNew) {
  // The type list is kept by hand: a further message class is covered here once it is added.
  IntercomTest::ExpectEnvelopeOnlyReadsAsNew<JsonMsgCreateIntercomConnection, JsonMsgRemoveIntercomConnection,
                                             JsonMsgCommutatorAction, JsonMsgAggrPartnerInfoList,
                                             JsonMsgReqAggrPartnerInfoList>();
}

}  // namespace
}  // namespace Network::Corvane
