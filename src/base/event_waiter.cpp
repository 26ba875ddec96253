/*
 * Implements an auto-reset event: Set leaves a flag that one Wait consumes, so a signal given
 * before the wait is not lost.
 */
#include "base/event_waiter.h"

#include <chrono>

void EventWaiter::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  cv_.notify_one();
}

namespace {
// Keeps the deadline arithmetic inside the steady clock's range (about 35 years).
constexpr std::chrono::milliseconds kMaxWait{int64_t{1} << 40};
}  // namespace

bool EventWaiter::Wait(std::chrono::milliseconds timeout) {
  if (timeout > kMaxWait) timeout = kMaxWait;
  std::unique_lock<std::mutex> lock(mutex_);
  // A zero or negative time-out tests the flag without blocking.
  if (!signalled_ && timeout.count() > 0) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The predicate keeps a spurious wake-up from ending the wait.
    cv_.wait_until(lock, deadline, [this] { return signalled_; });
  }
  const bool was = signalled_;
  signalled_ = false;
  return was;
}
