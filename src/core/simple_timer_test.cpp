#include "core/simple_timer.h"

#include <gtest/gtest.h>

#include "base_testing/fake_clock.h"
#include "base/mutex.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct FireLog {
  os::Mutex mutex;
  std::condition_variable_any cv;
  std::vector<int> order;
  std::vector<std::thread::id> threads;

  void Add(int id) {
    os::MutexLock lock(mutex);
    order.push_back(id);
    threads.push_back(std::this_thread::get_id());
    cv.notify_all();
  }
  bool WaitFor(size_t n) {
    std::unique_lock<os::Mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return order.size() >= n; });
  }
};

TEST(SimpleTimer, ZeroDelayFiresOnTheTimerThread) {
  FireLog log;
  cmn::SimpleTimerCb timer([&] { log.Add(1); });
  ASSERT_TRUE(timer.Start(0ms));
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_NE(log.threads[0], std::this_thread::get_id());
}

// Sets a fake clock for the timer service for the length of a test.
struct ScopedTimerClock {
  ScopedTimerClock() { cmn::SetTimerClock(&clock); }
  ~ScopedTimerClock() { cmn::SetTimerClock(nullptr); }
  testing_support::FakeClock clock;
};

TEST(SimpleTimer, EqualDueTimesFireInArmingOrderOnOneThread) {
  FireLog log;
  std::vector<std::unique_ptr<cmn::SimpleTimerCb>> timers;
  for (int i = 0; i < 8; ++i)
    timers.push_back(std::make_unique<cmn::SimpleTimerCb>([&log, i] { log.Add(i); }));
  // A standing clock gives every timer the same due time; the clock then jumps past it.
  ScopedTimerClock fake;
  for (auto& t : timers) ASSERT_TRUE(t->Start(50ms));
  fake.clock.Advance(std::chrono::milliseconds(50));
  ASSERT_TRUE(log.WaitFor(8));
  EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (size_t i = 1; i < log.threads.size(); ++i) EXPECT_EQ(log.threads[i], log.threads[0]);
}

TEST(SimpleTimer, CancelResults) {
  std::atomic<int> fired{0};
  cmn::SimpleTimerCb timer([&] { ++fired; });
  EXPECT_FALSE(timer.Cancel());  // idle
  ASSERT_TRUE(timer.Start(60000ms));
  EXPECT_TRUE(timer.Cancel());
  EXPECT_FALSE(timer.Cancel());
  EXPECT_EQ(fired.load(), 0);
}

TEST(SimpleTimer, RearmFromTheCallbackMakesAPeriodicTimer) {
  FireLog log;
  cmn::SimpleTimerCb timer;
  std::atomic<int> n{0};
  timer.SetCallback([&] {
    int k = ++n;
    log.Add(k);
    if (k < 3) timer.Start(1ms);
  });
  timer.Start(0ms);
  ASSERT_TRUE(log.WaitFor(3));
  EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
}

TEST(SimpleTimer, DestroyWaitsForTheRunningCallbackAndDisablesTheTimer) {
  os::Mutex m;
  std::condition_variable_any cv;
  bool entered = false;
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  cmn::SimpleTimerCb timer([&] {
    {
      os::MutexLock lock(m);
      entered = true;
    }
    cv.notify_all();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = true;
  });
  timer.Start(0ms);
  {
    std::unique_lock<os::Mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
  }
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  timer.Destroy();
  EXPECT_TRUE(finished.load());
  releaser.join();
  EXPECT_FALSE(timer.Start(0ms));
  EXPECT_FALSE(timer.Cancel());
}

TEST(SimpleTimer, DestroyOfAnArmedTimerKeepsItFromFiring) {
  ScopedTimerClock fake;
  FireLog log;
  {
    cmn::SimpleTimerCb timer([&] { log.Add(1); });
    timer.Start(20ms);
  }
  fake.clock.Advance(std::chrono::milliseconds(20));
  // A timer armed later fires after any that was still due: the destroyed one never did.
  cmn::SimpleTimerCb marker([&] { log.Add(2); });
  ASSERT_TRUE(marker.Start(0ms));
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_EQ(log.order, (std::vector<int>{2}));
}

TEST(SimpleTimer, FakeClockDrivesTheTimersWithoutRealWaiting) {
  ScopedTimerClock fake;
  FireLog log;
  cmn::SimpleTimerCb late([&] { log.Add(2); });
  cmn::SimpleTimerCb early([&] { log.Add(1); });
  ASSERT_TRUE(late.Start(1h));
  ASSERT_TRUE(early.Start(1min));
  fake.clock.Advance(std::chrono::seconds(60));
  ASSERT_TRUE(log.WaitFor(1));
  fake.clock.Advance(std::chrono::minutes(59));
  ASSERT_TRUE(log.WaitFor(2));
  EXPECT_EQ(log.order, (std::vector<int>{1, 2}));
}

// Destroys (and may delete) a timer from a callback: its own, or another one due in the same pass.
class SelfEndingTimer : public cmn::SimpleTimer {
 public:
  std::function<void()> onTimer;
  void OnTimer() override { onTimer(); }
};

TEST(SimpleTimer, DestroyFromACallbackDoesNotWait) {
  ScopedTimerClock fake;
  FireLog log;

  // Destroy from its own callback, then a restart is refused.
  auto own = std::make_unique<SelfEndingTimer>();
  bool restarted = true;
  own->onTimer = [&] {
    own->Destroy();
    restarted = own->Start(0ms);
    log.Add(1);
  };
  // Deleted by its own callback: the service must not touch it afterwards (ASan checks).
  auto* deleted = new SelfEndingTimer();
  deleted->onTimer = [&log, deleted] {
    log.Add(2);
    delete deleted;
  };
  // The first of a pass destroys the third, which is already taken for firing: it never fires.
  SelfEndingTimer first;
  SelfEndingTimer third;
  first.onTimer = [&] {
    third.Destroy();
    log.Add(3);
  };
  third.onTimer = [&] { log.Add(99); };

  ASSERT_TRUE(own->Start(10ms));
  ASSERT_TRUE(deleted->Start(10ms));
  ASSERT_TRUE(first.Start(20ms));
  ASSERT_TRUE(third.Start(20ms));
  fake.clock.Advance(std::chrono::milliseconds(20));
  ASSERT_TRUE(log.WaitFor(3));
  // A later timer shows that the pass has ended.
  cmn::SimpleTimerCb marker([&] { log.Add(4); });
  ASSERT_TRUE(marker.Start(0ms));
  ASSERT_TRUE(log.WaitFor(4));
  EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(restarted);
  EXPECT_FALSE(third.Start(0ms));
}

}  // namespace
