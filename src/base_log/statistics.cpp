/*
 * Collects figures about errors, durations, values and intervals and turns them into text for the
 * process log. The collectors take one sample at a time, keep sums, extremes or buckets, and work
 * out averages only when asked. For durations and values, GetData copies the figures into a scaled
 * snapshot, can reset the collector in the same call, and leaves the formatting to the snapshot's
 * Print. The histogram logs and resets itself when a sample falls into a new period, and
 * ErrorState uses the minute gate to limit its texts. Only ErrorState takes a lock, so sharing
 * another collector between threads needs one outside.
 */
#include "base_log/statistics.h"

#include "base_log/debug_log.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/time_utils.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace cmn {

int64_t GetUtcSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace cmn

namespace {

int64_t UtcNow100ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
             .count() /
         100;
}

// Local time of a 100-ns system time as "%T" (nothing below one second since 1970).
void PrintLocalTime(std::wostream& out, int64_t time100ns, const wchar_t* prefix, bool withMs) {
  const int64_t seconds = time100ns / 10000000;
  if (seconds <= 0) return;
  std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&tt, &tm);
  out << prefix << std::put_time(&tm, L"%T");
  if (withMs) {
    // Whole milliseconds less those of the full seconds: 12345678 gives 1234 - 1000 = 234.
    const int ms = static_cast<int>(time100ns / 10000 - seconds * 1000);
    // Unlike the width, the fill character stays set on a stream, so it is put back to a blank.
    out << L'.' << std::setw(3) << std::setfill(L'0') << ms << std::setfill(L' ');
  }
}

void WriteAlways(const std::wstring& text) {
  // Without a process log the text is dropped.
  if (auto log = cmn::GetProcessLog()) log->WriteAlways(text);
}

}  // namespace

// ---- MinutePeriodGate

MinutePeriodGate::MinutePeriodGate(uint32_t periodMinutes, UtcSecondsClock clock)
    : _periodMinutes(periodMinutes < 1 ? 1 : periodMinutes), _clock(std::move(clock)) {}

int64_t MinutePeriodGate::CurrentPeriod() const {
  const int64_t minutes = (_clock ? _clock() : cmn::GetUtcSeconds()) / 60;
  // Minute 6007 with a period of 5 gives 6005; the constructor and SetPeriod keep the divisor at 1
  // or more.
  return minutes - minutes % _periodMinutes;
}

bool MinutePeriodGate::IsNewPeriod() {
  const int64_t p = CurrentPeriod();
  if (p == _lastPeriod) return false;
  // Zero stands for no remembered period, so the first call only stores one; a later change,
  // forwards or backwards, returns true once.
  const bool wasSet = _lastPeriod != 0;
  _lastPeriod = p;
  return wasSet;
}

void MinutePeriodGate::SetPeriod(uint32_t minutes) { _periodMinutes = minutes < 1 ? 1 : minutes; }

// Makes the present period the known one, so IsNewPeriod stays false until it changes.
void MinutePeriodGate::Arm() { _lastPeriod = CurrentPeriod(); }

// ---- ErrorState

ErrorState::ErrorState(const std::wstring& info, UtcSecondsClock clock)
    : _info(info), _gate(1, std::move(clock)) {}

void ErrorState::SetInfo(const std::wstring& info) {
  std::lock_guard<std::mutex> lock(_mutex);
  _info = info;
}

// Returns the object it was given. An error gets text when it is the first since OK or the first
// in a new minute; the errors between are only counted and marked as checked.
ErrInfo& ErrorState::SetState(ErrInfo& result) {
  if (result.IsOk()) {
    // Read without the lock, so that a steady run of OK results takes no mutex. The count is read
    // again under the lock, as another thread may have handled the recovery meanwhile.
    if (_errorCount.load() == 0) return result;
    std::lock_guard<std::mutex> lock(_mutex);
    const uint32_t count = _errorCount.load();
    if (count != 0) {
      // The recovery line keeps the location the log readers know.
      ErrInfo line("ErrorState::SetState", "base/log/Statistics.cpp", 524);
      line.SetErrorText(
          StringFormat(L"ErrState: Error->OK, Info='%ls', ErrCount = %u", _info.c_str(), count));
      _errorCount = 0;
    }
    return result;
  }
  std::lock_guard<std::mutex> lock(_mutex);
  const uint32_t old = _errorCount.fetch_add(1);
  // fetch_add returns the count before this error, so 0 means the state was OK.
  if (old == 0) {
    // Without arming, a gate that remembers an older minute would open at the second error, even
    // in the same minute.
    _gate.Arm();
    result.AddErrorText(
        StringFormat(L"ErrState: Ok->Error, Info='%ls', ErrCount = %u", _info.c_str(), old + 1));
  } else if (_gate.IsNewPeriod()) {
    result.AddErrorText(
        StringFormat(L"ErrState: Error->Error, Info='%ls', ErrCount = %u", _info.c_str(), old + 1));
  } else {
    result.SetChecked();
  }
  return result;
}

// ---- DurationStatistics

void DurationStatisticsData::Print(std::wostream& out) const {
  if (!name) return;
  out << *name << L": steps=" << steps;
  if (steps > 0) {
    out << L" max=" << max;
    PrintLocalTime(out, maxTime, L" at ", false);
    out << L" avg=" << avg << L" min=" << min << L" ratio=" << std::fixed << std::setprecision(6) << ratio;
    // Fixed notation would otherwise stay on for what the caller prints next.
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

// Unlike Reset, this also forgets _previous, so the next Step only sets a starting point and
// counts no interval.
void DurationStatistics::Init(int divider, double scale) {
  _steps = 0;
  // Below zero means no minimum yet, and Account then takes the first interval whatever its
  // length.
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

// Sets where the next interval begins without counting one; a following Step counts from here.
void DurationStatistics::Start(int64_t t) {
  _previous = t;
  if (_first == 0) _first = t;
}

void DurationStatistics::Account(int64_t d) {
  ++_steps;
  _sum += d;
  if (d > _max) {
    _max = d;
    _maxTime = UtcNow100ns();
  }
  if (_min < 0 || d < _min) _min = d;
}

// Counts the time since the last known point as one interval. After Init, steps at 100, 130 and
// 170 give the intervals 30 and 40, a span of 70 and a ratio of 1. Zero stands for an unset time,
// so real times must not be 0.
void DurationStatistics::Step(int64_t t) {
  if (_previous != 0) {
    Account(t - _previous);
  } else if (_first == 0) {
    _first = t;
  }
  _previous = _last = t;
}

// Counts an interval with its own begin, so gaps between intervals lower the ratio: after Init,
// 100 to 130 and 200 to 220 give a sum of 50 over a span of 120, about 0.417.
void DurationStatistics::AddInterval(int64_t begin, int64_t end) {
  if (_first == 0) _first = begin;
  _previous = begin;
  // A begin of 0 means an unknown start: nothing is counted, and the end serves as the starting
  // point for a later Step.
  if (begin == 0) {
    _previous = _last = end;
    if (_first == 0) _first = end;
    return;
  }
  Account(end - begin);
  _previous = _last = end;
}

// Keeps _previous, the scale and the divider, so a Step after it still counts from the last time
// seen.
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
    d.avg = _sum / _steps;
    d.sum = _sum;
    d.span = _last - _first;
    // Taken from the raw figures, before scaling and dividing cut them to whole numbers; a zero
    // span gives 0.
    d.ratio = d.span != 0 ? static_cast<double>(_sum) / static_cast<double>(d.span) : 0.0;
    d.maxTime = _maxTime;
    // The scale comes before the divider, and both drop fractions: 1999 with a scale of 0.5 and a
    // divider of 10 becomes 999, then 99.
    if (_scale != 1.0) {
      d.max = static_cast<int64_t>(d.max * _scale);
      d.min = static_cast<int64_t>(d.min * _scale);
      d.avg = static_cast<int64_t>(d.avg * _scale);
      d.sum = static_cast<int64_t>(d.sum * _scale);
      d.span = static_cast<int64_t>(d.span * _scale);
    }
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

// ---- ValueStatistics

void ValueStatisticsData::Print(std::wostream& out) const {
  if (name) out << *name;
  out << L": steps=" << count;
  if (count > 0) {
    out << std::fixed << std::setprecision(precision) << L" max=" << max;
    const int64_t seconds = maxTime / 10000000;
    out << L" at ";
    if (seconds > 0) {
      std::time_t tt = static_cast<std::time_t>(seconds);
      std::tm tm{};
      localtime_r(&tt, &tm);
      out << std::put_time(&tm, L"%T");
    }
    out << L" avg=" << avg << L" min=" << min;
    out.unsetf(std::ios_base::floatfield);
  }
}

ValueStatistics::ValueStatistics(const std::wstring& name, double scale, int precision)
    : _scale(scale), _name(std::make_shared<std::wstring>(name)), _precision(precision) {}

void ValueStatistics::AddValue(uint64_t v) {
  // The first value sets both extremes, so no special start values are needed.
  if (_count == 0) {
    _sum = _min = _max = v;
    _maxTime = UtcNow100ns();
    _count = 1;
    return;
  }
  if (v < _min) _min = v;
  // An equal value does not count as a new maximum, so the time is that of its first occurrence.
  if (v > _max) {
    _max = v;
    _maxTime = UtcNow100ns();
  }
  _sum += v;
  ++_count;
}

ValueStatisticsData ValueStatistics::GetData(bool reset) {
  ValueStatisticsData d;
  d.name = _name;
  d.precision = _precision;
  if (_count > 0) {
    d.count = _count;
    d.min = _min;
    d.max = _max;
    d.maxTime = _maxTime;
    // The average keeps its fraction while the extremes lose theirs: 3 and 4 with a scale of 0.5
    // give an average of 1.75, a minimum of 1 and a maximum of 2.
    d.avg = static_cast<double>(_sum) * _scale / static_cast<double>(_count);
    if (_scale != 1.0) {
      d.min = static_cast<uint64_t>(static_cast<double>(d.min) * _scale);
      d.max = static_cast<uint64_t>(static_cast<double>(d.max) * _scale);
    }
  }
  if (reset) Reset();
  return d;
}

// ---- IntervalHistogram

IntervalHistogram::IntervalHistogram(const std::wstring& name, UtcSecondsClock clock)
    : _name(name), _clock(std::move(clock)) {}

void IntervalHistogram::Init(bool simple, int64_t periodMinutes, int64_t ticksPerSecond,
                             uint32_t unitsPerSecond, int least, int greatest) {
  // Bad parameters end the process here; a tick rate of 0 would later be a divisor.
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
  // One bucket for each value plus one for what lies below and one above: 0 to 10 needs 13.
  _buckets.assign(static_cast<size_t>(greatest - least + 3), 0);
  _periodMinutes = periodMinutes < 1 ? 1 : periodMinutes;
  Reset();
  _published = Results{_n, _e, _j, _s, _min, _max, _maxTime};
}

void IntervalHistogram::AddTimestamp(int64_t t) {
  // The first timestamp only sets the starting point, and before Init there are no buckets to
  // count in.
  if (_previous != 0 && !_buckets.empty()) {
    const int64_t delta = t - _previous;
    // Half the tick rate is added to round to the nearest unit: with 90000 ticks and 1000 units a
    // second, a delta of 3050 gives 3095000 / 90000 = 34.
    const int64_t d = _ticksPerSecond == static_cast<int64_t>(_unitsPerSecond)
                          ? delta
                          : (delta * static_cast<int64_t>(_unitsPerSecond) + _halfTickRate) / _ticksPerSecond;
    if (static_cast<double>(d) > _max) {
      _max = static_cast<double>(d);
      _maxTime = UtcNow100ns();
    }
    if (static_cast<double>(d) < _min) _min = static_cast<double>(d);
    // Values out of range go to the outer buckets, while _min and _max above keep them unclamped.
    // With a range of 0 to 10, a value of 25 counts as 11.
    int64_t k = d < _leastMinus1 ? _leastMinus1 : (d > _greatestPlus1 ? _greatestPlus1 : d);
    ++_buckets[static_cast<size_t>(k - _leastMinus1)];
    ++_n;
    const int64_t minutes = (_clock ? _clock() : cmn::GetUtcSeconds()) / 60;
    const int64_t p = minutes - minutes % _periodMinutes;
    // Checked after counting, so the interval that reaches a new period still belongs to the
    // report of the old one.
    if (p != _lastPeriod) {
      const bool wasSet = _lastPeriod != 0;
      _lastPeriod = p;
      if (wasSet) {
        Log();
        Reset();
      }
    }
  }
  // Must follow the Reset above, which clears _previous; this way the next interval still connects
  // to this timestamp.
  _previous = t;
}

// Works from the buckets, so values out of range enter as the nearest outer bucket. _e is the
// mean, _j the mean absolute deviation and _s the standard deviation: 10, 10, 10 and 20 give 12.5,
// 3.75 and about 4.33.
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
  // This copy outlives Reset, which clears the working fields only.
  _published = Results{_n, _e, _j, _s, _min, _max, _maxTime};
}

std::wstring IntervalHistogram::GetText() {
  // Extras alone are enough for a line, even without samples.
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
        // The share of the samples in percent; empty buckets are left out.
        out << (static_cast<double>(_buckets[i]) * 100.0 / static_cast<double>(_n));
      }
    }
  }
  return out.str();
}

void IntervalHistogram::Log() {
  if (!enabled) return;
  // The level is read through IDebugLog, so a process log of another type gets no line.
  auto log = std::dynamic_pointer_cast<IDebugLog>(cmn::GetProcessLog());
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
  // The extremes start at opposite ends of the 32-bit range, so the first sample within it
  // replaces both.
  _min = 2147483647.0;
  _max = -2147483648.0;
  _maxTime = UtcNow100ns();
  // Only the values go back to zero; the names stay and appear in the next text.
  for (auto& [name, value] : extras) value = 0;
}

// ---- DebouncedFlag

DebouncedFlag::DebouncedFlag(bool initial, SteadyMsClock clock) : _state(initial), _clock(std::move(clock)) {}

// Returns true only on the call that changes the state. With a delay of 100 ms, calls wanting the
// change at 1000 and 1050 return false and one at 1100 returns true.
bool DebouncedFlag::Update(bool wanted) {
  if (wanted == _state) {
    // A call that wants the present state cancels the wait, so the delay has to pass without such
    // a call.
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
  // Zero means that no wait is running. The change itself needs a later call, as nothing here acts
  // when the time is up.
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
