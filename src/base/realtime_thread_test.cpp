#include "base/realtime_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_clock.h"
#include "testing/fake_process_log.h"
#include "testing/wait_until.h"

namespace os {
namespace {

using namespace std::chrono_literals;

std::string CurrentThreadName() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(RealtimeThreadTest, RunsTheBodyOnANamedThreadAndStartsAgainAfterJoin) {
  RealtimeThread thread("orv-rt-test-name-too-long");
  for (int run = 0; run < 2; ++run) {
    std::string name;
    std::thread::id id;
    bool current = false;
    ASSERT_TRUE(thread.Start(
        [&] {
          name = CurrentThreadName();
          id = std::this_thread::get_id();
          current = thread.IsCurrent();
        },
        {.realtime = false}));
    // A second start before the join is refused.
    EXPECT_FALSE(thread.Start([] {}));
    thread.Join();
    EXPECT_EQ(name, "orv-rt-test-nam") << run;
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_TRUE(current);
    EXPECT_FALSE(thread.IsCurrent());
  }
}

TEST(RealtimeThreadTest, WakeAndStopEndWaitsAndAWakeBeforeTheStartIsKept) {
  RealtimeThread thread("orv-rt-test");
  std::atomic<bool> woke{false};
  std::atomic<int> waits{0};
  thread.Wake();  // before the body runs: its first wait returns at once
  ASSERT_TRUE(thread.Start(
      [&] {
        thread.Wait();
        woke = true;
        while (!thread.StopRequested()) {
          thread.Wait();
          waits++;
        }
      },
      {.realtime = false}));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return woke.load(); }));
  thread.Stop();
  thread.Join();
  EXPECT_TRUE(thread.StopRequested());
  EXPECT_GE(waits.load(), 1);

  // A stopped thread starts again with the request cleared.
  std::atomic<bool> stoppedAtStart{true};
  ASSERT_TRUE(thread.Start([&] { stoppedAtStart = thread.StopRequested(); }, {.realtime = false}));
  thread.Join();
  EXPECT_FALSE(stoppedAtStart.load());
}

TEST(RealtimeThreadTest, WaitUntilFollowsAFakeClockWithoutRealWaiting) {
  testing_support::FakeClock clock;
  RealtimeThread thread("orv-rt-test", clock);
  const auto deadline = clock.SteadyNow() + 10ms;
  std::atomic<bool> result{true};
  std::atomic<int64_t> returnedAt{0};
  ASSERT_TRUE(thread.Start(
      [&] {
        result = thread.WaitUntil(deadline);
        returnedAt = (thread.Now() - deadline).count();
      },
      {.realtime = false}));
  for (int i = 0; i < 10; ++i) clock.Advance(1ms);
  thread.Join();
  EXPECT_FALSE(result.load());  // the deadline, not a wake-up
  EXPECT_GE(returnedAt.load(), 0);

  // A wake-up ends the wait before the deadline; the clock has not moved.
  const auto later = clock.SteadyNow() + 1h;
  ASSERT_TRUE(thread.Start([&] { result = thread.WaitUntil(later); }, {.realtime = false}));
  thread.Wake();
  thread.Join();
  EXPECT_TRUE(result.load());
  EXPECT_LT(clock.SteadyNow(), later);
}

TEST(RealtimeThreadTest, WaitUntilOnTheSystemClockWaitsForTheDeadline) {
  RealtimeThread thread("orv-rt-test");
  const auto start = cmn::SystemClock().SteadyNow();
  bool result = true;
  ASSERT_TRUE(thread.Start([&] { result = thread.WaitUntil(start + 20ms); }, {.realtime = false}));
  thread.Join();
  EXPECT_FALSE(result);
  EXPECT_GE(cmn::SystemClock().SteadyNow() - start, 20ms);
}

TEST(RealtimeThreadTest, ARefusedPriorityIsLoggedOncePerProcess) {
  testing_support::ScopedFakeLog log;
  auto refusalLines = [&] {
    int n = 0;
    for (const std::wstring& line : log->Lines()) {
      if (line.find(L"Can not set realtime priority") != std::wstring::npos) {
        EXPECT_NE(line.find(L"os::RealtimeThread::Start"), std::wstring::npos) << line;
        ++n;
      }
    }
    return n;
  };
  // Whether the machine grants it decides whether anything is refused; the thread runs either way.
  auto startSome = [] {
    std::atomic<int> ran{0};
    std::vector<std::unique_ptr<RealtimeThread>> threads;
    for (int i = 0; i < 4; ++i) {
      threads.push_back(std::make_unique<RealtimeThread>("orv-rt-test"));
      EXPECT_TRUE(threads.back()->Start([&] { ran++; }));
    }
    for (auto& t : threads) t->Join();
    EXPECT_EQ(ran.load(), 4);
  };
  startSome();
  const int first = refusalLines();
  EXPECT_LE(first, 1);
  startSome();
  // At most one line in the whole process: a refusal already logged (here or by an earlier test)
  // is not logged again.
  EXPECT_EQ(refusalLines(), first);
}

}  // namespace
}  // namespace os
