/*
 * Checks that blocks are aligned and writable for alignments from 1, which is below pointer size,
 * to 4096, and that null can be freed.
 */
#include "base/aligned_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(AlignedMemoryTest, Alignment) {
  for (size_t align : {1u, 16u, 64u, 4096u}) {
    void* p = cmn::AlignedAlloc(1000, align);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
    std::memset(p, 0, 1000);
    cmn::AlignedFree(p);
  }
  cmn::AlignedFree(nullptr);
}

}  // namespace
