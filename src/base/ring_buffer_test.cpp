/*
 * Checks a bounded first-in, first-out queue of shared pointers: a full ring refuses a push, an
 * empty one pops null, and order survives wrapping.
 */
#include "base/ring_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(RingBufferTest, CapacityOrderAndWrap) {
  cmn::RingBuffer<int> ring(3);
  EXPECT_EQ(ring.capacity(), 3u);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(ring.Push(std::make_shared<int>(i)));
  EXPECT_FALSE(ring.Push(std::make_shared<int>(4)));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(*ring.Pop(), i);
  EXPECT_EQ(ring.Pop(), nullptr);
  // Wrapping round the end of the slots keeps the order.
  for (int round = 0; round < 5; ++round) {
    EXPECT_TRUE(ring.Push(std::make_shared<int>(round)));
    EXPECT_TRUE(ring.Push(std::make_shared<int>(round + 100)));
    EXPECT_EQ(*ring.Pop(), round);
    EXPECT_EQ(*ring.Pop(), round + 100);
  }
  EXPECT_TRUE(ring.empty());
}

TEST(RingBufferTest, PopReleasesTheSlot) {
  cmn::RingBuffer<int> ring(2);
  auto item = std::make_shared<int>(1);
  ring.Push(item);
  EXPECT_EQ(item.use_count(), 2);
  ring.Pop();
  // The popped pointer was a discarded temporary, so a count of 1 shows that the slot let go of
  // the item too.
  EXPECT_EQ(item.use_count(), 1);
  // With no capacity the ring is full and empty at once.
  cmn::RingBuffer<int> none(0);
  EXPECT_FALSE(none.Push(item));
  EXPECT_EQ(none.Pop(), nullptr);
}

}  // namespace
