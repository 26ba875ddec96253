#pragma once
// Test seam: replaces the aligned allocator of AlignedMemoryBuffer (null restores the default).
#include <cstddef>

namespace media::impl {
using AlignedAllocFn = void* (*)(size_t bytes, size_t alignment);
void SetAlignedAllocForTest(AlignedAllocFn fn);
}  // namespace media::impl
