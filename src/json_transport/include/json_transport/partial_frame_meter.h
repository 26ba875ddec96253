#pragma once
// What one link holds of partly received frames (a text, an attachment, a binary frame): the bytes
// charged to the manager's budget, the bytes it owes when the budget was full, and the time of the
// last byte that arrived, for the rule that a frame without progress closes its link. Thread-safe:
// the reader charges on the network thread, a close may let go from any thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "json_transport/frame_memory_budget.h"

namespace Network {

class PartialFrameMeter {
 public:
  enum class Charge {
    Taken,    // charged
    Owed,     // kept, but the budget is full: the link reads no more until Settle succeeds
    Refused,  // the link's own frames alone would pass the budget
  };

  // budget empty: nothing is bounded, only counted. clock null: the system clock.
  explicit PartialFrameMeter(std::shared_ptr<FrameMemoryBudget> budget = {}, const cmn::Clock* clock = nullptr);
  ~PartialFrameMeter();
  PartialFrameMeter(const PartialFrameMeter&) = delete;
  PartialFrameMeter& operator=(const PartialFrameMeter&) = delete;

  // The link's part in making room, set once before the first Take: `evict` closes the link (the
  // budget needs room and this link has held its frame the longest), `wake` tells a waiting link to
  // Settle again. Neither runs with a lock of the meter held.
  void SetCallbacks(std::function<void()> evict, std::function<void()> wake);

  // Bytes that stay buffered after a chunk. After Close everything is Taken.
  Charge Take(size_t bytes);
  // Pays what is owed, first making room by closing the links that hold the budget longest; true
  // when nothing is owed any more. Called with no lock of the link held.
  bool Settle();
  bool Owes() const;
  // Gives back bytes taken before (their frame is complete or dropped).
  void Give(size_t bytes);
  // Gives back everything; later Take and Give are ignored.
  void Close();

  size_t Bytes() const;
  // A frame is partly received and no byte of it arrived for longer than timeout; a link waiting
  // for the budget is not stalled.
  bool IsStalled(std::chrono::steady_clock::duration timeout) const;
  // 0 without a budget.
  size_t Limit() const { return budget_ ? budget_->Limit() : 0; }
  // Why a Refused charge closes its link.
  std::wstring RefusedText() const;

 private:
  void AddLocked(size_t bytes, cmn::Clock::SteadyTime now) REQUIRES(mutex_);

  const std::shared_ptr<FrameMemoryBudget> budget_;
  const cmn::Clock& clock_;
  mutable os::Mutex mutex_;
  std::function<void()> evict_ GUARDED_BY(mutex_);
  std::function<void()> wake_ GUARDED_BY(mutex_);
  size_t bytes_ GUARDED_BY(mutex_) = 0;
  size_t owed_ GUARDED_BY(mutex_) = 0;
  bool closed_ GUARDED_BY(mutex_) = false;
  cmn::Clock::SteadyTime lastProgress_ GUARDED_BY(mutex_){};
};

}  // namespace Network
