#include "base/spsc_ring.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace os {
namespace {

TEST(SpscRingTest, KeepsOrderThroughFullEmptyAndWrapAround) {
  for (size_t capacity : {size_t{1}, size_t{3}, size_t{4}}) {
    SpscRing<int> ring(capacity);
    EXPECT_EQ(ring.Capacity(), capacity);
    int out = -1;
    EXPECT_FALSE(ring.TryPop(out));
    EXPECT_EQ(out, -1);
    int next = 0, expected = 0;
    // Several rounds of filling and draining in uneven steps, so the indices wrap many times.
    for (int round = 0; round < 10; ++round) {
      while (ring.TryPush(next)) ++next;
      EXPECT_EQ(ring.Size(), capacity);
      int refused = 99;
      EXPECT_FALSE(ring.TryPush(std::move(refused)));
      EXPECT_EQ(refused, 99);
      const size_t take = round % 2 ? capacity : (capacity + 1) / 2;
      for (size_t i = 0; i < take; ++i) {
        ASSERT_TRUE(ring.TryPop(out));
        EXPECT_EQ(out, expected++) << capacity;
      }
      EXPECT_EQ(ring.Size(), capacity - take);
    }
    while (ring.TryPop(out)) EXPECT_EQ(out, expected++);
    EXPECT_TRUE(ring.Empty());
    EXPECT_EQ(expected, next);
  }
}

TEST(SpscRingTest, InPlaceSlotsAreReusedAndMoveOnlyItemsPass) {
  SpscRing<std::vector<int>> ring(2);
  std::vector<int>* first = ring.BeginWrite();
  ASSERT_NE(first, nullptr);
  first->assign({1, 2, 3});
  EXPECT_EQ(ring.BeginRead(), nullptr);  // not published before EndWrite
  ring.EndWrite();
  std::vector<int>* read = ring.BeginRead();
  ASSERT_EQ(read, first);
  EXPECT_EQ(*read, (std::vector<int>{1, 2, 3}));
  ring.EndRead();
  // The slot keeps its memory: the producer refills it in the same place two writes later.
  ring.EndWrite();  // an empty second slot
  EXPECT_EQ(ring.BeginWrite(), first);

  SpscRing<std::unique_ptr<int>> owned(1);
  ASSERT_TRUE(owned.TryPush(std::make_unique<int>(7)));
  std::unique_ptr<int> out;
  ASSERT_TRUE(owned.TryPop(out));
  EXPECT_EQ(*out, 7);
}

// Blocks filled with their sequence number: a consumer that saw a half-written block, or a block
// twice or out of order, fails. ThreadSanitizer checks the publication order.
TEST(SpscRingTest, TwoThreadsHandOverEveryBlockWholeAndInOrder) {
  using Block = std::array<uint32_t, 480>;
  constexpr uint32_t kBlocks = 20000;
  SpscRing<Block> ring(8);
  std::atomic<bool> quit{false};
  std::thread producer([&] {
    for (uint32_t n = 0; n < kBlocks && !quit;) {
      Block* slot = ring.BeginWrite();
      if (!slot) {
        std::this_thread::yield();
        continue;
      }
      slot->fill(n++);
      ring.EndWrite();
    }
  });
  uint32_t expected = 0;
  bool whole = true;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (expected < kBlocks && std::chrono::steady_clock::now() < limit) {
    const Block* block = ring.BeginRead();
    if (!block) {
      std::this_thread::yield();
      continue;
    }
    for (uint32_t v : *block) whole = whole && v == expected;
    ring.EndRead();
    ++expected;
  }
  quit = true;
  producer.join();
  EXPECT_EQ(expected, kBlocks);
  EXPECT_TRUE(whole);
  EXPECT_TRUE(ring.Empty());
}

}  // namespace
}  // namespace os
