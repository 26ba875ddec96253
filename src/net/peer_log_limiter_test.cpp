#include "net/peer_log_limiter.h"

#include <gtest/gtest.h>

#include "base_testing/fake_clock.h"
#include "testing/net_test_log.h"

namespace Network {
namespace {

using namespace std::chrono_literals;

TEST(PeerLogLimiter, WritesTheFirstLinesOfAPeriodAndSummarisesTheRest) {
  testing_support::FakeClock clock;
  PeerLogLimiter limiter(L"link 7", {.linesPerPeriod = 3, .period = 60s, .clock = &clock});
  const auto logKept = net_testing::MakeLog(true);
  testing_support::FakeProcessLog& log = *logKept;
  int built = 0;
  auto line = [&] {
    ++built;
    return std::wstring(L"bad frame");
  };
  for (int i = 0; i < 10; ++i) limiter.Write(&log, 0, line);
  EXPECT_EQ(built, 3);  // held-back lines are not even formatted
  EXPECT_EQ(log.Count(L"bad frame"), 3);
  EXPECT_EQ(limiter.Suppressed(), 7u);

  clock.Advance(59s);
  limiter.Write(&log, 0, line);
  EXPECT_EQ(limiter.Suppressed(), 8u);

  clock.Advance(1s);  // a new period: the summary goes out just before its first line
  limiter.Write(&log, 0, line);
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], L"link 7: 8 more log lines caused by the peer were not written");
  EXPECT_EQ(lines[4], L"bad frame");
  EXPECT_EQ(limiter.Suppressed(), 0u);
}

TEST(PeerLogLimiter, AdmitAndFlush) {
  testing_support::FakeClock clock;
  PeerLogLimiter limiter(L"L", {.linesPerPeriod = 1, .period = 60s, .clock = &clock});
  std::wstring summary = L"stale";
  EXPECT_TRUE(limiter.Admit(&summary));
  EXPECT_TRUE(summary.empty());
  EXPECT_FALSE(limiter.Admit(&summary));
  EXPECT_FALSE(limiter.Admit(nullptr));

  // A link that closes writes what it held back; nothing is written twice.
  const auto logKept = net_testing::MakeLog(true);
  testing_support::FakeProcessLog& log = *logKept;
  limiter.Flush(&log, 0);
  limiter.Flush(&log, 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], L"L: 2 more log lines caused by the peer were not written");

  // Without a place for the summary, Admit keeps the count for later.
  EXPECT_FALSE(limiter.Admit(nullptr));
  clock.Advance(2min);
  EXPECT_TRUE(limiter.Admit(nullptr));
  EXPECT_EQ(limiter.TakeSummary(), L"L: 1 more log lines caused by the peer were not written");
}

}  // namespace
}  // namespace Network
