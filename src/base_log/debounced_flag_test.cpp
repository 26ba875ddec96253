/*
 * Drives the flag with a hand-moved clock to check the switch-on delay, the immediate switch-off
 * and the restart of the timing.
 */
#include "base_log/debounced_flag.h"


#include <gtest/gtest.h>

#include "base_testing/fake_clock.h"

namespace {

TEST(DebouncedFlag, FollowsAfterTheDelay) {
  using std::chrono::milliseconds;
  testing_support::FakeClock clock;
  DebouncedFlag flag(false, &clock);
  flag.switchOnDelay = milliseconds(100);
  EXPECT_FALSE(flag.Update(true));
  clock.Advance(milliseconds(50));
  EXPECT_FALSE(flag.Update(true));
  clock.Advance(milliseconds(50));
  EXPECT_TRUE(flag.Update(true));
  EXPECT_TRUE(flag.GetState());
  // No switch-off delay: immediate.
  EXPECT_TRUE(flag.Update(false));

  // Wanting the current state in between restarts the timing.
  clock.Advance(milliseconds(900));
  // The false 60 ms later clears this timer. The next true starts a new one, so 80 ms is too early
  // and 80 + 20 = 100 ms switches.
  EXPECT_FALSE(flag.Update(true));
  clock.Advance(milliseconds(60));
  EXPECT_FALSE(flag.Update(false));
  clock.Advance(milliseconds(60));
  EXPECT_FALSE(flag.Update(true));
  clock.Advance(milliseconds(80));
  EXPECT_FALSE(flag.Update(true));
  clock.Advance(milliseconds(20));
  EXPECT_TRUE(flag.Update(true));
}

}  // namespace
