#pragma once
#include <chrono>

namespace cmn {

// The one source of time of the lower layers. Steady time orders events and measures time-outs;
// UTC time is what is shown and stored. Tests inject testing_support::FakeClock and move it by
// hand; everything else uses SystemClock().
class Clock {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;
  using UtcTime = std::chrono::system_clock::time_point;

  // Told after a clock's time jumped (a test clock); never called by the system clock.
  class Listener {
   public:
    virtual void OnClockAdvanced() = 0;

   protected:
    ~Listener() = default;
  };

  virtual ~Clock() = default;
  virtual SteadyTime SteadyNow() const = 0;
  virtual UtcTime UtcNow() const = 0;

  // True when time passes by itself, so a waiter may sleep until a deadline; a clock that is moved
  // by hand answers false and wakes its listeners instead.
  virtual bool IsRealTime() const { return true; }
  // A listener is called on the thread that moves the clock; it must only wake its owner (no locks
  // beyond its own, no calls back into the clock). Remove it before it is destroyed.
  virtual void AddListener(Listener* /*listener*/) {}
  virtual void RemoveListener(Listener* /*listener*/) {}

  std::chrono::milliseconds SteadyMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyNow().time_since_epoch());
  }
};

// std::chrono::steady_clock and system_clock; lives for the whole process.
Clock& SystemClock();

}  // namespace cmn
