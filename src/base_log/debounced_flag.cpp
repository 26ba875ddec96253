#include "base_log/debounced_flag.h"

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

DebouncedFlag::DebouncedFlag(bool initial, SteadyMsClock clock) : _state(initial), _clock(std::move(clock)) {}

bool DebouncedFlag::Update(bool wanted) {
  if (wanted == _state) {
    _timerStart = 0;
    return false;
  }
  const uint32_t delay = wanted ? switchOnDelayMs : switchOffDelayMs;
  if (delay == 0) {
    _state = wanted;
    _timerStart = 0;
    return true;
  }
  const int64_t now = _clock ? _clock() : cmn::GetSteadyClockMs();
  if (_timerStart == 0) {
    _timerStart = now;
    return false;
  }
  if (now >= _timerStart + delay) {
    _state = wanted;
    _timerStart = 0;
    return true;
  }
  return false;
}
