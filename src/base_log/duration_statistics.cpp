/*
 * Collects durations and renders them as text. Step and AddInterval turn timestamps into durations
 * for Account, which keeps the running totals; GetData copies these into a separate snapshot and
 * applies the scale and divider there, so the stored totals stay raw. A timestamp of 0 stands for
 * "not set" throughout. No method takes a lock, so an object shared by threads needs one around
 * it.
 */
#include "base_log/duration_statistics.h"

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

void DurationStatisticsData::Print(std::wostream& out) const {
  if (!name) return;
  out << *name << L": steps=" << steps;
  if (steps > 0) {
    out << L" max=" << max;
    PrintLocalTime(out, maxTime, L" at ", false);
    out << L" avg=" << avg << L" min=" << min << L" ratio=" << std::fixed << std::setprecision(6) << ratio;
    // Later numbers on the caller's stream must not inherit the fixed notation.
    out.unsetf(std::ios_base::floatfield);
  }
}

std::wstring DurationStatisticsData::ToString() const {
  std::wostringstream out;
  Print(out);
  return out.str();
}

void DurationStatisticsData::Log() const { WriteAlways(ToString()); }

std::wostream& operator<<(std::wostream& out, const DurationStatisticsData& data) {
  data.Print(out);
  return out;
}

DurationStatistics::DurationStatistics(const std::wstring& name)
    : _name(std::make_shared<std::wstring>(name)), _maxTime(UtcNow100ns()) {}

void DurationStatistics::Init(int divider, double scale) {
  _steps = 0;
  // A negative minimum means that nothing has been counted yet; Account replaces it with the first
  // duration.
  _min = -1;
  _max = 0;
  _sum = 0;
  _previous = _first = _last = 0;
  _divider = divider;
  _scale = scale;
  _maxTime = UtcNow100ns();
}

void DurationStatistics::SetScale(int divider, double scale) {
  _divider = divider;
  _scale = scale;
}

// Sets the base for the next Step without counting anything.
void DurationStatistics::Start(int64_t t) {
  _previous = t;
  if (_first == 0) _first = t;
}

void DurationStatistics::Account(int64_t d) {
  ++_steps;
  _sum += d;
  // The maximum starts at 0, so durations of 0 leave _maxTime at the moment of the last Init or
  // Reset.
  if (d > _max) {
    _max = d;
    _maxTime = UtcNow100ns();
  }
  if (_min < 0 || d < _min) _min = d;
}

// With no earlier timestamp the call only sets the base: 10, 15, 25 gives two durations, 5 and 10.
void DurationStatistics::Step(int64_t t) {
  if (_previous != 0) {
    Account(t - _previous);
  } else if (_first == 0) {
    _first = t;
  }
  _previous = _last = t;
}

void DurationStatistics::AddInterval(int64_t begin, int64_t end) {
  if (_first == 0) _first = begin;
  _previous = begin;
  // A begin of 0 has no usable duration; the end still becomes the base for a following Step.
  if (begin == 0) {
    _previous = _last = end;
    if (_first == 0) _first = end;
    return;
  }
  Account(end - begin);
  _previous = _last = end;
}

void DurationStatistics::Reset() {
  _steps = 0;
  _min = -1;
  _max = 0;
  _sum = 0;
  _maxTime = UtcNow100ns();
  _first = _last = 0;
}

DurationStatisticsData DurationStatistics::GetData(bool reset) {
  DurationStatisticsData d;
  d.name = _name;
  if (_steps > 0) {
    d.steps = _steps;
    d.min = _min;
    d.max = _max;
    // Integer division drops the fraction: 15 / 2 gives 7.
    d.avg = _sum / _steps;
    d.sum = _sum;
    d.span = _last - _first;
    // Taken from the raw values, so neither scale nor divider affects it; an empty span gives 0
    // instead of a division by zero.
    d.ratio = d.span != 0 ? static_cast<double>(_sum) / static_cast<double>(d.span) : 0.0;
    d.maxTime = _maxTime;
    if (_scale != 1.0) {
      d.max = static_cast<int64_t>(d.max * _scale);
      d.min = static_cast<int64_t>(d.min * _scale);
      d.avg = static_cast<int64_t>(d.avg * _scale);
      d.sum = static_cast<int64_t>(d.sum * _scale);
      d.span = static_cast<int64_t>(d.span * _scale);
    }
    // Runs after the scale, and each stage truncates. Dividers of 0 and 1 leave the values alone.
    if (_divider > 1) {
      d.max /= _divider;
      d.min /= _divider;
      d.avg /= _divider;
      d.sum /= _divider;
      d.span /= _divider;
    }
  }
  if (reset) Reset();
  return d;
}

void DurationStatistics::PrintAndReset(std::wostream& out) { GetData(true).Print(out); }

void DurationStatistics::LogAndReset() { GetData(true).Log(); }
