#pragma once
// The wall-clock period gate of the per-minute statistics lines.

#include <cstdint>
#include <functional>

namespace cmn {
// UTC seconds since 1970.
int64_t GetUtcSeconds();
}  // namespace cmn

// UTC seconds since 1970; tests inject their own, empty means the system clock.
using UtcSecondsClock = std::function<int64_t()>;

// Tells when a new wall-clock period (whole minutes since 1970, aligned) has begun.
class MinutePeriodGate {
 public:
  explicit MinutePeriodGate(uint32_t periodMinutes = 1, UtcSecondsClock clock = {});
  // The first call only arms the gate and returns false.
  bool IsNewPeriod();
  void SetPeriod(uint32_t minutes);
  // Remembers the current period without reporting it.
  void Arm();

 private:
  int64_t CurrentPeriod() const;

  int64_t _lastPeriod = 0;
  uint32_t _periodMinutes = 1;
  UtcSecondsClock _clock;
};
