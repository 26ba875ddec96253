/*
 * Checks that a pinned mutex outlives its user's release, and that an unpinned one shared by four
 * threads goes away with the fourth release.
 */
#include "base/ref_counted_mutex_holder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(RefCountedMutexHolderTest, PinnedSurvivesUnpinnedIsDeletedByLastUser) {
  static constinit cmn::RefCountedMutexHolder pinned;
  std::mutex* m = pinned.AddRef(true);
  ASSERT_NE(m, nullptr);
  // The pin made the count 2, so this release leaves 1 and deletes nothing.
  EXPECT_FALSE(pinned.Release());
  EXPECT_EQ(pinned.mutex.load(), m);

  static constinit cmn::RefCountedMutexHolder holder;
  std::vector<std::thread> users;
  std::atomic<std::mutex*> seen[4] = {};
  for (int i = 0; i < 4; ++i) {
    users.emplace_back([&, i] { seen[i] = holder.AddRef(false); });
  }
  for (auto& t : users) t.join();
  for (auto& s : seen) EXPECT_EQ(s.load(), holder.mutex.load());
  EXPECT_FALSE(holder.Release());
  EXPECT_FALSE(holder.Release());
  EXPECT_FALSE(holder.Release());
  EXPECT_TRUE(holder.Release());
  EXPECT_EQ(holder.mutex.load(), nullptr);
}

}  // namespace
