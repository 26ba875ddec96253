#include "base_log/debounced_flag.h"


#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

TEST(DebouncedFlag, FollowsAfterTheDelay) {
  int64_t now = 1000;
  DebouncedFlag flag(false, [&] { return now; });
  flag.switchOnDelayMs = 100;
  EXPECT_FALSE(flag.Update(true));
  now = 1050;
  EXPECT_FALSE(flag.Update(true));
  now = 1100;
  EXPECT_TRUE(flag.Update(true));
  EXPECT_TRUE(flag.GetState());
  // No switch-off delay: immediate.
  EXPECT_TRUE(flag.Update(false));

  // Wanting the current state in between restarts the timing.
  now = 2000;
  EXPECT_FALSE(flag.Update(true));
  now = 2060;
  EXPECT_FALSE(flag.Update(false));
  now = 2120;
  EXPECT_FALSE(flag.Update(true));
  now = 2200;
  EXPECT_FALSE(flag.Update(true));
  now = 2220;
  EXPECT_TRUE(flag.Update(true));
}

}  // namespace
