/*
 * Tells a caller when UTC time has moved into another aligned period of whole minutes, by
 * comparing the clock's minutes, rounded down, with the period remembered from the last call or
 * from Arm.
 */
#include "base_log/period_gate.h"

#include "base_log/debug_log.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/time_utils.h"
#include "statistics_util.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>

using stats_detail::PrintLocalTime;
using stats_detail::UtcNow100ns;
using stats_detail::WriteAlways;

namespace cmn {

int64_t GetUtcSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t GetUtcSeconds(const Clock* clock) {
  if (!clock) return GetUtcSeconds();
  return std::chrono::duration_cast<std::chrono::seconds>(clock->UtcNow().time_since_epoch()).count();
}

}  // namespace cmn

MinutePeriodGate::MinutePeriodGate(uint32_t periodMinutes, const cmn::Clock* clock)
    : _periodMinutes(periodMinutes < 1 ? 1 : periodMinutes), _clock(clock) {}

int64_t MinutePeriodGate::CurrentPeriod() const {
  const int64_t minutes = cmn::GetUtcSeconds(_clock) / 60;
  // With a period of 5, the minutes 6005 to 6009 give 6005, so periods begin at multiples of the
  // length and not at the first call.
  return minutes - minutes % _periodMinutes;
}

bool MinutePeriodGate::IsNewPeriod() {
  const int64_t p = CurrentPeriod();
  if (p == _lastPeriod) return false;
  // Zero means that no period is remembered yet, so such a call only stores the present one and
  // returns false.
  const bool wasSet = _lastPeriod != 0;
  _lastPeriod = p;
  return wasSet;
}

void MinutePeriodGate::SetPeriod(uint32_t minutes) { _periodMinutes = minutes < 1 ? 1 : minutes; }

void MinutePeriodGate::Arm() { _lastPeriod = CurrentPeriod(); }
