/*
 * Drives a ConnectionsController through whole lists and updates, then checks what it answers by
 * slot and by connection id. Small builders make the records and messages in memory, and one test
 * parses them from JSON instead. Only resetConnections and updateConnections change the held table
 * here; the gain, key, move and resize calls return changed copies, which several tests confirm by
 * reading the table again afterwards. Slot answers come back ordered by id, so most expectations
 * compare id lists position by position.
 */
#include "desktop/connections_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "intercom/intercom_state.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace {

using namespace CrvDesktop;
using CorvaneCommon::ConversationInfo;
using CorvaneCommon::IntercomAbonentRef;
using CorvaneCommon::IntercomConnectionState;
using CorvaneCommon::IntercomOperationMode;
using CorvaneCommon::IntercomStateControlMode;
using CorvaneCommon::PageSlotInfo;
using CorvaneCommon::SlotType;
using Network::Corvane::JsonMsgConversationsList;
using Network::Corvane::JsonMsgConversationsListUpdate;
using List = ConnectionsController::ConversationList;

PageSlotInfo Placement(SlotType type, std::vector<uint32_t> slots) {
  return PageSlotInfo{type, std::move(slots)};
}

// Defaults give an unplaced record with unit input gain, so a test spells out only what it is
// about.
ConversationInfo Conv(const wchar_t* id, std::optional<PageSlotInfo> slot = std::nullopt,
                      float inGain = 1.0f) {
  ConversationInfo c;
  c.ConnectionId = id;
  c.PageSlot = std::move(slot);
  c.InGain = inGain;
  // A classic state in which both keys are accepted from Off.
  c.SelfIntercomState.OperationMode = IntercomOperationMode::OffListenDialog;
  c.SelfIntercomState.StateControlMode = IntercomStateControlMode::Classic;
  return c;
}

JsonMsgConversationsList ListMsg(std::vector<ConversationInfo> records) {
  JsonMsgConversationsList msg;
  msg.Conversations = std::make_shared<List>(std::move(records));
  return msg;
}

// Both lists are set even when empty, so an update made here carries "nothing changed" or "nothing
// deleted" as an empty list and not as an absent one.
JsonMsgConversationsListUpdate UpdateMsg(std::vector<ConversationInfo> records,
                                         std::vector<std::wstring> deleted = {}) {
  JsonMsgConversationsListUpdate msg;
  msg.Conversations = std::make_shared<List>(std::move(records));
  msg.DeletedConversations = std::make_shared<std::vector<IntercomAbonentRef>>();
  // Only the id of the reference is filled in; the other member stays value-initialised, so a
  // deletion has to be matched by id alone.
  for (auto& id : deleted) msg.DeletedConversations->push_back(IntercomAbonentRef{{}, id});
  return msg;
}

// Keeps the order of the list, so comparing the result with an IdList checks the order as well as
// the members.
std::vector<std::wstring> Ids(const List& list) {
  std::vector<std::wstring> ids;
  for (const auto& c : list) ids.push_back(c.ConnectionId);
  return ids;
}

using IdList = std::vector<std::wstring>;

TEST(ConnectionsControllerTest, ResetIndexesSlotsAndAMessageWithoutListEmptiesTheTable) {
  ConnectionsController cc;
  cc.resetConnections(ListMsg({Conv(L"c", Placement(SlotType::Slot, {4, 7}), 0.25f), Conv(L"d"),
                               Conv(L"b", Placement(SlotType::Slot, {7})),
                               // Same id again: the first record stays, its slots are indexed as well.
                               Conv(L"c", Placement(SlotType::Slot, {2}), 0.75f)}));
  // Slot 7 was given to "c" first and "b" second; the answer lists "b" first because it follows
  // the ids and not the order of arrival.
  const List inSeven = cc.getSlotConnections(7);
  EXPECT_EQ(Ids(inSeven), (IdList{L"b", L"c"}));
  // The duplicate "c" carried 0.75, so 0.25 shows that its record was not taken, although slot 2
  // below comes from that same duplicate.
  EXPECT_EQ(inSeven[1].InGain, 0.25f);
  EXPECT_EQ(Ids(cc.getSlotConnections(4)), IdList{L"c"});
  EXPECT_EQ(Ids(cc.getSlotConnections(2)), IdList{L"c"});
  // A record without a placement is held but sits in no slot.
  EXPECT_EQ(cc.getConnectionSelfState(L"d"), IntercomConnectionState::Off);
  // Gaps between and below the used slots 2, 4 and 7 answer with an empty list and not with a
  // failure.
  for (uint32_t slot : {0u, 1u, 3u, 5u}) EXPECT_TRUE(cc.getSlotConnections(slot).empty()) << slot;
  EXPECT_FALSE(cc.getConnectionSelfState(L"x"));

  // A reset replaces everything that was held.
  cc.resetConnections(ListMsg({Conv(L"e", Placement(SlotType::Slot, {4}))}));
  EXPECT_EQ(Ids(cc.getSlotConnections(4)), IdList{L"e"});
  EXPECT_TRUE(cc.getSlotConnections(7).empty());
  EXPECT_FALSE(cc.getConnectionSelfState(L"c"));

  // No list was ever put into this message, unlike one from ListMsg, whose list exists even when
  // it is empty. It still counts as a reset, so "e" has to go.
  cc.resetConnections(JsonMsgConversationsList());
  EXPECT_FALSE(cc.getConnectionSelfState(L"e"));
  EXPECT_TRUE(cc.getSlotConnections(4).empty());
}

// The received wire form: only the list-carrying placement brings its slot numbers.
TEST(ConnectionsControllerTest, ReadMessagesDriveTheTable) {
  // ASSERT_TRUE returns from the enclosing function, which must be void. Inside this lambda it
  // leaves only the lambda, so a failed read is reported and the test itself goes on.
  auto read = [](JSON::Value text, Network::JsonMsg& msg) { ASSERT_TRUE(msg.Deserialize(text).IsOk()); };
  JSON::Value listText, updateText;
  ASSERT_TRUE(
      JSON::ParseUtf8Text(R"({"msg":"conversations-list","msg_id":1,"Abonent":{"Type":"Abonent","Id":"me"},
      "Conversations":[
        {"ConnectionId":"c","PageSlot":{"SlotType":"Slot","Slots":[4,7]},
         "SelfIntercomState":{"ConnectState":"Listen","OperationMode":"OffListenDialog"},"PartnerIntercomState":{}},
        {"ConnectionId":"t","PageSlot":{"SlotType":"Temporary","Slots":[5]}}]})",
                          listText));
  ASSERT_TRUE(JSON::ParseUtf8Text(R"({"msg":"conversations-list-update","msg_id":2,
      "Conversations":[{"ConnectionId":"n","PageSlot":{"SlotType":"Slot","Slots":[1]}}],
      "DeletedConversations":[{"Type":"Abonent","Id":"c"}]})",
                                  updateText));
  JsonMsgConversationsList list;
  JsonMsgConversationsListUpdate update;
  read(listText, list);
  read(updateText, update);

  ConnectionsController cc;
  cc.resetConnections(list);
  EXPECT_EQ(Ids(cc.getSlotConnections(4)), IdList{L"c"});
  EXPECT_EQ(Ids(cc.getSlotConnections(7)), IdList{L"c"});
  // "t" came with Slots [5] in the text, but its type is Temporary, so the number is not taken
  // over. The record is still held, as the query for its state shows.
  EXPECT_TRUE(cc.getSlotConnections(5).empty());
  EXPECT_EQ(cc.getConnectionSelfState(L"c"), IntercomConnectionState::Listen);
  EXPECT_TRUE(cc.getConnectionSelfState(L"t"));

  // The deletion names "c" by an abonent reference whose Id equals the connection id. It has to
  // leave both of its slots, 4 and 7, while "n" arrives in slot 1 through the same message.
  cc.updateConnections(update);
  EXPECT_FALSE(cc.getConnectionSelfState(L"c"));
  EXPECT_TRUE(cc.getSlotConnections(4).empty());
  EXPECT_TRUE(cc.getSlotConnections(7).empty());
  EXPECT_EQ(Ids(cc.getSlotConnections(1)), IdList{L"n"});
}

// Three updates run one after another on the same table, so each block relies on what the one
// before it left behind.
TEST(ConnectionsControllerTest, UpdateDeletesThenReplacesOrAdds) {
  ConnectionsController cc;
  cc.resetConnections(
      ListMsg({Conv(L"c", Placement(SlotType::Slot, {4, 7})), Conv(L"d", Placement(SlotType::Slot, {7}))}));
  // Deleting an unknown id does nothing; a changed record of a deleted id comes back as new.
  cc.updateConnections(UpdateMsg({Conv(L"e", Placement(SlotType::Slot, {4}), 0.5f)}, {L"c", L"zz"}));
  // "e" takes over slot 4 in the very message that removes "c", while slot 7 loses "c" and keeps
  // "d".
  EXPECT_EQ(Ids(cc.getSlotConnections(4)), IdList{L"e"});
  EXPECT_EQ(Ids(cc.getSlotConnections(7)), IdList{L"d"});
  EXPECT_FALSE(cc.getConnectionSelfState(L"c"));

  // Deleting the last connection of a slot frees it: a move onto it is allowed again.
  cc.updateConnections(UpdateMsg({}, {L"d"}));
  EXPECT_TRUE(cc.getSlotConnections(7).empty());
  // The move only returns a copy of "e" for slot 7; the table keeps it in slot 4, which is where
  // the next update finds it.
  EXPECT_EQ(Ids(cc.moveConnections(4, 7)), IdList{L"e"});

  // Deletions come before changes within one message.
  cc.updateConnections(UpdateMsg({Conv(L"e", Placement(SlotType::Slot, {9}))}, {L"e"}));
  // With changes applied first, the deletion would remove the new record too and slot 9 would be
  // empty.
  EXPECT_EQ(Ids(cc.getSlotConnections(9)), IdList{L"e"});
  EXPECT_TRUE(cc.getSlotConnections(4).empty());
}

TEST(ConnectionsControllerTest, ChangedPlacementMovesTheIdBetweenSlots) {
  // held is the placement given by the reset, received the one in the update, and indexedAfter the
  // slots that must then answer with "c".
  struct Case {
    const char* name;
    std::optional<PageSlotInfo> held, received;
    std::vector<uint32_t> indexedAfter;
  };
  // The slot index follows a new placement when its type differs or when two Slot lists differ.
  // Two Permanent or two Invisible placements count as unchanged whatever their lists say, so "c"
  // stays under 4 even though its record now names 5 or nothing. A dropped placement takes the id
  // out of all its slots.
  const std::vector<Case> cases = {
      {"list changes", Placement(SlotType::Slot, {4}), Placement(SlotType::Slot, {5}), {5}},
      {"permanent lists are not compared",
       Placement(SlotType::Permanent, {4}),
       Placement(SlotType::Permanent, {5}),
       {4}},
      {"invisible lists are not compared",
       Placement(SlotType::Invisible, {4}),
       Placement(SlotType::Invisible, {}),
       {4}},
      {"type changes", Placement(SlotType::Slot, {4}), Placement(SlotType::Permanent, {4, 5}), {4, 5}},
      {"placement dropped", Placement(SlotType::Slot, {4, 6}), std::nullopt, {}},
      {"placement added", std::nullopt, Placement(SlotType::Slot, {5}), {5}},
      {"same set, other order", Placement(SlotType::Slot, {4, 5}), Placement(SlotType::Slot, {5, 4}), {4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionsController cc;
    // "other" shares slot 4 with "c" in each case, so taking "c" out must not disturb a neighbour.
    cc.resetConnections(ListMsg({Conv(L"c", c.held, 0.5f), Conv(L"other", Placement(SlotType::Slot, {4}))}));
    cc.updateConnections(UpdateMsg({Conv(L"c", c.received, 0.75f)}));
    // Slots 0 to 7 cover every number used in the cases, the highest being 6, so an id left behind
    // in an old slot is noticed too.
    for (uint32_t slot = 0; slot < 8; ++slot) {
      const List inSlot = cc.getSlotConnections(slot);
      const bool expected =
          std::find(c.indexedAfter.begin(), c.indexedAfter.end(), slot) != c.indexedAfter.end();
      // Checked after the inner loop, so both a missing "c" and one that should have gone make the
      // case fail.
      bool found = false;
      for (const auto& record : inSlot) {
        if (record.ConnectionId != L"c") continue;
        found = true;
        // The record itself is always replaced.
        EXPECT_EQ(record.InGain, 0.75f);
        EXPECT_EQ(record.PageSlot, c.received);
      }
      EXPECT_EQ(found, expected) << "slot " << slot;
    }
    // "other" sorts after "c", so it is last in slot 4 whether or not "c" is still there.
    EXPECT_EQ(cc.getSlotConnections(4).back().ConnectionId, L"other");
  }
}

TEST(ConnectionsControllerTest, GainRequestsReturnCopiesAndLeaveTheTable) {
  ConnectionsController cc;
  ConversationInfo c = Conv(L"c", Placement(SlotType::Slot, {3}), 0.5f);
  // An output gain different from the input gain shows whether a copy keeps the value that was not
  // requested.
  c.OutGain = 2.0f;
  ConversationInfo b = Conv(L"b", Placement(SlotType::Slot, {3}), 0.6f);
  cc.resetConnections(ListMsg({c, b}));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::optional<float> in, out;
    std::optional<std::pair<float, float>> expected;  // (InGain, OutGain) of the copy
  };
  // An absent value means "leave this gain alone". Near 0.5 floats are about 6e-8 apart, so 0.5f +
  // 5e-8f rounds to the next float, yet it counts as no change: gains are compared with a
  // tolerance. One changed gain is enough for a copy, as in {0.5, 3.0}, and NaN requests give
  // none.
  const std::vector<Case> cases = {
      {0.5f + 5e-8f, std::nullopt, std::nullopt}, {0.6f, std::nullopt, std::make_pair(0.6f, 2.0f)},
      {std::nullopt, std::nullopt, std::nullopt}, {std::nullopt, 1.0f, std::make_pair(0.5f, 1.0f)},
      {0.5f, 3.0f, std::make_pair(0.5f, 3.0f)},   {nan, nan, std::nullopt},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto copy = cc.changeConnectionGains(L"c", cases[i].in, cases[i].out);
    // Stops the test on a mismatch, so the expected pair may be read below whenever there is a
    // copy.
    ASSERT_EQ(copy.has_value(), cases[i].expected.has_value());
    if (copy) {
      EXPECT_EQ(copy->InGain, cases[i].expected->first);
      EXPECT_EQ(copy->OutGain, cases[i].expected->second);
      EXPECT_EQ(copy->ConnectionId, L"c");
    }
  }
  EXPECT_FALSE(cc.changeConnectionGains(L"none", 0.1f, 0.1f));

  // The slot form: only the connections whose gain changes, in id order.
  EXPECT_EQ(Ids(cc.changeChannelGains(3, 0.6f, std::nullopt)), IdList{L"c"});
  // 0.9 differs from both held gains, 0.5 and 0.6, so both connections are returned.
  const List both = cc.changeChannelGains(3, 0.9f, std::nullopt);
  EXPECT_EQ(Ids(both), (IdList{L"b", L"c"}));
  EXPECT_TRUE(cc.changeChannelGains(4, 0.9f, 0.9f).empty());

  // Nothing of it reached the table.
  const List held = cc.getSlotConnections(3);
  ASSERT_EQ(held.size(), 2u);
  // Compares whole records with the ones sent in, so a side effect on another compared field would
  // show as well.
  EXPECT_EQ(held[0], b);
  EXPECT_EQ(held[1], c);
}

TEST(ConnectionsControllerTest, KeyPressesReturnChangedCopiesInIdOrder) {
  ConnectionsController cc;
  ConversationInfo refusing = Conv(L"r", Placement(SlotType::Slot, {2}));
  // Stands for a connection whose state accepts neither key: "r" sits in slot 2 but must be
  // missing from the slot answers and give nothing when asked for by id.
  refusing.SelfIntercomState.StateControlMode = static_cast<IntercomStateControlMode>(7);
  // b before a in the list; a before b in the answer.
  cc.resetConnections(ListMsg({Conv(L"b", Placement(SlotType::Slot, {2})),
                               Conv(L"a", Placement(SlotType::Slot, {2})), refusing, Conv(L"solo")}));

  const List listen = cc.changeSlotListenState(2);
  EXPECT_EQ(Ids(listen), (IdList{L"a", L"b"}));
  for (const auto& copy : listen)
    EXPECT_EQ(copy.SelfIntercomState.GetConnectState(), IntercomConnectionState::Listen);

  // The listen press before it left the table alone, so this press starts from Off again and not
  // from Listen.
  const List speak = cc.changeSlotSpeakState(2);
  EXPECT_EQ(Ids(speak), (IdList{L"a", L"b"}));
  for (const auto& copy : speak)
    EXPECT_NE(copy.SelfIntercomState.GetConnectState(), IntercomConnectionState::Off);

  // "solo" has no placement, so no slot reaches it; the calls by id work without one.
  auto solo = cc.changeConnectionListenState(L"solo");
  ASSERT_TRUE(solo);
  EXPECT_EQ(solo->SelfIntercomState.GetConnectState(), IntercomConnectionState::Listen);
  EXPECT_TRUE(cc.changeConnectionSpeakState(L"solo"));
  EXPECT_FALSE(cc.changeConnectionListenState(L"r"));
  EXPECT_FALSE(cc.changeConnectionSpeakState(L"r"));
  EXPECT_FALSE(cc.changeConnectionListenState(L"none"));
  EXPECT_TRUE(cc.changeSlotListenState(9).empty());

  // After all these presses the held states are still Off, since the answers were copies.
  for (const wchar_t* id : {L"a", L"b", L"solo"})
    EXPECT_EQ(cc.getConnectionSelfState(id), IntercomConnectionState::Off);
}

TEST(ConnectionsControllerTest, IdsAreOrderedAsUtf16CodeUnits) {
  ConnectionsController cc;
  // U+1F600 is a surrogate pair in UTF-16 and so sorts before U+E000; a prefix sorts first.
  cc.resetConnections(ListMsg(
      {Conv(L"\uE000", Placement(SlotType::Slot, {1})), Conv(L"\U0001F600", Placement(SlotType::Slot, {1})),
       Conv(L"ab", Placement(SlotType::Slot, {1})), Conv(L"a", Placement(SlotType::Slot, {1}))}));
  // U+1F600 starts with the unit D83D, which is below E000. Where wchar_t has 32 bits, a plain
  // comparison of the strings would put 1F600 after E000, so the order must not depend on the
  // width of wchar_t.
  EXPECT_EQ(Ids(cc.getSlotConnections(1)), (IdList{L"a", L"ab", L"\U0001F600", L"\uE000"}));
}

TEST(ConnectionsControllerTest, MoveNeedsAFreeTargetAndGivesSlotListsInOrder) {
  ConnectionsController cc;
  // "c" has its slots out of order and a Permanent type, so the move below shows both the sorting
  // and the change of type.
  cc.resetConnections(
      ListMsg({Conv(L"c", Placement(SlotType::Permanent, {9, 3})), Conv(L"d", Placement(SlotType::Slot, {3})),
               Conv(L"o", Placement(SlotType::Slot, {8}))}));
  EXPECT_TRUE(cc.moveConnections(3, 8).empty());  // occupied
  EXPECT_TRUE(cc.moveConnections(5, 6).empty());  // empty source

  // In the list {9, 3} of "c" the 3 becomes 7 and the result is sorted to {7, 9}. Slot 9 stays, as
  // only the source slot is exchanged, and the copy is placed as Slot.
  const List moved = cc.moveConnections(3, 7);
  ASSERT_EQ(Ids(moved), (IdList{L"c", L"d"}));
  EXPECT_EQ(moved[0].PageSlot, Placement(SlotType::Slot, {7, 9}));
  EXPECT_EQ(moved[1].PageSlot, Placement(SlotType::Slot, {7}));
  // The table still has both connections in slot 3, so the move has only produced the records to
  // ask for.
  EXPECT_EQ(Ids(cc.getSlotConnections(3)), (IdList{L"c", L"d"}));
  EXPECT_TRUE(cc.getSlotConnections(7).empty());
}

// Splits an error text into one entry per reported slot, cutting at each "Connection " and not at
// line ends, so the separator between entries doesn't matter. Text before the first such word
// would become an entry of its own, and an empty text gives one empty entry.
std::vector<std::wstring> ErrorLines(const ErrInfo& error) {
  std::vector<std::wstring> lines;
  const std::wstring& text = error.GetText();
  size_t start = 0;
  while (start <= text.size()) {
    // Searching from start + 1 skips the word that begins the current entry; from start it would
    // be found again and the loop would not advance.
    size_t end = text.find(L"Connection ", start + 1);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r' || line.back() == L' '))
      line.pop_back();
    lines.push_back(line);
    // This ends the loop: with start at text.size() the condition would still hold and empty
    // entries would be added without end.
    if (end == text.size()) break;
    start = end;
  }
  return lines;
}

TEST(ConnectionsControllerTest, TableResizeRenumbersOrFailsAsAWhole) {
  ConnectionsController cc;
  // 4 columns, 3 rows.
  cc.resetConnections(ListMsg({Conv(L"first-row", Placement(SlotType::Slot, {0, 3})),
                               Conv(L"mid", Placement(SlotType::Permanent, {6})),
                               Conv(L"last", Placement(SlotType::Slot, {9, 1})), Conv(L"free")}));

  // A slot is row * columns + column. With 4 columns, slot 6 is row 1, column 2 and becomes 1 * 5
  // + 2 = 7; slot 9 is row 2, column 1 and becomes 11. Slots of row 0 keep their numbers, so
  // "first-row" is left out, as is the unplaced "free".
  auto wider = cc.replaceConnectionsOnTableResize(4, 3, 5, 3);
  ASSERT_TRUE(wider.IsOk());
  List renumbered = wider.GetValue();
  // Sorted by id first, so the test doesn't depend on the order in which the records are returned.
  std::sort(renumbered.begin(), renumbered.end(),
            [](const auto& x, const auto& y) { return x.ConnectionId < y.ConnectionId; });
  ASSERT_EQ(Ids(renumbered), (IdList{L"last", L"mid"}));
  EXPECT_EQ(renumbered[0].PageSlot, Placement(SlotType::Slot, {11, 1}));  // the record's order
  // Sent back as a Slot placement although the held one is Permanent, as with a move.
  EXPECT_EQ(renumbered[1].PageSlot, Placement(SlotType::Slot, {7}));
  EXPECT_EQ(Ids(cc.getSlotConnections(6)), IdList{L"mid"});  // the table is unchanged

  // Slot 3 is column 3 of row 0 and has no place in 3 columns. Slots 6 and 9 would fit, but a
  // single misfit makes the whole request fail without a partial list.
  auto narrower = cc.replaceConnectionsOnTableResize(4, 3, 3, 3);
  ASSERT_FALSE(narrower.HasValue());
  EXPECT_FALSE(narrower.GetErrInfo().IsOk());
  EXPECT_EQ(
      ErrorLines(narrower.GetErrInfo()),
      std::vector<std::wstring>{
          L"Connection first-row on slot 3 will exceed new table size. Requested column: 3, last column: 2"});
  narrower.GetErrInfo().SetChecked();

  // Only slot 9 lies in row 2; slot 6 in row 1 still fits into two rows.
  auto shorter = cc.replaceConnectionsOnTableResize(4, 3, 4, 2);
  ASSERT_FALSE(shorter.HasValue());
  EXPECT_EQ(ErrorLines(shorter.GetErrInfo()),
            std::vector<std::wstring>{
                L"Connection last on slot 9 will exceed new table size. Requested row: 2, last row: 1"});
  shorter.GetErrInfo().SetChecked();

  // Slot 9 is outside both the rows and the columns of a 1 x 1 table: one line per axis.
  auto tiny = cc.replaceConnectionsOnTableResize(4, 3, 1, 1);
  ASSERT_FALSE(tiny.HasValue());
  const auto lines = ErrorLines(tiny.GetErrInfo());
  // Counted instead of compared by position, so the order of the entries is left open.
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(),
                 L"Connection last on slot 9 will exceed new table size. Requested row: 2, last row: 0"),
      1);
  EXPECT_EQ(std::count(
                lines.begin(), lines.end(),
                L"Connection last on slot 9 will exceed new table size. Requested column: 1, last column: 0"),
            1);
  EXPECT_EQ(lines.size(), 6u);  // slot 3 (column), 6 and 9 (both axes), 1 (column); 0 fits
  tiny.GetErrInfo().SetChecked();

  // Same shape: nothing to send.
  auto same = cc.replaceConnectionsOnTableResize(4, 3, 4, 3);
  // Every slot maps to itself, which is a success with an empty list and not an error.
  ASSERT_TRUE(same.IsOk());
  EXPECT_TRUE(same.GetValue().empty());
}

// The server may place connections below the table (slots 14 and 19 of 4 x 3): they were never shown,
// so no size hides them; they keep their row and column where the new size has them, else their number.
TEST(ConnectionsControllerTest, TableResizeLeavesSlotsBelowTheOldTableUnjudged) {
  ConnectionsController cc;
  cc.resetConnections(ListMsg({Conv(L"shown", Placement(SlotType::Slot, {5})),
                               Conv(L"below", Placement(SlotType::Slot, {14})),
                               Conv(L"corner", Placement(SlotType::Slot, {19}))}));
  struct Case {
    uint32_t columns, rows;
    std::vector<std::pair<std::wstring, uint32_t>> moved;  // id, new slot
  };
  // With 4 old columns, 14 is row 3, column 2 and 19 is row 4, column 3. While the column count
  // stays 4 no number changes, whatever the rows. Five columns give 3 * 5 + 2 = 17 and 4 * 5 + 3 =
  // 23; three give 3 * 3 + 2 = 11 for "below".
  const Case cases[] = {
      {4, 3, {}},
      {4, 6, {}},
      {5, 3, {{L"below", 17}, {L"corner", 23}, {L"shown", 6}}},
      {3, 5, {{L"below", 11}, {L"shown", 4}}},  // column 3 is gone: "corner" stays at 19
  };
  for (const Case& c : cases) {
    auto result = cc.replaceConnectionsOnTableResize(4, 3, c.columns, c.rows);
    ASSERT_TRUE(result.IsOk()) << c.columns << " x " << c.rows << ": " << result.GetErrInfo().GetText();
    std::vector<std::pair<std::wstring, uint32_t>> moved;
    // Each record here has a placement with exactly one slot, so the first number describes it
    // completely.
    for (const auto& record : result.GetValue()) moved.emplace_back(record.ConnectionId, record.PageSlot->Slots.at(0));
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, c.moved) << c.columns << " x " << c.rows;
  }
  // A shown slot that would fall outside is still refused, and only it is named.
  auto shorter = cc.replaceConnectionsOnTableResize(4, 3, 4, 1);
  ASSERT_FALSE(shorter.HasValue());
  EXPECT_EQ(ErrorLines(shorter.GetErrInfo()),
            std::vector<std::wstring>{
                L"Connection shown on slot 5 will exceed new table size. Requested row: 1, last row: 0"});
  shorter.GetErrInfo().SetChecked();
}

// The old column count is the divisor that turns a slot into row and column, so zero has to come
// back as an error before any slot is worked out.
TEST(ConnectionsControllerTest, TableResizeFromZeroColumnsIsAnError) {
  ConnectionsController cc;
  cc.resetConnections(ListMsg({Conv(L"c", Placement(SlotType::Slot, {2}))}));
  auto result = cc.replaceConnectionsOnTableResize(0, 3, 4, 4);
  EXPECT_FALSE(result.HasValue());
  EXPECT_FALSE(result.GetErrInfo().IsOk());
  result.GetErrInfo().SetChecked();

  // An empty table has nothing to divide, but the request is still malformed.
  ConnectionsController empty;
  auto emptyResult = empty.replaceConnectionsOnTableResize(0, 3, 4, 4);
  EXPECT_FALSE(emptyResult.HasValue());
  emptyResult.GetErrInfo().SetChecked();
}

}  // namespace
