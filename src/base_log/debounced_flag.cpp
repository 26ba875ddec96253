/*
 * Lets a boolean state follow the wanted value only after that value was asked for during a whole
 * delay; the time is looked at only inside Update, so the caller has to keep calling it.
 */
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

DebouncedFlag::DebouncedFlag(bool initial, const cmn::Clock* clock)
    : _state(initial), _clock(clock ? *clock : cmn::SystemClock()) {}

bool DebouncedFlag::Update(bool wanted) {
  if (wanted == _state) {
    _timerStart.reset();
    return false;
  }
  const std::chrono::milliseconds delay = wanted ? switchOnDelay : switchOffDelay;
  if (delay <= std::chrono::milliseconds::zero()) {
    _state = wanted;
    _timerStart.reset();
    return true;
  }
  const cmn::Clock::SteadyTime now = _clock.SteadyNow();
  // The first differing call only starts the timer. With a delay of 100 ms, calls at 0 and 50 ms
  // return false and one at 100 ms switches.
  if (!_timerStart) {
    _timerStart = now;
    return false;
  }
  if (now >= *_timerStart + delay) {
    _state = wanted;
    _timerStart.reset();
    return true;
  }
  return false;
}
