#pragma once
#include <cstddef>

namespace cmn {

// Memory aligned to a power of two (at least the pointer size); null on failure.
void* AlignedAlloc(size_t size, size_t alignment);
void AlignedFree(void* p);

}  // namespace cmn
