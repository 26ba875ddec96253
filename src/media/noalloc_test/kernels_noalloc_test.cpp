/*
 * Checks that the sample kernels do not allocate through operator new. The global allocation
 * operators are replaced by versions that count calls while a flag is up. The test prepares its
 * buffers, raises the flag around a run of kernel calls and expects a count of zero. A direct call
 * to malloc inside a kernel would not be counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "media/sample_kernels.h"

// Every allocation of this program goes through malloc, counted while a test asks for it.
namespace {
// Both atomics are constant-initialised, so allocations made by static constructors before main
// already find them ready.
std::atomic<bool> g_counting{false};
std::atomic<size_t> g_allocations{0};

// Returns null on failure: the throwing operators turn that into bad_alloc, the nothrow ones pass
// it on.
void* Allocate(size_t size, size_t alignment) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
  // malloc(0) may return null, which the throwing operators would take for a lack of memory.
  if (size == 0) size = 1;
  // The plain operators pass alignment 0 and end up here, as malloc already aligns for
  // max_align_t.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at
  // 64 become 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
}  // namespace

void* operator new(size_t n) {
  if (void* p = Allocate(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new(size_t n, std::align_val_t a) {
  if (void* p = Allocate(n, static_cast<size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, static_cast<size_t>(a));
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, static_cast<size_t>(a));
}
// free accepts blocks from malloc and aligned_alloc alike, so the delete forms can ignore size and
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace SampleFormatConvert {
namespace {

TEST(SampleKernelsNoAllocTest, KernelsDoNotAllocate) {
  // Allocated before counting starts, with 512 samples each to cover the largest call.
  std::vector<float> f32(64 * 8, 0.25f), out(64 * 8);
  std::vector<int16_t> s16(64 * 8, 100);
  const void* arrays[2] = {f32.data(), f32.data() + 64};
  void* outArrays[2] = {out.data(), out.data() + 64};
  g_allocations = 0;
  g_counting = true;
  Deinterleave(out.data(), 32, true, s16.data(), 64, 2, 16, false);
  Interleave(s16.data(), 16, false, f32.data(), 64, 3, 32, true);
  ConvertAudioSamples(out.data(), 32, true, 3, 64, 3, 0, s16.data(), 16, false, 1, 64, 2, 1, 50);
  InsertMaskedI2P(out.data(), 32, true, s16.data(), 64, 4, 0b0101, 16, false);
  ExtractMaskedP2I(s16.data(), 16, false, f32.data(), 64, 4, 0b1010, 32, true);
  MixMasked(out.data(), 32, true, s16.data(), 16, false, 64, 2, 3, 0.5, 0.5);
  DownmixToMono(out.data(), 32, true, s16.data(), 16, false, 64, 4);
  WritePlanesFromChannels(s16.data(), 16, false, 0, 64, arrays, 32, true, 0, 64, 2);
  ReadInterleavedToChannels(outArrays, 32, true, 0, s16.data(), 16, false, 0, 64, 2);
  SilenceMaskedI(out.data(), 32, true, 64, 4, 0b0110);
  SilenceRangeP(out.data(), 32, true, 3, 10, 64, 4);
  // Lowered before the check, because the test framework may itself allocate.
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0u);
}

}  // namespace
}  // namespace SampleFormatConvert
