/*
 * Checks on a fake clock that the gate stays shut on its first call, opens once when the aligned
 * period changes, and holds for all of a longer period.
 */
#include "base_log/period_gate.h"


#include <gtest/gtest.h>

#include "base_testing/fake_clock.h"

namespace {

TEST(MinutePeriodGate, FirstCallArmsAndNextMinuteOpens) {
  using std::chrono::seconds;
  // Five seconds into minute 6000: 50 s more stay inside it, and the next 10 s reach 6001.
  testing_support::FakeClock clock{cmn::Clock::UtcTime(seconds(6000 * 60 + 5))};
  MinutePeriodGate gate(1, &clock);
  EXPECT_FALSE(gate.IsNewPeriod());
  clock.Advance(seconds(50));
  EXPECT_FALSE(gate.IsNewPeriod());
  clock.Advance(seconds(10));
  EXPECT_TRUE(gate.IsNewPeriod());
  EXPECT_FALSE(gate.IsNewPeriod());

  clock.SetUtc(cmn::Clock::UtcTime(seconds(6005 * 60)));
  MinutePeriodGate five(5, &clock);
  EXPECT_FALSE(five.IsNewPeriod());
  clock.Advance(seconds(4 * 60));  // same aligned 5-minute period
  EXPECT_FALSE(five.IsNewPeriod());
  clock.Advance(seconds(60));
  EXPECT_TRUE(five.IsNewPeriod());
}

}  // namespace
