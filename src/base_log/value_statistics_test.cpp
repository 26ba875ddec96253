/*
 * Checks that a snapshot of 1, 5 and 3 is computed and printed correctly, and that taking it with
 * reset empties the accumulator.
 */
#include "base_log/value_statistics.h"


#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

TEST(ValueStatistics, SnapshotAndPrint) {
  ValueStatistics stats(L"V", 1.0, 2);
  for (uint64_t v : {1u, 5u, 3u}) stats.AddValue(v);
  // The snapshot is a separate object, so it can still be printed after the reset.
  ValueStatisticsData d = stats.GetData(true);
  EXPECT_EQ(d.count, 3u);
  EXPECT_DOUBLE_EQ(d.avg, 3.0);
  std::wostringstream out;
  d.Print(out);
  EXPECT_TRUE(
      std::regex_match(out.str(), std::wregex(LR"(V: steps=3 max=5 at \d\d:\d\d:\d\d avg=3\.00 min=1)")));
  EXPECT_EQ(stats.GetData(false).count, 0u);
}

}  // namespace
