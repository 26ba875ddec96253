/*
 * Checks what the grid model shows as the connections manager takes in connection lists and stored
 * layout changes. A test builds a grid with Build(columns, rows), feeds it through Reset, Update
 * and WriteConfig, and reads cells back with At(row, column, role). A slot number maps to row slot
 * / columns and column slot % columns, so the same slot moves to another cell when the column
 * count changes. Most expectations below rest on that arithmetic.
 */
#include "gui/connections_manager.h"

#include <gtest/gtest.h>

#include "gui_testing/grid_fixture.h"

namespace GuiTest {
namespace {

using M = CrvDesktop::AbonentsTableModel;

class ConnectionsManagerTest : public GridFixture {};

TEST_F(ConnectionsManagerTest, NetworkAndLayoutChangeClearsBeforeRelayout) {
  Build(4, 3);
  Reset({{"c1", {0}, "p1", "A"}});
  log_.clear();
  auto config = StoredConfig();
  config.AbonentsLayout.Columns = 5;
  // The address and the column count change in one write, so both reactions come from a single
  // notification.
  config.ServerIpAddrA1 = L"10.0.0.9";
  WriteConfig(config);
  // The order matters: the grid is emptied first and then rebuilt, so it ends with 5 columns and
  // no filled cell.
  EXPECT_EQ(log_, (std::vector<std::string>{"clear", "reset"}));
  EXPECT_EQ(model_->columnCount(), 5);
  EXPECT_EQ(InitializedCells(), 0);
  // An unchanged rewrite queues nothing.
  log_.clear();
  WriteConfig(config);
  EXPECT_TRUE(log_.empty());
}

TEST_F(ConnectionsManagerTest, RelayoutKeepsSlotNumbersAndDropsWhatNoLongerFits) {
  Build(4, 4);
  Reset({{"c5", {5}, "p5", "Five"}, {"c8", {8}, "p8", "Eight"}, {"c3", {3}, "p3", "Three"}});
  EXPECT_EQ(At(1, 1, M::ConnectionIdRole).toString(), QStringLiteral("c5"));
  auto config = StoredConfig();
  config.AbonentsLayout.Columns = 2;
  config.AbonentsLayout.Rows = 4;
  WriteConfig(config);
  EXPECT_EQ(model_->columnCount(), 2);
  // With 2 columns slot 5 is row 2, column 1 and slot 3 is row 1, column 1. The 2 x 4 grid ends at
  // slot 7, so c8 is dropped and two cells stay filled.
  EXPECT_EQ(At(2, 1, M::ConnectionIdRole).toString(), QStringLiteral("c5"));
  EXPECT_EQ(At(2, 1, M::SlotNameRole).toString(), QStringLiteral("Five"));
  EXPECT_EQ(At(1, 1, M::ConnectionIdRole).toString(), QStringLiteral("c3"));
  EXPECT_EQ(InitializedCells(), 2);
}

// The manager keeps the server's whole list: a layout change shows at once every connection the new
// grid has room for, as the list stands after the changes made meanwhile.
TEST_F(ConnectionsManagerTest, ALayoutChangeShowsTheWholeListAtOnce) {
  Build(4, 3);
  std::vector<Conv> list;
  for (int slot = 0; slot < 20; ++slot) {
    const std::string n = std::to_string(slot);
    list.push_back({"c" + n, {slot}, "p" + n, "Name " + n});
  }
  Reset(list);
  EXPECT_EQ(InitializedCells(), 12);
  // Out of sight in 4 x 3: slot 15 renamed, slot 16 removed.
  Update({{"c15", {15}, "p15", "Renamed"}}, {"c16"});
  struct Step {
    uint32_t columns, rows;
    int cells;
  };
  // 4 x 6 has room for all 20 slots, less the removed 16, which gives 19. 4 x 3 cuts the view to
  // 12, and 5 x 4 must bring back 19, so shrinking loses nothing.
  for (const Step& step : {Step{4, 6, 19}, Step{4, 3, 12}, Step{5, 4, 19}}) {
    auto config = StoredConfig();
    config.AbonentsLayout.Columns = step.columns;
    config.AbonentsLayout.Rows = step.rows;
    WriteConfig(config);
    EXPECT_EQ(InitializedCells(), step.cells) << step.columns << " x " << step.rows;
  }
  // The last step has 5 columns: slot 15 is row 3, column 0, slot 16 is column 1 and slot 19 is
  // column 4.
  EXPECT_EQ(At(3, 0, M::SlotNameRole).toString(), QStringLiteral("Renamed"));
  EXPECT_FALSE(At(3, 1, M::InitializedRole).toBool());
  EXPECT_EQ(At(3, 4, M::ConnectionIdRole).toString(), QStringLiteral("c19"));
}

TEST_F(ConnectionsManagerTest, ConnectionInTwoSlotsLeavesTheOtherOnRemovalFromOne) {
  Build(4, 5);
  Reset({{"c1", {3, 17}, "p1", "A"}});
  changes_.clear();
  // The update gives the connection's full slot list, so leaving out 3 vacates row 0, column 3,
  // while 17 stays at row 4, column 1.
  Update({{"c1", {17}, "p1", "A"}});
  EXPECT_FALSE(At(0, 3, M::InitializedRole).toBool());
  EXPECT_TRUE(At(4, 1, M::InitializedRole).toBool());
  EXPECT_EQ(changes_.size(), 1u);
}

// The list came before the grid was made: the new model starts from the view's snapshot and
// follows the changes after it.
TEST_F(ConnectionsManagerTest, AModelMadeAfterTheListStartsFromTheCurrentSnapshot) {
  Build(4, 3);
  Reset({{"c1", {0}, "p1", "A"}, {"c6", {6}, "p6", "B"}});
  CrvDesktop::ConnectionsManager late(*brain_, *bridge_, &clock_);
  Settle();
  const auto at = [&](int row, int column, int role) {
    return late.Model()->data(late.Model()->index(row, column), role).toString();
  };
  EXPECT_EQ(at(0, 0, M::SlotNameRole), QStringLiteral("A"));
  EXPECT_EQ(at(1, 2, M::ConnectionIdRole), QStringLiteral("c6"));
  Update({{"c1", {0}, "p1", "A2"}});
  EXPECT_EQ(at(0, 0, M::SlotNameRole), QStringLiteral("A2"));
}

TEST_F(ConnectionsManagerTest, NothingReachesTheModelAfterTheManagerIsGone) {
  Build(4, 3);
  Reset({{"c1", {0}, "p1", "A"}});
  for (const auto& h : handles_) brain_->Unsubscribe(h);
  handles_.clear();
  tester_.reset();
  manager_.reset();
  model_ = nullptr;
  auto config = StoredConfig();
  config.AbonentsLayout.Columns = 6;
  config.FreeChannelInactivityTimeoutSec = 5;
  // The new column count, the new timeout and the tick below would each reach a living manager or
  // model. There is no expectation: the test passes if nothing touches the destroyed objects.
  WriteConfig(config);
  brain_->PostEvent(std::make_shared<Sync::NewSecondEvent>(0, 1));
  Settle();
}

}  // namespace
}  // namespace GuiTest
