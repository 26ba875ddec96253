#pragma once
// What one link holds of partly received frames (a text, an attachment, a binary frame): the bytes
// charged to the manager's budget and the time of the last byte that arrived, for the rule that a
// frame without progress closes its link. Thread-safe: the reader charges on the network thread, a
// close may let go from any thread.

#include <chrono>
#include <cstddef>
#include <memory>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "json_transport/frame_memory_budget.h"

namespace Network {

class PartialFrameMeter {
 public:
  // budget empty: nothing is bounded, only counted. clock null: the system clock.
  explicit PartialFrameMeter(std::shared_ptr<FrameMemoryBudget> budget = {}, const cmn::Clock* clock = nullptr);
  ~PartialFrameMeter();
  PartialFrameMeter(const PartialFrameMeter&) = delete;
  PartialFrameMeter& operator=(const PartialFrameMeter&) = delete;

  // Bytes that stay buffered after a chunk; false (nothing taken) when the budget would pass its
  // limit. After Close nothing is taken and the answer is true.
  bool Take(size_t bytes);
  // Gives back bytes taken before (their frame is complete or dropped).
  void Give(size_t bytes);
  // Gives back everything; later Take and Give are ignored.
  void Close();

  size_t Bytes() const;
  // A frame is partly received and no byte of it arrived for longer than timeout.
  bool IsStalled(std::chrono::steady_clock::duration timeout) const;
  // 0 without a budget.
  size_t Limit() const { return budget_ ? budget_->Limit() : 0; }

 private:
  const std::shared_ptr<FrameMemoryBudget> budget_;
  const cmn::Clock& clock_;
  mutable os::Mutex mutex_;
  size_t bytes_ GUARDED_BY(mutex_) = 0;
  bool closed_ GUARDED_BY(mutex_) = false;
  cmn::Clock::SteadyTime lastProgress_ GUARDED_BY(mutex_){};
};

}  // namespace Network
