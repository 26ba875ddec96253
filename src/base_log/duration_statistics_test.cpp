/*
 * Feeds DurationStatistics small hand-made timestamps and compares the snapshot, its text and the
 * effect of resets. The later blocks cover an object without steps, a begin of 0 and a scale below
 * 1.
 */
#include "base_log/duration_statistics.h"


#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

TEST(DurationStatistics, StepsScaleAndDivider) {
  DurationStatistics stats(L"D");
  stats.Init(1, 1.0);
  stats.Step(10);
  stats.Step(15);
  stats.Step(25);
  DurationStatisticsData d = stats.GetData(false);
  EXPECT_EQ(d.steps, 2);
  EXPECT_EQ(d.min, 5);
  EXPECT_EQ(d.max, 10);
  EXPECT_EQ(d.avg, 7);
  EXPECT_EQ(d.sum, 15);
  EXPECT_EQ(d.span, 15);
  EXPECT_DOUBLE_EQ(d.ratio, 1.0);
  std::wstring text = d.ToString();
  // The time of the maximum comes from the real clock, so only its shape can be matched.
  EXPECT_TRUE(std::regex_match(
      text, std::wregex(LR"(D: steps=2 max=10 at \d\d:\d\d:\d\d avg=7 min=5 ratio=1\.000000)")))
      << std::string(text.begin(), text.end());

  stats.SetScale(5, 1.0);
  // The same raw totals 5, 10, 7, 15 and 15, now each divided by 5 and truncated.
  d = stats.GetData(true);
  EXPECT_EQ(std::vector<int64_t>({d.min, d.max, d.avg, d.sum, d.span}),
            std::vector<int64_t>({1, 2, 1, 3, 3}));

  // After the reset the next step measures from the last timestamp.
  stats.Step(30);
  EXPECT_EQ(stats.GetData(true).steps, 1);

  DurationStatistics empty(L"E");
  std::wostringstream out;
  empty.PrintAndReset(out);
  EXPECT_EQ(out.str(), L"E: steps=0");

  empty.AddInterval(0, 100);
  EXPECT_EQ(empty.GetData(false).steps, 0);
  empty.AddInterval(100, 130);
  EXPECT_EQ(empty.GetData(false).max, 30);

  DurationStatistics scaled(L"S");
  scaled.Init(1, 0.5);
  // The raw duration of 20 is halved in the snapshot.
  scaled.AddInterval(100, 120);
  EXPECT_EQ(scaled.GetData(false).max, 10);
}

}  // namespace
