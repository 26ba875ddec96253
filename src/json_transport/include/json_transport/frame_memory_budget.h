#pragma once
// The bytes of partly received frames (texts and attachments) that the links of one manager may
// hold together. A link that finds the budget full waits (reads nothing) until it has room; room is
// made by closing the links that have held their frames the longest. A link is closed for its own
// memory only when its frame alone would pass the bound.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace Network {

class FrameMemoryBudget {
 public:
  static constexpr size_t kDefaultLimit = size_t{64} << 20;
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit FrameMemoryBudget(size_t limit = kDefaultLimit) : limit_(limit) {}
  FrameMemoryBudget(const FrameMemoryBudget&) = delete;
  FrameMemoryBudget& operator=(const FrameMemoryBudget&) = delete;

  // Takes bytes from the budget; false (and nothing taken) when the total would pass the limit.
  bool TryTake(size_t bytes);
  // Gives bytes back and tells the waiting links that there may be room.
  void Give(size_t bytes);
  size_t Used() const { return used_.load(std::memory_order_relaxed); }
  size_t Limit() const { return limit_; }

  // The links' accounts, named by an id of their own (their meter). A holder holds bytes since
  // `since`; `evict` closes its link. A waiter's `wake` is called (any thread, no lock held) when
  // bytes come back. Both callbacks may run after the account left, so they must not reach a link
  // that is gone.
  void Hold(const void* id, TimePoint since, std::function<void()> evict);
  void Unhold(const void* id);
  void Wait(const void* id, std::function<void()> wake);
  void Unwait(const void* id);

  // Closes holders other than `self`, the longest holding first, until `bytes` more would fit.
  // Called with no lock held. When another thread is making room already it returns at once: what
  // that one frees wakes the waiters.
  void MakeRoom(const void* self, size_t bytes);

  size_t Waiting() const;

 private:
  struct Holder {
    TimePoint since;
    uint64_t order = 0;  // ties of `since` go to the first
    std::function<void()> evict;
    bool evicted = false;
  };

  const size_t limit_;
  std::atomic<size_t> used_{0};
  std::atomic<bool> makingRoom_{false};
  mutable os::Mutex mutex_;
  uint64_t nextOrder_ GUARDED_BY(mutex_) = 0;
  std::map<const void*, Holder> holders_ GUARDED_BY(mutex_);
  std::map<const void*, std::function<void()>> waiters_ GUARDED_BY(mutex_);
};

}  // namespace Network
