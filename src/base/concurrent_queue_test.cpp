/*
 * Tests the queue from both ends, after closing, through its lock object and under several
 * producers. Pushes report whether the queue was empty beforehand. Pops on an empty queue give
 * null for pointer elements, or false in the form that fills an argument.
 */
#include "base/concurrent_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using Q = ConcurrentQueue<std::shared_ptr<int>>;
std::shared_ptr<int> P(int v) { return std::make_shared<int>(v); }

TEST(ConcurrentQueueTest, PushResultsTellWhetherEmpty) {
  Q q;
  EXPECT_TRUE(q.PushFront(P(1)));
  EXPECT_FALSE(q.PushFront(P(2)));
  EXPECT_FALSE(q.PushBack(P(3)));
  EXPECT_EQ(q.size(), 3u);
}

TEST(ConcurrentQueueTest, BothEnds) {
  Q q;
  for (int i = 1; i <= 3; ++i) q.PushFront(P(i));
  // PushFront then TryPopBack comes out in push order.
  EXPECT_EQ(*q.TryPopBack(), 1);
  EXPECT_EQ(*q.TryPopBack(), 2);
  // Only 3 is left at this point, so pushing 9 at the back makes the front pops give 3 and then 9.
  q.PushBack(P(9));
  EXPECT_EQ(*q.TryPop(), 3);
  EXPECT_EQ(*q.TryPop(), 9);
  EXPECT_EQ(q.TryPop(), nullptr);
  EXPECT_EQ(q.TryPopBack(), nullptr);
}

TEST(ConcurrentQueueTest, CloseDropsLaterPushes) {
  Q q;
  q.PushBack(P(1));
  q.close();
  EXPECT_TRUE(q.closed());
  // Closing keeps the elements already queued: 1 can still be popped below, while 2, 3 and 4 never
  // get in.
  EXPECT_FALSE(q.PushFront(P(2)));  // not empty before; dropped
  q.PushBack(P(3));
  q.Lock().PushBack(P(4));
  EXPECT_EQ(q.size(), 1u);
  EXPECT_EQ(*q.TryPop(), 1);
  EXPECT_TRUE(q.PushBack(P(5)));  // empty before, still dropped
  EXPECT_EQ(q.size(), 0u);
}

TEST(ConcurrentQueueTest, LockedBulkPushAndRecordsWithDefaultValues) {
  ConcurrentQueue<int> q;
  {
    auto locked = q.Lock();
    locked.PushBack(0);
    locked.PushBack(1);
    locked.PushFront(-1);
    EXPECT_EQ(locked.size(), 3u);
  }
  int v = 99;
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v, -1);
  ASSERT_TRUE(q.TryPop(v));
  EXPECT_EQ(v, 0);  // a 0 element is told apart from an empty queue
  ASSERT_TRUE(q.TryPopBack(v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(q.TryPop(v));
}

TEST(ConcurrentQueueTest, ManyProducersOneConsumerLoseNothing) {
  ConcurrentQueue<int> q;
  constexpr int kPerThread = 2000;
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    producers.emplace_back([&q, t] {
      for (int i = 0; i < kPerThread; ++i) (i % 2 ? q.PushBack(t) : q.PushFront(t));
    });
  }
  long long taken = 0;
  int v;
  // Counts to 4 * 2000 = 8000 while the producers are still running; a lost element would keep
  // this loop from ending.
  while (taken < 4 * kPerThread) {
    if (q.TryPopBack(v)) ++taken;
  }
  for (auto& p : producers) p.join();
  EXPECT_EQ(q.size(), 0u);
}

}  // namespace
