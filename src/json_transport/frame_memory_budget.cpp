#include "json_transport/frame_memory_budget.h"

namespace Network {

bool FrameMemoryBudget::TryTake(size_t bytes) {
  size_t used = used_.load(std::memory_order_relaxed);
  do {
    if (bytes > limit_ || used > limit_ - bytes) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

void FrameMemoryBudget::Give(size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace Network
