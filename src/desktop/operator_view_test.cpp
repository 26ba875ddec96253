/*
 * Checks what the view publishes when lists arrive and when the configuration changes. The
 * fixture's watcher records each change, and the tests clear that record before a step, so what it
 * holds afterwards belongs to the step alone. Slots are compared by pointer where sharing matters,
 * because equal contents would not show whether a slot had been rebuilt.
 */
#include "desktop/operator_view.h"

#include <gtest/gtest.h>

#include "desktop/desktop_config.h"

namespace CrvDesktop {
namespace {

using CorvaneCommon::ConversationInfo;
using Kind = OperatorChange::Kind;

// The partner's id is the connection id with "p-" in front, so the two cannot be mixed up
// unnoticed.
ConversationInfo Conversation(const std::wstring& id, std::vector<uint32_t> slots, float gain = 1.0f) {
  ConversationInfo c;
  c.ConnectionId = id;
  c.PartnerInfo.Ref = {CorvaneCommon::AbonentType::Abonent, L"p-" + id};
  c.PageSlot = CorvaneCommon::PageSlotInfo{CorvaneCommon::SlotType::Slot, std::move(slots)};
  c.InGain = gain;
  return c;
}

std::shared_ptr<const ConversationList> List(ConversationList list) {
  return std::make_shared<const ConversationList>(std::move(list));
}

std::vector<uint32_t> SlotsOf(const OperatorSnapshot& snapshot) {
  std::vector<uint32_t> slots;
  for (const auto& slot : snapshot.filled) slots.push_back(slot->slot);
  return slots;
}

std::vector<std::wstring> IdsIn(const OperatorSnapshot& snapshot, uint32_t slot) {
  std::vector<std::wstring> ids;
  if (auto held = snapshot.Find(slot))
    for (const auto& record : held->conversations) ids.push_back(record->ConnectionId);
  return ids;
}

class OperatorViewTest : public ::testing::Test {
 protected:
  OperatorViewTest() {
    // Registered once both members exist, as the constructor body runs after their initialization;
    // the callback writes into changes_.
    view_.Watch([this](const OperatorChange& change) { changes_.push_back(change); });
  }

  OperatorView view_;
  std::vector<OperatorChange> changes_;
};

// A change builds anew only the slots it touched; the others, and every snapshot published before,
// stay as they were.
TEST_F(OperatorViewTest, ChangesShareUntouchedSlotsAndLeavePublishedSnapshotsAlone) {
  EXPECT_EQ(view_.Current(), nullptr);
  // The ids arrive out of order, two conversations share slot 2 and one stands in both 5 and 7, so
  // sorting, grouping and multiple placement are all covered by one list.
  view_.Reset(List({Conversation(L"c9", {2}), Conversation(L"c1", {0}), Conversation(L"c10", {2}),
                    Conversation(L"c4", {5, 7})}));
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].kind, Kind::kReset);
  const auto first = view_.Current();
  ASSERT_EQ(first, changes_[0].snapshot);
  EXPECT_EQ(SlotsOf(*first), (std::vector<uint32_t>{0, 2, 5, 7}));
  // UTF-16 order: "c10" before "c9".
  EXPECT_EQ(IdsIn(*first, 2), (std::vector<std::wstring>{L"c10", L"c9"}));

  struct Step {
    const char* what;
    ConversationList changed;
    AbonentRefList removed;
    std::vector<uint32_t> touched, slotsAfter;
  };
  // The steps build on each other, each starting from the table the one before left. In the
  // second, c4 goes from {5, 7} to {7, 9} and c9 leaves slot 2: slot 5 empties and disappears, 2
  // stays because c10 is still there, and 7 counts as touched because its record was replaced. The
  // last step touches nothing, yet one update with an empty list of slots is still expected.
  const Step steps[] = {
      {"a new gain", {Conversation(L"c1", {0}, 0.5f)}, {}, {0}, {0, 2, 5, 7}},
      {"a move and a removal", {Conversation(L"c4", {7, 9})}, {{CorvaneCommon::AbonentType::Abonent, L"c9"}},
       {2, 5, 7, 9}, {0, 2, 7, 9}},
      {"an unknown removal", {}, {{CorvaneCommon::AbonentType::Abonent, L"none"}}, {}, {0, 2, 7, 9}},
  };
  for (const Step& step : steps) {
    const auto before = view_.Current();
    // Taken before the update, to show afterwards that the older snapshot was not altered by it.
    const auto beforeSlots = SlotsOf(*before);
    changes_.clear();
    view_.Update(List(step.changed), std::make_shared<const AbonentRefList>(step.removed));
    ASSERT_EQ(changes_.size(), 1u) << step.what;
    const OperatorChange& change = changes_[0];
    EXPECT_EQ(change.kind, Kind::kUpdate) << step.what;
    EXPECT_EQ(change.changed, step.touched) << step.what;
    EXPECT_EQ(change.snapshot, view_.Current()) << step.what;
    EXPECT_EQ(SlotsOf(*change.snapshot), step.slotsAfter) << step.what;
    EXPECT_EQ(SlotsOf(*before), beforeSlots) << step.what;
    for (const auto& slot : change.snapshot->filled) {
      const bool touched = std::count(step.touched.begin(), step.touched.end(), slot->slot) > 0;
      // Compares pointers: an untouched slot must be the very object the previous snapshot held,
      // not an equal copy. A slot that appeared without being listed as touched would fail here
      // too, as Find gives null for it.
      if (!touched) EXPECT_EQ(slot, before->Find(slot->slot)) << step.what << ": slot " << slot->slot;
    }
  }
  // The first snapshot still shows the list as it came.
  EXPECT_EQ(first->Find(0)->conversations[0]->InGain, 1.0f);
  EXPECT_EQ(IdsIn(*first, 2), (std::vector<std::wstring>{L"c10", L"c9"}));
  // The gain of 0.5 from the first step is visible only in the current snapshot, while the first
  // one above still shows 1.0.
  EXPECT_EQ(view_.Current()->Find(0)->conversations[0]->InGain, 0.5f);
  EXPECT_EQ(IdsIn(*view_.Current(), 9), std::vector<std::wstring>{L"c4"});
  // The table and the snapshot hold the same records.
  EXPECT_EQ(view_.Table().find(L"c4"), view_.Current()->Find(7)->conversations[0]);
}

TEST_F(OperatorViewTest, AnotherServerEmptiesTheTableBeforeANewGridSizeIsPublished) {
  view_.Reset(List({Conversation(L"c1", {0})}));
  DesktopConfig previous;
  previous.AbonentsLayout.Columns = 4;
  previous.AbonentsLayout.Rows = 3;

  struct Case {
    const char* what;
    bool otherServer, otherSize;
    std::vector<Kind> published;
  };
  // The case with another server comes last because it empties the table; the two before it need
  // the list from the start of the test still in place.
  for (const Case& c : {Case{"nothing of either", false, false, {}},
                        Case{"a new size", false, true, {Kind::kLayout}},
                        Case{"both", true, true, {Kind::kCleared, Kind::kLayout}}}) {
    DesktopConfig current = previous;
    if (c.otherServer) current.ServerIpAddrA1 = L"10.0.0.9";
    if (c.otherSize) current.AbonentsLayout.Columns = 5;
    // Held so that the cases without another server can show that the same snapshot object remains
    // current.
    const auto held = view_.Current();
    changes_.clear();
    view_.OnConfigChanged(previous, current);
    std::vector<Kind> kinds;
    for (const auto& change : changes_) kinds.push_back(change.kind);
    EXPECT_EQ(kinds, c.published) << c.what;
    if (c.otherSize) {
      // The layout change is expected last, hence back(). Only the columns were altered, from 4 to
      // 5, but the change must carry the unchanged 3 rows as well.
      EXPECT_EQ(changes_.back().columns, 5u) << c.what;
      EXPECT_EQ(changes_.back().rows, 3u) << c.what;
      // After a change of both, the two sides are null, which shows that the layout change does
      // not bring back the cleared table.
      EXPECT_EQ(changes_.back().snapshot, view_.Current()) << c.what;
    }
    if (c.otherServer) {
      EXPECT_EQ(view_.Current(), nullptr) << c.what;
      EXPECT_FALSE(view_.Table().find(L"c1")) << c.what;
    } else {
      EXPECT_EQ(view_.Current(), held) << c.what;
    }
  }
}

}  // namespace
}  // namespace CrvDesktop
