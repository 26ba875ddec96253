#pragma once
#include <atomic>
#include <cstdint>

namespace cmn {

// One-word lock with a 1 ms sleeping back-off; the word is 0 when free.
void SpinLockAcquire(std::atomic<int32_t>& word);
void SpinLockRelease(std::atomic<int32_t>& word);
inline bool SpinLockIsHeld(const std::atomic<int32_t>& word) { return word.load() != 0; }

}  // namespace cmn
