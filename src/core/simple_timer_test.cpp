#include "core/simple_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct FireLog {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int> order;
  std::vector<std::thread::id> threads;

  void Add(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(id);
    threads.push_back(std::this_thread::get_id());
    cv.notify_all();
  }
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return order.size() >= n; });
  }
};

TEST(SimpleTimer, ZeroDelayFiresOnTheTimerThread) {
  FireLog log;
  cmn::SimpleTimerCb timer([&] { log.Add(1); });
  ASSERT_TRUE(timer.Start(0));
  ASSERT_TRUE(log.WaitFor(1));
  EXPECT_NE(log.threads[0], std::this_thread::get_id());
}

std::atomic<int64_t> g_frozenNs{1000000000};

int64_t FrozenClock() { return g_frozenNs.load(); }

TEST(SimpleTimer, EqualDueTimesFireInArmingOrderOnOneThread) {
  FireLog log;
  std::vector<std::unique_ptr<cmn::SimpleTimerCb>> timers;
  for (int i = 0; i < 8; ++i)
    timers.push_back(std::make_unique<cmn::SimpleTimerCb>([&log, i] { log.Add(i); }));
  // A frozen clock gives every timer the same due time; the clock then jumps past it.
  cmn::SetTimerClock(&FrozenClock);
  for (auto& t : timers) ASSERT_TRUE(t->Start(50));
  g_frozenNs += 1000000000;
  bool all = log.WaitFor(8);
  cmn::SetTimerClock(nullptr);
  ASSERT_TRUE(all);
  EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (size_t i = 1; i < log.threads.size(); ++i) EXPECT_EQ(log.threads[i], log.threads[0]);
}

TEST(SimpleTimer, CancelResults) {
  std::atomic<int> fired{0};
  cmn::SimpleTimerCb timer([&] { ++fired; });
  EXPECT_FALSE(timer.Cancel());  // idle
  ASSERT_TRUE(timer.Start(60000));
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
    if (k < 3) timer.Start(1);
  });
  timer.Start(0);
  ASSERT_TRUE(log.WaitFor(3));
  EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
}

TEST(SimpleTimer, DestroyWaitsForTheRunningCallbackAndDisablesTheTimer) {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false;
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  cmn::SimpleTimerCb timer([&] {
    {
      std::lock_guard<std::mutex> lock(m);
      entered = true;
    }
    cv.notify_all();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = true;
  });
  timer.Start(0);
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
  }
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  timer.Destroy();
  EXPECT_TRUE(finished.load());
  releaser.join();
  EXPECT_FALSE(timer.Start(0));
  EXPECT_FALSE(timer.Cancel());
}

TEST(SimpleTimer, DestroyOfAnArmedTimerKeepsItFromFiring) {
  std::atomic<int> fired{0};
  {
    cmn::SimpleTimerCb timer([&] { ++fired; });
    timer.Start(20);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(fired.load(), 0);
}

}  // namespace
