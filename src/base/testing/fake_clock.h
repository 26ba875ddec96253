#pragma once
#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "base/clock.h"

namespace testing_support {

// A clock that stands still until the test moves it. Moving it wakes every TaskQueue and waiter
// that uses it, so delayed work due by the new time is queued before Advance returns.
class FakeClock final : public cmn::Clock {
 public:
  FakeClock() = default;
  explicit FakeClock(UtcTime utc) : utc_(utc) {}

  SteadyTime SteadyNow() const override {
    std::lock_guard<std::mutex> lock(timeMutex_);
    return steady_;
  }
  UtcTime UtcNow() const override {
    std::lock_guard<std::mutex> lock(timeMutex_);
    return utc_;
  }
  bool IsRealTime() const override { return false; }

  void AddListener(Listener* listener) override {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listeners_.push_back(listener);
  }
  void RemoveListener(Listener* listener) override {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  }

  // Moves steady and UTC time forward together.
  void Advance(std::chrono::nanoseconds by) {
    {
      std::lock_guard<std::mutex> lock(timeMutex_);
      steady_ += std::chrono::duration_cast<SteadyTime::duration>(by);
      utc_ += std::chrono::duration_cast<UtcTime::duration>(by);
    }
    Notify();
  }
  // Sets the wall clock alone (a clock change); steady time does not move.
  void SetUtc(UtcTime utc) {
    {
      std::lock_guard<std::mutex> lock(timeMutex_);
      utc_ = utc;
    }
    Notify();
  }

 private:
  // The listener lock stays held while listeners run so that none is removed (and destroyed)
  // mid-call; listeners only wake their owner and never call back into the clock.
  void Notify() {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    for (Listener* l : listeners_) l->OnClockAdvanced();
  }

  mutable std::mutex timeMutex_;
  SteadyTime steady_{std::chrono::hours(1000)};
  UtcTime utc_{std::chrono::sys_days{std::chrono::year{2024} / 1 / 1}};
  std::mutex listenerMutex_;
  std::vector<Listener*> listeners_;
};

}  // namespace testing_support
