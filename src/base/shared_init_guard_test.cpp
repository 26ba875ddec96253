/*
 * Checks that six contending threads share one initialisation, that none leaves Acquire before it
 * has finished, and that one of six releases runs the terminator.
 */
#include "base/shared_init_guard.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SharedInitGuardTest, InitOnceUnderContentionTermOnceByLastUser) {
  static constinit cmn::SharedInitGuard guard;
  std::atomic<int> inits{0}, terms{0};
  std::atomic<int> sawUninitialised{0};
  std::vector<std::thread> users;
  for (int i = 0; i < 6; ++i) {
    users.emplace_back([&] {
      guard.Acquire([&] {
        // Keeps init running long enough for other threads to arrive and wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++inits;
      });
      if (inits.load() != 1) ++sawUninitialised;  // every user returns after init finished
    });
  }
  for (auto& t : users) t.join();
  EXPECT_EQ(inits.load(), 1);
  EXPECT_EQ(sawUninitialised.load(), 0);
  int ranTerm = 0;
  for (int i = 0; i < 6; ++i) ranTerm += guard.Release([&] { ++terms; });
  EXPECT_EQ(terms.load(), 1);
  // Release returns true only when it ran the terminator, so the sum counts runs.
  EXPECT_EQ(ranTerm, 1);
  // A later first user initialises again.
  guard.Acquire([&] { ++inits; });
  EXPECT_EQ(inits.load(), 2);
  EXPECT_TRUE(guard.Release([&] { ++terms; }));
}

}  // namespace
