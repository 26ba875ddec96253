#pragma once
#include <atomic>
#include <cassert>
#include <thread>

#include "base/thread_annotations.h"

namespace os {

// Records the first thread that asks and answers whether the caller is that thread. Used where an
// object's methods must all run on one thread but no TaskQueue owns it (an OS callback thread, a
// hand-written loop). Detach lets the next caller become the owner (after a hand-over).
class CAPABILITY("sequence") SequenceChecker {
 public:
  SequenceChecker() = default;
  // Bound to the constructing thread instead of the first caller.
  struct BindNow {};
  explicit SequenceChecker(BindNow) : owner_(std::this_thread::get_id()) {}

  bool IsCurrent() const {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id expected{};
    if (owner_.compare_exchange_strong(expected, self)) return true;
    return expected == self;
  }
  void Detach() { owner_.store(std::thread::id{}); }

  // For DCHECK_RUN_ON: tells the analysis the caller is on the sequence.
  void AssertCurrent() const ASSERT_CAPABILITY(this) { assert(IsCurrent()); }

 private:
  mutable std::atomic<std::thread::id> owner_{};
};

}  // namespace os

// Asserts (in debug builds) that the caller runs on x, a SequenceChecker or TaskQueue pointer, and
// lets the analysis accept RUN_ON(x) calls and GUARDED_BY(x) data after it.
#define DCHECK_RUN_ON(x) (x)->AssertCurrent()
