/*
 * Checks the ring mostly from one wrapped starting state, because that is where copies split in
 * two and growth has to reorder samples. Seq makes the expected runs and Contents reads the ring
 * without consuming it, so a test can compare the content and then carry on with the same ring.
 */
#include "rtp/float_ring_buffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

std::vector<float> Seq(float from, size_t n) {
  std::vector<float> v(n);
  std::iota(v.begin(), v.end(), from);
  return v;
}

std::vector<float> Contents(const FloatRingBuffer& ring) {
  std::vector<float> v(ring.Count());
  ring.Read(v.data(), 0, v.size());
  return v;
}

// A ring of capacity 8 whose content {1..6} starts at index 5 and wraps.
FloatRingBuffer Wrapped() {
  FloatRingBuffer ring;
  ring.Reserve(8);
  ring.Write(Seq(100, 5).data(), 5);
  // Only the read position moves, from 0 to 5; the five filler values exist to get it there.
  ring.DropFront(5);
  // Values 1 to 3 land at indices 5 to 7 and 4 to 6 at indices 0 to 2.
  ring.Write(Seq(1, 6).data(), 6);
  return ring;
}

TEST(FloatRingBufferTest, WriteAndReadAcrossTheEnd) {
  FloatRingBuffer ring = Wrapped();
  EXPECT_EQ(ring.Capacity(), 8u);
  EXPECT_EQ(ring.ReadPos(), 5u);
  EXPECT_EQ(Contents(ring), Seq(1, 6));
  std::vector<float> part(4);
  EXPECT_EQ(ring.Read(part.data(), 2, 10), 4u);  // cut to what is held after the offset
  EXPECT_EQ(part, (std::vector<float>{3, 4, 5, 6}));
  EXPECT_EQ(ring.Read(part.data(), 6, 1), 0u);
  EXPECT_EQ(ring.Read(part.data(), 7, 1), 0u);
}

TEST(FloatRingBufferTest, GrowingWrappedContentKeepsOrder) {
  FloatRingBuffer ring = Wrapped();
  ring.Write(Seq(7, 4).data(), 4);  // needs 10: grows, laid out from 0
  EXPECT_EQ(ring.Capacity(), 10u);
  EXPECT_EQ(ring.ReadPos(), 0u);
  EXPECT_EQ(Contents(ring), Seq(1, 10));

  FloatRingBuffer flat;
  flat.Write(Seq(1, 3).data(), 3);
  flat.DropFront(1);
  flat.Reserve(16);  // unwrapped content keeps its indices
  EXPECT_EQ(flat.ReadPos(), 1u);
  EXPECT_EQ(Contents(flat), Seq(2, 2));
}

TEST(FloatRingBufferTest, PeekPopAndDrop) {
  FloatRingBuffer ring = Wrapped();
  // Three samples lie between index 5 and the end, so this run needs no copy.
  const float* run = ring.Peek(3);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(std::vector<float>(run, run + 3), Seq(1, 3));
  run = ring.Peek(5);  // wraps: served from the scratch
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(std::vector<float>(run, run + 5), Seq(1, 5));
  EXPECT_EQ(ring.Peek(7), nullptr);

  std::vector<float> out(3);
  EXPECT_EQ(ring.Pop(out.data(), 3), 3u);  // exactly up to the end of the storage
  EXPECT_EQ(ring.ReadPos(), 0u);
  EXPECT_EQ(Contents(ring), Seq(4, 3));

  ring.DropFront(100);
  EXPECT_EQ(ring.Count(), 0u);
  EXPECT_EQ(ring.Capacity(), 8u);
  ring.Clear();
  EXPECT_EQ(ring.Capacity(), 0u);
  // The storage is empty now, so Pop has to return before it takes a modulo by the capacity.
  EXPECT_EQ(ring.Pop(out.data(), 1), 0u);
}

TEST(FloatRingBufferTest, WriteFromSplitsAtTheEnd) {
  FloatRingBuffer ring = Wrapped();
  ring.DropFront(4);  // read position 1, count 2: free from index 3 to 7, then 0
  std::vector<std::pair<size_t, size_t>> calls;
  float next = 10;
  const bool result = ring.WriteFrom(
      [&](float* dst, size_t n, size_t offset) {
        calls.emplace_back(n, offset);
        // The counter runs on across both calls, so the values 10 to 15 also prove the order of
        // the two pieces.
        for (size_t i = 0; i < n; ++i) dst[i] = next++;
        return offset > 0;
      },
      6);
  // The first call returns false and the second true, which shows that the last result is the one
  // handed back.
  EXPECT_TRUE(result);
  EXPECT_EQ(calls, (std::vector<std::pair<size_t, size_t>>{{5, 0}, {1, 5}}));
  EXPECT_EQ(Contents(ring), (std::vector<float>{5, 6, 10, 11, 12, 13, 14, 15}));
  // With n 0 the writer is not called, so its false cannot show up in the result.
  EXPECT_TRUE(ring.WriteFrom([](float*, size_t, size_t) { return false; }, 0));
}

}  // namespace
