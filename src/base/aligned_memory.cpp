/*
 * Wraps posix_memalign: the alignment, a power of two, is raised to at least pointer size, and a
 * zero size allocates one byte.
 */
#include "base/aligned_memory.h"

#include <cstdlib>

namespace cmn {

void* AlignedAlloc(size_t size, size_t alignment) {
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  void* p = nullptr;
  if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0) return nullptr;
  return p;
}

void AlignedFree(void* p) { free(p); }

}  // namespace cmn
