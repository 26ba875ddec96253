#include "json_transport/partial_frame_meter.h"

#include <algorithm>

namespace Network {

PartialFrameMeter::PartialFrameMeter(std::shared_ptr<FrameMemoryBudget> budget, const cmn::Clock* clock)
    : budget_(std::move(budget)), clock_(clock ? *clock : cmn::SystemClock()) {}

PartialFrameMeter::~PartialFrameMeter() { Close(); }

bool PartialFrameMeter::Take(size_t bytes) {
  if (bytes == 0) return true;
  const cmn::Clock::SteadyTime now = clock_.SteadyNow();
  os::MutexLock lock(mutex_);
  if (closed_) return true;
  if (budget_ && !budget_->TryTake(bytes)) return false;
  bytes_ += bytes;
  lastProgress_ = now;
  return true;
}

void PartialFrameMeter::Give(size_t bytes) {
  os::MutexLock lock(mutex_);
  if (closed_) return;
  bytes = std::min(bytes, bytes_);
  bytes_ -= bytes;
  if (budget_ && bytes) budget_->Give(bytes);
}

void PartialFrameMeter::Close() {
  os::MutexLock lock(mutex_);
  if (budget_ && bytes_) budget_->Give(bytes_);
  bytes_ = 0;
  closed_ = true;
}

size_t PartialFrameMeter::Bytes() const {
  os::MutexLock lock(mutex_);
  return bytes_;
}

bool PartialFrameMeter::IsStalled(std::chrono::steady_clock::duration timeout) const {
  const cmn::Clock::SteadyTime now = clock_.SteadyNow();
  os::MutexLock lock(mutex_);
  return bytes_ > 0 && now - lastProgress_ > timeout;
}

}  // namespace Network
