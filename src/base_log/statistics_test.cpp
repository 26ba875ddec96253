/*
 * Drives the time-based log statistics with hand-moved clocks, so that minute changes and delays
 * are reached without waiting. Most tests keep a local variable named now, pass a lambda that
 * reads it, and move it between calls. What reaches the process log is caught in two ways:
 * InstalledLog installs a plain line collector, and SniffedLog installs a real debug log with a
 * sniffer attached. Both install in the constructor and uninstall in the destructor, so the order
 * of scopes decides which log receives a line.
 */
#include "base_log/statistics.h"

#include "base_log/debug_log.h"
#include "base/process_log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <sstream>

namespace {

// Keeps every line written to the process log while it is installed.
class LinesLog : public cmn::IProcessLog {
 public:
  LinesLog() = default;
  void WriteAlways(const std::wstring& text) override { Add(text); }
  void Write(int level, const std::wstring& text) override {
    // Lines above level 2 are dropped here, while WriteAlways skips this check.
    if (level <= 2) Add(text);
  }
  std::wstring GetContinuationSeparator() const override { return L"\r\n"; }
  std::vector<std::wstring> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Hands over the lines and leaves the list empty in one step under the lock, so each Take sees
    // just what came since the previous one.
    return std::exchange(lines_, {});
  }

 private:
  void Add(const std::wstring& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(text);
  }
  std::mutex mutex_;
  std::vector<std::wstring> lines_;
};

// Installs a LinesLog for the lifetime of the object. The shared pointer stays a member so that a
// test can read the lines while the process log uses the same object.
struct InstalledLog {
  InstalledLog() : log(std::make_shared<LinesLog>()) { cmn::SetProcessLog(log); }
  ~InstalledLog() { cmn::SetProcessLog(nullptr); }
  std::shared_ptr<LinesLog> log;
};

TEST(MinutePeriodGate, FirstCallArmsAndNextMinuteOpens) {
  // Five seconds into minute 6000. Adding 50 gives second 55 of the same minute, and adding 10
  // more gives second 5 of minute 6001, which opens the gate once.
  int64_t now = 6000 * 60 + 5;
  MinutePeriodGate gate(1, [&] { return now; });
  EXPECT_FALSE(gate.IsNewPeriod());
  now += 50;
  EXPECT_FALSE(gate.IsNewPeriod());
  now += 10;
  EXPECT_TRUE(gate.IsNewPeriod());
  EXPECT_FALSE(gate.IsNewPeriod());

  // Periods are aligned to multiples of five minutes: 6005 / 5 and 6009 / 5 both give 1201, and
  // 6010 / 5 gives 1202.
  now = 6005 * 60;
  MinutePeriodGate five(5, [&] { return now; });
  EXPECT_FALSE(five.IsNewPeriod());
  now += 4 * 60;  // same aligned 5-minute period
  EXPECT_FALSE(five.IsNewPeriod());
  now += 60;
  EXPECT_TRUE(five.IsNewPeriod());
}

TEST(ErrorState, ReportsStartRepeatsOncePerMinuteAndRecovery) {
  InstalledLog installed;
  int64_t now = 7000 * 60;
  ErrorState state(L"Sock::Send", [&] { return now; });

  ErrInfo ok("Test::Op", "t.cpp", 1);
  // A success while the state is already OK is no transition, so nothing is logged.
  state.SetState(ok);
  EXPECT_TRUE(state.IsOk());
  EXPECT_TRUE(installed.log->Take().empty());

  auto fail = [] {
    ErrInfo e("Test::Op", "t.cpp", 2);
    e.SetErrorText(L"send failed");
    return e;
  };
  // Three failures within one minute: the first stays unchecked and carries the transition text,
  // the other two are marked checked but still counted.
  ErrInfo e1 = fail(), e2 = fail(), e3 = fail();
  state.SetState(e1);
  state.SetState(e2);
  state.SetState(e3);
  EXPECT_FALSE(e1.IsChecked());
  EXPECT_NE(e1.GetText().find(L"ErrState: Ok->Error, Info='Sock::Send', ErrCount = 1"), std::wstring::npos);
  EXPECT_TRUE(e2.IsChecked());
  EXPECT_TRUE(e3.IsChecked());

  // A new minute lets one repeat through. Its count is 4 because the two silenced failures are
  // included.
  now += 60;
  ErrInfo e4 = fail();
  state.SetState(e4);
  EXPECT_FALSE(e4.IsChecked());
  EXPECT_NE(e4.GetText().find(L"ErrState: Error->Error, Info='Sock::Send', ErrCount = 4"),
            std::wstring::npos);
  // The two reported errors are still unchecked at this point, so the test settles them itself
  // before it looks at the log.
  for (ErrInfo* e : {&e1, &e4}) e->SetChecked();

  ErrInfo back("Test::Op", "t.cpp", 3);
  state.SetState(back);
  EXPECT_TRUE(state.IsOk());
  auto lines = installed.log->Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            L"Error: ErrState: Error->OK, Info='Sock::Send', ErrCount = 4 Method=ErrorState::SetState "
            L"File=Statistics.cpp:524 ");
  // The state is OK already, so a second success adds no further recovery line.
  state.SetState(back);
  EXPECT_TRUE(installed.log->Take().empty());
}

TEST(DurationStatistics, StepsScaleAndDivider) {
  DurationStatistics stats(L"D");
  stats.Init(1, 1.0);
  // The first step only sets the starting point. The next two give the intervals 5 and 10, hence
  // two steps, sum 15 and an average of 15 / 2 = 7 in whole numbers.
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
  EXPECT_TRUE(std::regex_match(
      text, std::wregex(LR"(D: steps=2 max=10 at \d\d:\d\d:\d\d avg=7 min=5 ratio=1\.000000)")))
      << std::string(text.begin(), text.end());

  // The divider applies to data already gathered: 5, 10 and 15 divided by 5 give 1, 2 and 3.
  stats.SetScale(5, 1.0);
  d = stats.GetData(true);
  EXPECT_EQ(std::vector<int64_t>({d.min, d.max, d.avg, d.sum, d.span}),
            std::vector<int64_t>({1, 2, 1, 3, 3}));

  // After the reset the next step measures from the last timestamp.
  stats.Step(30);
  // Only the interval from 25 to 30 is counted.
  EXPECT_EQ(stats.GetData(true).steps, 1);

  DurationStatistics empty(L"E");
  std::wostringstream out;
  empty.PrintAndReset(out);
  EXPECT_EQ(out.str(), L"E: steps=0");

  // An interval that starts at 0 is not counted, whereas 100 to 130 is, with length 30.
  empty.AddInterval(0, 100);
  EXPECT_EQ(empty.GetData(false).steps, 0);
  empty.AddInterval(100, 130);
  EXPECT_EQ(empty.GetData(false).max, 30);

  DurationStatistics scaled(L"S");
  // The factor 0.5 turns the interval of 20 into 10.
  scaled.Init(1, 0.5);
  scaled.AddInterval(100, 120);
  EXPECT_EQ(scaled.GetData(false).max, 10);
}

TEST(ValueStatistics, SnapshotAndPrint) {
  ValueStatistics stats(L"V", 1.0, 2);
  for (uint64_t v : {1u, 5u, 3u}) stats.AddValue(v);
  // Reading with true also clears the accumulator, which the last check of this test relies on.
  ValueStatisticsData d = stats.GetData(true);
  EXPECT_EQ(d.count, 3u);
  EXPECT_DOUBLE_EQ(d.avg, 3.0);
  std::wostringstream out;
  d.Print(out);
  EXPECT_TRUE(
      std::regex_match(out.str(), std::wregex(LR"(V: steps=3 max=5 at \d\d:\d\d:\d\d avg=3\.00 min=1)")));
  EXPECT_EQ(stats.GetData(false).count, 0u);
}

// A synchronous in-memory debug log installed as the process log, keeping what reaches sniffers.
class SniffedLog : public IDebugLogCallbackSniffer {
 public:
  // Synchronous mode delivers a record before the write returns, so the tests can read the lines
  // directly afterwards. The level is the one under test.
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
    // Uninstalled first, so that no new process log line is routed to a sniffer about to be
    // removed.
    cmn::SetProcessLog(nullptr);
    log->RemoveSniffer(id);
  }
  void OnLogItem(const IDebugLog::LogItem& item) override { lines.push_back(item.text); }

  std::shared_ptr<IDebugLog> log;
  uint64_t id = 0;
  std::vector<std::wstring> lines;
};

TEST(IntervalHistogram, OuterBucketsStatisticsAndLevelGate) {
  int64_t now = 9000 * 60;
  IntervalHistogram h(L"H", [&] { return now; });
  h.Init(false, 1, 1000, 1000, 10, 30);
  h.AddTimestamp(100);
  h.AddTimestamp(105);  // 5: below least
  h.AddTimestamp(145);  // 40: above greatest
  // The range 10 to 30 gives 21 buckets, plus one on each side for values outside it.
  ASSERT_EQ(h.GetBuckets().size(), 23u);
  EXPECT_EQ(h.GetBuckets().front(), 1u);
  EXPECT_EQ(h.GetBuckets().back(), 1u);
  h.Compute();
  EXPECT_EQ(h.GetResults().N, 2u);
  // Outer values count as the bucket next to the range, so the mean is (9 + 31) / 2 = 20 and both
  // lie 11 away from it. Min and Max keep the real intervals 5 and 40.
  EXPECT_DOUBLE_EQ(h.GetResults().E, 20.0);  // buckets 9 and 31
  EXPECT_DOUBLE_EQ(h.GetResults().J, 11.0);
  EXPECT_DOUBLE_EQ(h.GetResults().S, 11.0);
  EXPECT_DOUBLE_EQ(h.GetResults().Min, 5.0);
  EXPECT_DOUBLE_EQ(h.GetResults().Max, 40.0);
  h.printHistogram = true;
  h.extras[L"lost"] = 3;
  std::wstring text = h.GetText();
  EXPECT_TRUE(std::regex_match(
      text,
      std::wregex(LR"(STATISTICS: H: lost=3 N=2, E=20, J=11, S=11, Min=5, Max=40\(\d\d:\d\d:\d\d\.\d\d\d\), )"
                  LR"(Unit=1/1000 Histogram: least:50 greatest:50)")))
      << std::string(text.begin(), text.end());

  {
    // The same histogram is logged under two levels: level 2 suppresses the line and level 3 lets
    // it through unchanged.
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

TEST(DebouncedFlag, FollowsAfterTheDelay) {
  int64_t now = 1000;
  DebouncedFlag flag(false, [&] { return now; });
  flag.switchOnDelayMs = 100;
  // Update returns whether the state changed, not the state itself. The wish starts at 1000, so
  // 1050 is too early and 1100 completes the delay of 100.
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
  // Asking for the current state at 2060 cancels the wish from 2000. The new one starts at 2120,
  // so 2200 is only 80 in and 2220 completes it.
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
