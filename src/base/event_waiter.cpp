#include "base/event_waiter.h"

#include <chrono>

void EventWaiter::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  cv_.notify_one();
}

namespace {
// Keeps the deadline arithmetic inside the steady clock's range (about 35 years).
constexpr int64_t kMaxWaitMs = int64_t{1} << 40;
}  // namespace

bool EventWaiter::Wait(int64_t seconds) {
  return WaitMs(seconds > kMaxWaitMs / 1000 ? kMaxWaitMs : seconds * 1000);
}

bool EventWaiter::WaitMs(int64_t ms) {
  if (ms > kMaxWaitMs) ms = kMaxWaitMs;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!signalled_ && ms > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    cv_.wait_until(lock, deadline, [this] { return signalled_; });
  }
  const bool was = signalled_;
  signalled_ = false;
  return was;
}
