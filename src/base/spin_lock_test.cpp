/*
 * Checks mutual exclusion with three threads that share one counter.
 */
#include "base/spin_lock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SpinLockTest, ExcludesOtherThreads) {
  static constinit std::atomic<int32_t> word{0};
  // Not atomic, so increments lost to overlapping holders would leave it short of 3 * 50 = 150.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        cmn::SpinLockAcquire(word);
        ++counter;
        cmn::SpinLockRelease(word);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 150);
  EXPECT_FALSE(cmn::SpinLockIsHeld(word));
}

}  // namespace
