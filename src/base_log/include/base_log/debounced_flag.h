#pragma once
// A flag that follows a wanted state only after a delay.

#include <cstdint>
#include <functional>

// Follows a wanted state only after it has been wanted for a delay.
class DebouncedFlag {
 public:
  using SteadyMsClock = std::function<int64_t()>;
  explicit DebouncedFlag(bool initial = false, SteadyMsClock clock = {});
  // True when the state changed.
  bool Update(bool wanted);
  bool GetState() const { return _state; }

  uint32_t switchOnDelayMs = 0;
  uint32_t switchOffDelayMs = 0;

 private:
  int64_t _timerStart = 0;
  bool _state;
  SteadyMsClock _clock;
};
