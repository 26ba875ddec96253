#include "base_log/period_gate.h"


#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

TEST(MinutePeriodGate, FirstCallArmsAndNextMinuteOpens) {
  int64_t now = 6000 * 60 + 5;
  MinutePeriodGate gate(1, [&] { return now; });
  EXPECT_FALSE(gate.IsNewPeriod());
  now += 50;
  EXPECT_FALSE(gate.IsNewPeriod());
  now += 10;
  EXPECT_TRUE(gate.IsNewPeriod());
  EXPECT_FALSE(gate.IsNewPeriod());

  now = 6005 * 60;
  MinutePeriodGate five(5, [&] { return now; });
  EXPECT_FALSE(five.IsNewPeriod());
  now += 4 * 60;  // same aligned 5-minute period
  EXPECT_FALSE(five.IsNewPeriod());
  now += 60;
  EXPECT_TRUE(five.IsNewPeriod());
}

}  // namespace
