#pragma once
// A flag that follows a wanted state only after a delay.

#include <chrono>
#include <optional>

#include "base/clock.h"

// Follows a wanted state only after it has been wanted for a delay.
class DebouncedFlag {
 public:
  // clock: steady time of the delays; null: the system clock. It must outlive the flag.
  explicit DebouncedFlag(bool initial = false, const cmn::Clock* clock = nullptr);
  // True when the state changed.
  bool Update(bool wanted);
  bool GetState() const { return _state; }

  std::chrono::milliseconds switchOnDelay{0};
  std::chrono::milliseconds switchOffDelay{0};

 private:
  std::optional<cmn::Clock::SteadyTime> _timerStart;
  bool _state;
  const cmn::Clock& _clock;
};
