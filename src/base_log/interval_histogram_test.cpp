/*
 * Checks the bucket limits, the derived averages, the exact text and the logging level gate on two
 * spacings that both fall outside the range. A fixed clock keeps the period from turning, so
 * nothing is logged or reset until the test asks.
 */
#include "base_log/interval_histogram.h"

#include "base_log/debug_log.h"

#include <gtest/gtest.h>

#include "base_testing/fake_clock.h"

#include <regex>
#include <sstream>

namespace {

// A synchronous in-memory debug log installed as the process log, keeping what reaches sniffers.
class SniffedLog : public IDebugLogCallbackSniffer {
 public:
  explicit SniffedLog(int level) {
    DebugLogParams params;
    params.writeToDisk = false;
    params.synchronous = true;
    params.loggingLevel = level;
    log = CreateDebugLog(params, nullptr);
    id = log->AddSniffer(this);
    cmn::SetProcessLog(log);
  }
  ~SniffedLog() override {
    // The log holds a raw pointer to this object, so the sniffer has to be removed before the
    // object goes.
    cmn::SetProcessLog(nullptr);
    log->RemoveSniffer(id);
  }
  void OnLogItem(const IDebugLog::LogItem& item) override { lines.push_back(item.text); }

  std::shared_ptr<IDebugLog> log;
  uint64_t id = 0;
  std::vector<std::wstring> lines;
};

TEST(IntervalHistogram, OuterBucketsStatisticsAndLevelGate) {
  testing_support::FakeClock clock{cmn::Clock::UtcTime(std::chrono::seconds(9000 * 60))};
  IntervalHistogram h(L"H", &clock);
  // Equal tick and unit rates make the timestamp differences count unchanged.
  h.Init(false, 1, 1000, 1000, 10, 30);
  h.AddTimestamp(100);
  h.AddTimestamp(105);  // 5: below least
  h.AddTimestamp(145);  // 40: above greatest
  ASSERT_EQ(h.GetBuckets().size(), 23u);
  EXPECT_EQ(h.GetBuckets().front(), 1u);
  EXPECT_EQ(h.GetBuckets().back(), 1u);
  h.Compute();
  EXPECT_EQ(h.GetResults().N, 2u);
  EXPECT_DOUBLE_EQ(h.GetResults().E, 20.0);  // buckets 9 and 31
  EXPECT_DOUBLE_EQ(h.GetResults().J, 11.0);
  // Both buckets lie 11 from the mean of 20, so the root of (121 + 121) / 2 is 11 too.
  EXPECT_DOUBLE_EQ(h.GetResults().S, 11.0);
  EXPECT_DOUBLE_EQ(h.GetResults().Min, 5.0);
  EXPECT_DOUBLE_EQ(h.GetResults().Max, 40.0);
  h.printHistogram = true;
  h.extras[L"lost"] = 3;
  std::wstring text = h.GetText();
  // The time of the maximum does not come from the fake clock, so the pattern accepts any digits
  // there.
  EXPECT_TRUE(std::regex_match(
      text,
      std::wregex(LR"(STATISTICS: H: lost=3 N=2, E=20, J=11, S=11, Min=5, Max=40\(\d\d:\d\d:\d\d\.\d\d\d\), )"
                  LR"(Unit=1/1000 Histogram: least:50 greatest:50)")))
      << std::string(text.begin(), text.end());

  {
    // Level 2 is the highest that stays silent, and 3 the lowest that writes.
    SniffedLog quiet(2);
    h.Log();
    EXPECT_TRUE(quiet.lines.empty());
  }
  {
    SniffedLog verbose(3);
    h.Log();
    ASSERT_EQ(verbose.lines.size(), 1u);
    EXPECT_EQ(verbose.lines[0], text);
  }
  h.Reset();
  EXPECT_EQ(h.extras[L"lost"], 0);
  EXPECT_EQ(h.GetResults().N, 2u);  // published results stay until the next computation
}

}  // namespace
