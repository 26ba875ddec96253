#pragma once
// The wall-clock period gate of the per-minute statistics lines.

#include <cstdint>

#include "base/clock.h"

namespace cmn {
// UTC seconds since 1970.
int64_t GetUtcSeconds();
// The same on the given clock; null: the system clock.
int64_t GetUtcSeconds(const Clock* clock);
}  // namespace cmn

// Tells when a new wall-clock period (whole minutes since 1970, aligned) has begun.
class MinutePeriodGate {
 public:
  // clock: UTC time of the periods; null: the system clock. It must outlive the gate.
  explicit MinutePeriodGate(uint32_t periodMinutes = 1, const cmn::Clock* clock = nullptr);
  // The first call only arms the gate and returns false.
  bool IsNewPeriod();
  void SetPeriod(uint32_t minutes);
  // Remembers the current period without reporting it.
  void Arm();

 private:
  int64_t CurrentPeriod() const;

  int64_t _lastPeriod = 0;
  uint32_t _periodMinutes = 1;
  const cmn::Clock* _clock = nullptr;
};
