#pragma once
// One-shot timers, each a delayed task of one process-wide task queue ("orv-timer").

#include <chrono>
#include <cstdint>
#include <functional>

#include "base/clock.h"

namespace cmn {

class SimpleTimer {
 public:
  SimpleTimer() = default;
  virtual ~SimpleTimer();
  SimpleTimer(const SimpleTimer&) = delete;
  SimpleTimer& operator=(const SimpleTimer&) = delete;

  // Runs on the timer thread, without the service lock: may re-arm, cancel or destroy timers,
  // this one included.
  virtual void OnTimer() = 0;

  // Arms (or re-arms) the timer; false once the timer is disabled. Any thread.
  bool Start(std::chrono::milliseconds delay);
  // True when an armed timer was taken out; does not wait for a running callback.
  bool Cancel();
  // Disables the timer for good, waiting for a running or pending callback of it to finish. From
  // the timer's own callback it returns at once; the service no longer touches the timer once that
  // callback has returned, so the callback may also delete it.
  void Destroy();

 private:
  friend class TimerService;
  enum : uint8_t { Disabled = 0, Idle = 1, Armed = 2 };
  // Read and written under the timer service's lock.
  uint8_t _state = Idle;
};

class SimpleTimerCb final : public SimpleTimer {
 public:
  SimpleTimerCb() = default;
  explicit SimpleTimerCb(std::function<void()> callback) : _callback(std::move(callback)) {}
  ~SimpleTimerCb() override;

  // Set before arming; not while the timer may fire.
  void SetCallback(std::function<void()> callback) { _callback = std::move(callback); }
  void OnTimer() override;

 private:
  std::function<void()> _callback;
};

// The clock the timer service reads; tests may set a FakeClock (which then drives the timers),
// null restores the system clock. The clock must outlive its use by the service.
void SetTimerClock(Clock* clock);

}  // namespace cmn
