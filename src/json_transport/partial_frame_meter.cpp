/*
 * Counts the bytes one link holds in partly received frames and charges them to a budget it can
 * share with other links. Take charges new bytes or, when the budget has no room, records them as
 * owed; Settle pays that debt later, and Give and Close return what was charged.
 */
#include "json_transport/partial_frame_meter.h"

#include <algorithm>

#include "base/string_format.h"

namespace Network {

PartialFrameMeter::PartialFrameMeter(std::shared_ptr<FrameMemoryBudget> budget, const cmn::Clock* clock)
    : budget_(std::move(budget)), clock_(clock ? *clock : cmn::SystemClock()) {}

PartialFrameMeter::~PartialFrameMeter() { Close(); }

void PartialFrameMeter::SetCallbacks(std::function<void()> evict, std::function<void()> wake) {
  os::MutexLock lock(mutex_);
  evict_ = std::move(evict);
  wake_ = std::move(wake);
}

void PartialFrameMeter::AddLocked(size_t bytes, cmn::Clock::SteadyTime now) {
  // Registers with the budget only when the count leaves zero; Give unregisters when it returns
  // there.
  if (bytes_ == 0 && budget_) budget_->Hold(this, now, evict_);
  bytes_ += bytes;
  lastProgress_ = now;
}

PartialFrameMeter::Charge PartialFrameMeter::Take(size_t bytes) {
  if (bytes == 0) return Charge::Taken;
  const cmn::Clock::SteadyTime now = clock_.SteadyNow();
  os::MutexLock lock(mutex_);
  if (closed_) return Charge::Taken;
  if (budget_) {
    // bytes_ + owed_ never passes the limit, so the subtraction cannot wrap: with limit 100, 60
    // held and 30 owed, 10 more are accepted and 11 refused.
    if (bytes > budget_->Limit() - bytes_ - owed_) return Charge::Refused;
    // While a debt stands, new bytes join it untried, so they cannot be charged ahead of older
    // ones.
    if (owed_ != 0 || !budget_->TryTake(bytes)) {
      owed_ += bytes;
      budget_->Wait(this, wake_);
      return Charge::Owed;
    }
  }
  AddLocked(bytes, now);
  return Charge::Taken;
}

bool PartialFrameMeter::Settle() {
  for (int attempt = 0;; ++attempt) {
    size_t need;
    {
      const cmn::Clock::SteadyTime now = clock_.SteadyNow();
      os::MutexLock lock(mutex_);
      if (closed_ || owed_ == 0) return true;
      if (budget_->TryTake(owed_)) {
        AddLocked(owed_, now);
        owed_ = 0;
        budget_->Unwait(this);
        return true;
      }
      need = owed_;
    }
    if (attempt == 1) return false;
    // Called without the lock, since making room may call back into meters; one more attempt
    // follows, then Settle gives up.
    budget_->MakeRoom(this, need);
  }
}

bool PartialFrameMeter::Owes() const {
  os::MutexLock lock(mutex_);
  return owed_ != 0;
}

void PartialFrameMeter::Give(size_t bytes) {
  size_t given;
  {
    os::MutexLock lock(mutex_);
    if (closed_) return;
    // Owed bytes were never charged, so only counted ones go back: giving 50 with 30 held returns
    // 30.
    given = std::min(bytes, bytes_);
    bytes_ -= given;
    if (bytes_ == 0 && budget_) budget_->Unhold(this);
  }
  // Outside the lock: the budget wakes waiting links.
  if (budget_ && given) budget_->Give(given);
}

void PartialFrameMeter::Close() {
  size_t given;
  std::function<void()> evict, wake;  // released outside the lock
  {
    os::MutexLock lock(mutex_);
    given = bytes_;
    bytes_ = 0;
    owed_ = 0;
    closed_ = true;
    if (budget_) {
      budget_->Unhold(this);
      budget_->Unwait(this);
    }
    evict = std::move(evict_);
    wake = std::move(wake_);
  }
  if (budget_ && given) budget_->Give(given);
}

std::wstring PartialFrameMeter::RefusedText() const {
  return StringFormat(L"Partly received frames of this link alone would pass %zu bytes", Limit());
}

size_t PartialFrameMeter::Bytes() const {
  os::MutexLock lock(mutex_);
  return bytes_;
}

bool PartialFrameMeter::IsStalled(std::chrono::steady_clock::duration timeout) const {
  const cmn::Clock::SteadyTime now = clock_.SteadyNow();
  os::MutexLock lock(mutex_);
  // A link in debt is waiting for the budget, not for its peer, so it does not count as stalled.
  return bytes_ > 0 && owed_ == 0 && now - lastProgress_ > timeout;
}

}  // namespace Network
