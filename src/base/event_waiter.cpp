#include "base/event_waiter.h"

#include <chrono>

void EventWaiter::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  cv_.notify_one();
}

bool EventWaiter::Wait(int64_t seconds) {
  // Clamp keeps the deadline arithmetic inside the steady clock's range.
  constexpr int64_t kMaxSeconds = int64_t{1} << 40;
  return WaitMs((seconds > kMaxSeconds ? kMaxSeconds : seconds) * 1000);
}

bool EventWaiter::WaitMs(int64_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!signalled_ && ms > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    cv_.wait_until(lock, deadline, [this] { return signalled_; });
  }
  const bool was = signalled_;
  signalled_ = false;
  return was;
}
