/*
 * Checks the buffer's visible contract: capacity rounding, zeroed guards, forced shrinking,
 * borrowed memory, front erasure, gap filling and the logging of failed allocations. Most cases
 * fill a buffer with a counting pattern, so a surviving byte tells which position it came from.
 * The last test swaps the process-wide allocator hook and log, and puts both back before it
 * compares the lines.
 */
#include "media/aligned_memory_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "aligned_memory_hooks.h"
#include "base/process_log.h"
#include "base_testing/fake_process_log.h"

namespace media {
namespace {

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Writes 1, 2, 3 and so on, so byte i holds i + 1 (wrapping after 255). A failed ASSERT leaves
// only this helper, not the test that called it.
void Fill(AlignedMemoryBuffer& buffer, uint64_t n) {
  ASSERT_TRUE(buffer.Resize(n));
  std::iota(buffer.GetData(), buffer.GetData() + n, uint8_t{1});
}

TEST(AlignedMemoryBufferTest, CapacityRoundsUpWithZeroGuards) {
  struct Case {
    uint64_t request, capacity;
  } cases[] = {{1, 32}, {32, 32}, {33, 64}, {1000, 1024}};
  for (const Case& c : cases) {
    AlignedMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Reserve(c.request));
    EXPECT_EQ(buffer.GetCapacity(), c.capacity);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 32, 0u);
    // Reads outside the usable range on purpose: the guards lie directly before the data and
    // directly after the rounded capacity, not after the requested size.
    EXPECT_TRUE(AllZero(buffer.GetData() - 32, 32));
    EXPECT_TRUE(AllZero(buffer.GetData() + buffer.GetCapacity(), 32));
  }
}

TEST(AlignedMemoryBufferTest, ForcedReserveShrinksAndEmpties) {
  AlignedMemoryBuffer buffer;
  ASSERT_TRUE(buffer.Reserve(4096));
  Fill(buffer, 100);
  ASSERT_TRUE(buffer.Reserve(10, true));
  EXPECT_EQ(buffer.GetCapacity(), 32u);
  // The size is cut to the rounded capacity of 32 rather than to the 10 bytes asked for, so the
  // last byte kept is the 32nd of the pattern.
  EXPECT_EQ(buffer.GetSize(), 32u);
  EXPECT_EQ(buffer.GetData()[31], 32);
  ASSERT_TRUE(buffer.Reserve(0, true));
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  EXPECT_EQ(buffer.GetSize(), 0u);

  uint8_t external[64] = {};
  buffer.AttachExternal(external, 64, 10);
  // Forcing an owned buffer to 0 frees it, but on borrowed memory the same call succeeds without
  // changing anything.
  EXPECT_TRUE(buffer.Reserve(0, true));
  EXPECT_EQ(buffer.GetData(), external);
  EXPECT_EQ(buffer.GetSize(), 10u);
  EXPECT_FALSE(buffer.Resize(100));
  EXPECT_EQ(buffer.GetSize(), 10u);
  EXPECT_FALSE(buffer.Reserve(65));
  EXPECT_TRUE(buffer.Resize(64));
  buffer.AttachExternal(external, 16, 40);  // a size beyond the capacity is cut
  EXPECT_EQ(buffer.GetSize(), 16u);
}

TEST(AlignedMemoryBufferTest, EraseFront) {
  struct Case {
    uint64_t erase;
    bool result;
    uint64_t left;
  } cases[] = {{0, true, 10}, {3, true, 7}, {10, true, 0}, {11, false, 0}};
  // Erasing 3 of 10 leaves 7 bytes starting with the value 4. Erasing 11 also empties the buffer,
  // but reports false.
  for (const Case& c : cases) {
    AlignedMemoryBuffer buffer;
    Fill(buffer, 10);
    EXPECT_EQ(buffer.EraseFront(c.erase), c.result);
    EXPECT_EQ(buffer.GetSize(), c.left);
    if (c.left) { EXPECT_EQ(buffer.GetData()[0], 1 + c.erase); }
  }
}

TEST(AlignedMemoryBufferTest, PutDataZeroFillsTheGap) {
  AlignedMemoryBuffer buffer;
  ASSERT_TRUE(buffer.Reserve(32));
  std::memset(buffer.GetData(), 0xAB, 32);  // stale bytes must not survive in the gap
  const uint8_t data[4] = {9, 8, 7, 6};
  ASSERT_TRUE(buffer.PutDataToBuffer(8, data, 4));
  EXPECT_EQ(buffer.GetCapacity(), 32u);
  EXPECT_EQ(buffer.GetSize(), 12u);
  EXPECT_TRUE(AllZero(buffer.GetData(), 8));
  EXPECT_EQ(std::memcmp(buffer.GetData() + 8, data, 4), 0);

  // A null source is accepted with length 0: the call only moves the end to 40, which grows the
  // capacity to 64, keeps the first 12 bytes and zeroes the other 28.
  ASSERT_TRUE(buffer.PutDataToBuffer(40, nullptr, 0));
  EXPECT_EQ(buffer.GetSize(), 40u);
  EXPECT_EQ(buffer.GetData()[8], 9);
  EXPECT_TRUE(AllZero(buffer.GetData() + 12, 28));

  uint8_t external[16] = {};
  buffer.AttachExternal(external, 16, 0);
  ASSERT_TRUE(buffer.PutDataToBuffer(14, data, 4));  // only what fits
  EXPECT_EQ(buffer.GetSize(), 16u);
  EXPECT_EQ(external[15], 8);
  // An offset beyond the borrowed capacity fails before the size is touched.
  EXPECT_FALSE(buffer.PutDataToBuffer(20, data, 4));
}

std::atomic<bool> g_failAlloc{false};
void* MaybeFailingAlloc(size_t bytes, size_t alignment) {
  if (g_failAlloc.load()) return nullptr;
  // The size is rounded up because aligned_alloc may demand a multiple of the alignment.
  return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
}

TEST(AlignedMemoryBufferTest, OneLogLinePerRunOfFailures) {
  auto log = std::make_shared<testing_support::FakeProcessLog>(testing_support::FakeProcessLog::kAlwaysOnly,
                                                               L"\r\n");
  auto previous = cmn::GetProcessLog();
  cmn::SetProcessLog(log);
  impl::SetAlignedAllocForTest(&MaybeFailingAlloc);

  AlignedMemoryBuffer buffer;
  // This successful allocation also sets the shared failure count to 0, whatever earlier tests
  // left in it.
  Fill(buffer, 20);
  g_failAlloc = true;
  EXPECT_FALSE(buffer.Resize(100));
  // Second failure of the same run, hence no line of its own; the old block and its 20 bytes must
  // survive both failures.
  EXPECT_FALSE(buffer.Reserve(255, true));
  EXPECT_EQ(buffer.GetSize(), 20u);
  EXPECT_EQ(buffer.GetData()[19], 20);
  g_failAlloc = false;
  AlignedMemoryBuffer other;
  // A success in another buffer ends the run, so the failure after it is logged again.
  EXPECT_TRUE(other.Reserve(1));
  g_failAlloc = true;
  EXPECT_FALSE(other.Reserve(64));
  g_failAlloc = false;
  EXPECT_FALSE(other.PutDataToBuffer(0, nullptr, 5));

  impl::SetAlignedAllocForTest(nullptr);
  cmn::SetProcessLog(previous);
  EXPECT_EQ(log->Lines(),
            (std::vector<std::wstring>{
                L"AlignedMemoryBuffer::_AllocateBufferMemory - aligned_malloc() has failed to allocate 100 "
                L"(0x64) bytes",
                L"AlignedMemoryBuffer::_AllocateBufferMemory - aligned_malloc() has failed to allocate 64 "
                L"(0x40) bytes",
                L"AlignedMemoryBuffer::PutDataToBuffer(): !pt_data"}));
}

}  // namespace
}  // namespace media
