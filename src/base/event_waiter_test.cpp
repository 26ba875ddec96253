/*
 * Checks that a signal is kept until one wait takes it, that signals do not add up, and that
 * time-outs and wake-ups from another thread work.
 */
#include "base/event_waiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(EventWaiterTest, AutoResetSemantics) {
  EventWaiter w;
  EXPECT_FALSE(w.Wait(std::chrono::seconds(0)));  // tests once
  w.Set();
  EXPECT_TRUE(w.Wait(std::chrono::seconds(0)));
  EXPECT_FALSE(w.Wait(std::chrono::seconds(0)));  // auto-reset
  w.Set();
  w.Set();
  EXPECT_TRUE(w.Wait(std::chrono::milliseconds(10)));
  EXPECT_FALSE(w.Wait(std::chrono::milliseconds(10)));  // two sets release one wait
  EXPECT_FALSE(w.Wait(std::chrono::milliseconds(-5)));
}

TEST(EventWaiterTest, SetFromAnotherThreadWakesTheWaiter) {
  EventWaiter w;
  std::thread setter([&] {
    // The delay lets the wait begin first, but the test passes in either order because the flag is
    // kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w.Set();
  });
  EXPECT_TRUE(w.Wait(std::chrono::seconds(60)));  // returns on the set, long before the time-out
  setter.join();
}

TEST(EventWaiterTest, OneSecondTimeoutAtItsRealValue) {
  EventWaiter w;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(w.Wait(std::chrono::seconds(1)));
  // Accepts a return up to 10 ms early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(990));
}

}  // namespace
