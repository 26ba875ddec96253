/*
 * Shares one byte limit among many users. TryTake counts bytes in or refuses, and Give returns
 * them and wakes the registered waiters. MakeRoom evicts holders, longest held first, until the
 * request would fit; it reserves nothing, so the caller still has to use TryTake. The count is
 * atomic, while holders and waiters are guarded by the mutex.
 */
#include "json_transport/frame_memory_budget.h"

#include <vector>

namespace Network {

bool FrameMemoryBudget::TryTake(size_t bytes) {
  size_t used = used_.load(std::memory_order_relaxed);
  do {
    // Subtracting from the limit avoids an overflowing sum; the first test keeps the subtraction
    // from wrapping.
    if (bytes > limit_ || used > limit_ - bytes) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

void FrameMemoryBudget::Give(size_t bytes) {
  if (bytes == 0) return;
  used_.fetch_sub(bytes, std::memory_order_relaxed);
  std::vector<std::function<void()>> wakes;
  {
    os::MutexLock lock(mutex_);
    // Copied under the lock and called after it, so a wake may call back into the budget.
    for (const auto& [id, wake] : waiters_) wakes.push_back(wake);
  }
  for (const auto& wake : wakes)
    if (wake) wake();
}

void FrameMemoryBudget::Hold(const void* id, TimePoint since, std::function<void()> evict) {
  os::MutexLock lock(mutex_);
  holders_[id] = Holder{since, nextOrder_++, std::move(evict), false};
}

void FrameMemoryBudget::Unhold(const void* id) {
  // Declared before the lock, so it is destroyed after the unlock.
  std::function<void()> dropped;  // released outside the lock
  os::MutexLock lock(mutex_);
  auto it = holders_.find(id);
  if (it == holders_.end()) return;
  dropped = std::move(it->second.evict);
  holders_.erase(it);
}

void FrameMemoryBudget::Wait(const void* id, std::function<void()> wake) {
  os::MutexLock lock(mutex_);
  waiters_[id] = std::move(wake);
}

void FrameMemoryBudget::Unwait(const void* id) {
  std::function<void()> dropped;
  os::MutexLock lock(mutex_);
  auto it = waiters_.find(id);
  if (it == waiters_.end()) return;
  dropped = std::move(it->second);
  waiters_.erase(it);
}

size_t FrameMemoryBudget::Waiting() const {
  os::MutexLock lock(mutex_);
  return waiters_.size();
}

void FrameMemoryBudget::MakeRoom(const void* self, size_t bytes) {
  // One pass at a time; others return at once and are woken at the end.
  if (makingRoom_.exchange(true)) return;
  for (;;) {
    std::function<void()> evict;
    {
      os::MutexLock lock(mutex_);
      const size_t used = used_.load(std::memory_order_relaxed);
      if (bytes <= limit_ && used <= limit_ - bytes) break;
      Holder* longest = nullptr;
      for (auto& [id, holder] : holders_) {
        if (id == self || holder.evicted) continue;
        if (!longest || holder.since < longest->since ||
            (holder.since == longest->since && holder.order < longest->order))
          longest = &holder;
      }
      if (!longest) break;
      // Marked so that no holder is picked twice, which also ends the loop when evicting frees
      // nothing.
      longest->evicted = true;
      evict = longest->evict;
    }
    if (evict) evict();
  }
  makingRoom_.store(false);
  // A waiter that found this pass busy gave up; each looks again.
  std::vector<std::function<void()>> wakes;
  {
    os::MutexLock lock(mutex_);
    for (const auto& [id, wake] : waiters_)
      if (id != self) wakes.push_back(wake);
  }
  for (const auto& wake : wakes)
    if (wake) wake();
}

}  // namespace Network
