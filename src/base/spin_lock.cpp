/*
 * Builds a lock on one atomic word, 0 when free and 1 when held, sleeping 1 ms between attempts.
 */
#include "base/spin_lock.h"

#include <chrono>
#include <thread>

namespace cmn {

void SpinLockAcquire(std::atomic<int32_t>& word) {
  for (;;) {
    int32_t expected = 0;
    if (word.compare_exchange_strong(expected, 1)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void SpinLockRelease(std::atomic<int32_t>& word) { word.exchange(0); }

}  // namespace cmn
