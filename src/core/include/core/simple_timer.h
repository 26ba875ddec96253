#pragma once
// One-shot timers served by one process-wide timer thread.

#include <cstdint>
#include <functional>

namespace cmn {

class SimpleTimer {
 public:
  SimpleTimer() = default;
  virtual ~SimpleTimer();
  SimpleTimer(const SimpleTimer&) = delete;
  SimpleTimer& operator=(const SimpleTimer&) = delete;

  // Runs on the timer thread, without the service lock: may re-arm or cancel timers.
  virtual void OnTimer() = 0;

  // Arms (or re-arms) the timer; false once the timer is disabled. Any thread.
  bool Start(uint32_t delayMs);
  // True when an armed timer was taken out; does not wait for a running callback.
  bool Cancel();
  // Disables the timer for good, waiting for a running callback of it to finish.
  // Must not be called from this timer's own OnTimer.
  void Destroy();

 private:
  friend class TimerService;
  enum : uint8_t { Disabled = 0, Idle = 1, Armed = 2 };
  int64_t _dueNs = 0;  // steady clock
  uint8_t _state = Idle;
  bool _inCallback = false;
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

// The steady clock (nanoseconds) the timer service reads; tests may replace it, null restores it.
using TimerClockFn = int64_t (*)();
void SetTimerClock(TimerClockFn clock);

}  // namespace cmn
