#include "json_transport/partial_frame_meter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base_testing/fake_clock.h"

namespace Network {
namespace {

using namespace std::chrono_literals;
using Charge = PartialFrameMeter::Charge;

// Links as the budget sees them: each meter's eviction closes it (or, with `slowClose`, only marks
// it, as a close that finishes on another thread would), and a wake is counted.
struct Links {
  explicit Links(size_t limit) : budget(std::make_shared<FrameMemoryBudget>(limit)) {}
  PartialFrameMeter& Add(bool slowClose = false) {
    const size_t i = meters.size();
    meters.push_back(std::make_unique<PartialFrameMeter>(budget, &clock));
    evicted.push_back(false);
    wakes.push_back(0);
    meters[i]->SetCallbacks(
        [this, i, slowClose] {
          evicted[i] = true;
          if (!slowClose) meters[i]->Close();
        },
        [this, i] { ++wakes[i]; });
    clock.Advance(1ms);  // each holds from a later time
    return *meters[i];
  }
  testing_support::FakeClock clock;
  std::shared_ptr<FrameMemoryBudget> budget;
  std::vector<std::unique_ptr<PartialFrameMeter>> meters;
  std::vector<bool> evicted;
  std::vector<int> wakes;
};

TEST(PartialFrameMeter, AFullBudgetMakesALinkOweUntilTheLongestHoldersAreClosed) {
  struct Case {
    const char* name;
    std::vector<size_t> held;  // by the earlier links, oldest first
    size_t wanted;
    Charge charge;
    std::vector<bool> evicted;  // after Settle
  };
  const Case cases[] = {
      {"room left", {30, 30}, 40, Charge::Taken, {false, false}},
      {"one holder closed", {30, 30, 30}, 20, Charge::Owed, {true, false, false}},
      {"two holders closed", {30, 30, 30}, 50, Charge::Owed, {true, true, false}},
      {"its own frame alone passes the bound", {30}, 101, Charge::Refused, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Links links(100);
    for (size_t bytes : c.held) ASSERT_EQ(links.Add().Take(bytes), Charge::Taken);
    PartialFrameMeter& newcomer = links.Add();
    EXPECT_EQ(newcomer.Take(c.wanted), c.charge);
    if (c.charge == Charge::Owed) {
      EXPECT_TRUE(newcomer.Owes());
      EXPECT_EQ(links.budget->Waiting(), 1u);
      EXPECT_TRUE(newcomer.Settle());
      EXPECT_FALSE(newcomer.Owes());
      EXPECT_EQ(newcomer.Bytes(), c.wanted);
      EXPECT_EQ(links.budget->Waiting(), 0u);
    }
    links.evicted.pop_back();
    EXPECT_EQ(links.evicted, c.evicted);
    EXPECT_LE(links.budget->Used(), links.budget->Limit());
  }
}

// When closing the holders frees nothing at once, the link waits: it is woken when bytes come back,
// and a link that waits is not taken for one whose frame makes no progress.
TEST(PartialFrameMeter, AWaitingLinkIsWokenWhenBytesComeBack) {
  Links links(100);
  PartialFrameMeter& holder = links.Add(/*slowClose=*/true);
  ASSERT_EQ(holder.Take(80), Charge::Taken);
  PartialFrameMeter& waiter = links.Add();
  ASSERT_EQ(waiter.Take(10), Charge::Taken);
  EXPECT_EQ(waiter.Take(30), Charge::Owed);
  EXPECT_FALSE(waiter.Settle());
  EXPECT_TRUE(links.evicted[0]);
  links.clock.Advance(1h);
  EXPECT_FALSE(waiter.IsStalled(30s));
  EXPECT_TRUE(holder.IsStalled(30s));
  EXPECT_EQ(links.wakes[1], 0);

  holder.Close();  // the close finishes
  EXPECT_EQ(links.wakes[1], 1);
  EXPECT_TRUE(waiter.Settle());
  EXPECT_EQ(waiter.Bytes(), 40u);
  EXPECT_EQ(links.budget->Used(), 40u);
  EXPECT_FALSE(waiter.IsStalled(30s));

  // A closed link owes nothing and holds nothing.
  ASSERT_EQ(links.Add().Take(60), Charge::Taken);
  PartialFrameMeter& leaving = links.Add();
  EXPECT_EQ(leaving.Take(20), Charge::Owed);
  leaving.Close();
  EXPECT_FALSE(leaving.Owes());
  EXPECT_TRUE(leaving.Settle());
  EXPECT_EQ(links.budget->Waiting(), 0u);
  EXPECT_EQ(links.budget->Used(), 100u);
}

}  // namespace
}  // namespace Network
