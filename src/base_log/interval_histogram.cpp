/*
 * Turns timestamps into spacings, counts these in one bucket per unit and derives the averages
 * from the buckets only when asked. Init must come first, since without buckets AddTimestamp
 * merely remembers its argument. AddTimestamp also drives the output: the first spacing seen in a
 * new period logs and resets everything.
 */
#include "base_log/interval_histogram.h"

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

IntervalHistogram::IntervalHistogram(const std::wstring& name, const cmn::Clock* clock)
    : _name(name), _clock(clock) {}

void IntervalHistogram::Init(bool simple, int64_t periodMinutes, int64_t ticksPerSecond,
                             uint32_t unitsPerSecond, int least, int greatest) {
  if (ticksPerSecond < 1 || unitsPerSecond == 0 || least >= greatest) {
    std::fprintf(stderr, "IntervalHistogram::Init: invalid parameters\n");
    std::abort();
  }
  _simple = simple;
  _ticksPerSecond = ticksPerSecond;
  _unitsPerSecond = unitsPerSecond;
  _leastMinus1 = least - 1;
  _greatestPlus1 = greatest + 1;
  _halfTickRate = ticksPerSecond / 2;
  // One bucket per value plus one outer bucket at each end: 10 to 30 gives 21 + 2 = 23.
  _buckets.assign(static_cast<size_t>(greatest - least + 3), 0);
  _periodMinutes = periodMinutes < 1 ? 1 : periodMinutes;
  Reset();
  // Reset leaves the published results alone, so they are cleared here.
  _published = Results{_n, _e, _j, _s, _min, _max, _maxTime};
}

void IntervalHistogram::AddTimestamp(int64_t t) {
  // A _previous of 0 means no timestamp yet, so the first call after Init or Reset yields no
  // spacing.
  if (_previous != 0 && !_buckets.empty()) {
    const int64_t delta = t - _previous;
    // Adding half the tick rate rounds to the nearest unit: at 90000 ticks and 1000 units per
    // second, a delta of 3050 gives 3095000 / 90000 = 34.
    const int64_t d = _ticksPerSecond == static_cast<int64_t>(_unitsPerSecond)
                          ? delta
                          : (delta * static_cast<int64_t>(_unitsPerSecond) + _halfTickRate) / _ticksPerSecond;
    if (static_cast<double>(d) > _max) {
      _max = static_cast<double>(d);
      _maxTime = UtcNow100ns();
    }
    if (static_cast<double>(d) < _min) _min = static_cast<double>(d);
    // Only the bucket choice is clamped; the minimum and maximum above keep the real spacing.
    int64_t k = d < _leastMinus1 ? _leastMinus1 : (d > _greatestPlus1 ? _greatestPlus1 : d);
    ++_buckets[static_cast<size_t>(k - _leastMinus1)];
    ++_n;
    const int64_t minutes = cmn::GetUtcSeconds(_clock) / 60;
    // Rounds down to the start of the period: with 5 minutes, minute 9003 gives 9000.
    const int64_t p = minutes - minutes % _periodMinutes;
    if (p != _lastPeriod) {
      // The first spacing only arms the period. Later, the spacing that reveals a new period is
      // already counted, so it belongs to the line of the old one.
      const bool wasSet = _lastPeriod != 0;
      _lastPeriod = p;
      if (wasSet) {
        Log();
        Reset();
      }
    }
  }
  // Runs after a possible Reset, so the next spacing is still measured across the period change.
  _previous = t;
}

// Works on bucket values, so a spacing outside the range weighs in as least - 1 or greatest + 1,
// not at its real size.
void IntervalHistogram::Compute() {
  if (_n > 0) {
    double sum = 0;
    for (size_t i = 0; i < _buckets.size(); ++i)
      sum += static_cast<double>(_buckets[i]) * (_leastMinus1 + int(i));
    _e = sum / static_cast<double>(_n);
    double j = 0, s = 0;
    for (size_t i = 0; i < _buckets.size(); ++i) {
      const double k = _leastMinus1 + int(i);
      j += static_cast<double>(_buckets[i]) * std::fabs(k - _e);
      s += static_cast<double>(_buckets[i]) * (k - _e) * (k - _e);
    }
    _j = j / static_cast<double>(_n);
    _s = std::sqrt(s / static_cast<double>(_n));
  }
  _published = Results{_n, _e, _j, _s, _min, _max, _maxTime};
}

// Extras alone are enough for a line. With spacings present this also publishes fresh results
// through Compute.
std::wstring IntervalHistogram::GetText() {
  if (_n == 0 && extras.empty()) return {};
  std::wostringstream out;
  out << L"STATISTICS: " << _name << L":";
  for (const auto& [name, value] : extras) out << L" " << name << L"=" << value;
  if (_n > 0) {
    Compute();
    out << L" N=" << _n << L", E=" << _e;
    if (!_simple) out << L", J=" << _j << L", S=" << _s;
    out << L", Min=" << _min << L", Max=" << _max << L"(";
    PrintLocalTime(out, _maxTime, L"", true);
    out << L")" << L", Unit=1/" << _unitsPerSecond;
    if (printHistogram) {
      out << L" Histogram:";
      for (size_t i = 0; i < _buckets.size(); ++i) {
        if (_buckets[i] == 0) continue;
        if (i == 0)
          out << L" least:";
        else if (i + 1 == _buckets.size())
          out << L" greatest:";
        else
          out << L" [" << (_leastMinus1 + int(i)) << L"]:";
        out << (static_cast<double>(_buckets[i]) * 100.0 / static_cast<double>(_n));
      }
    }
  }
  return out.str();
}

void IntervalHistogram::Log() {
  if (!enabled) return;
  auto log = std::dynamic_pointer_cast<IDebugLog>(cmn::GetProcessLog());
  // Returning here skips GetText, so at level 2 or below the published results are not refreshed
  // either.
  if (!log || log->GetLoggingLevel() <= 2) return;
  const std::wstring text = GetText();
  if (!text.empty()) log->WriteAlways(text);
}

void IntervalHistogram::LogAndReset() {
  Log();
  Reset();
}

void IntervalHistogram::Reset() {
  std::fill(_buckets.begin(), _buckets.end(), 0);
  _previous = 0;
  _n = 0;
  _e = _j = _s = 0;
  _min = 2147483647.0;
  _max = -2147483648.0;
  _maxTime = UtcNow100ns();
  // The names stay with value 0, so a histogram with extras still produces a line when no spacing
  // was counted.
  for (auto& [name, value] : extras) value = 0;
}
