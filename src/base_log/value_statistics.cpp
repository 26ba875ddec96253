/*
 * Accumulates count, sum, minimum and maximum of unsigned values and turns them into a printable
 * snapshot. AddValue keeps raw numbers, and the scale is applied only when GetData builds the
 * snapshot.
 */
#include "base_log/value_statistics.h"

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

void ValueStatisticsData::Print(std::wostream& out) const {
  if (name) out << *name;
  out << L": steps=" << count;
  // With no values only the name and "steps=0" are printed.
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
    // Returns the stream to its default number format, so that later output is not forced into
    // fixed notation.
    out.unsetf(std::ios_base::floatfield);
  }
}

ValueStatistics::ValueStatistics(const std::wstring& name, double scale, int precision)
    : _scale(scale), _name(std::make_shared<std::wstring>(name)), _precision(precision) {}

void ValueStatistics::AddValue(uint64_t v) {
  // The first value sets both limits; starting from 0 would make the minimum 0 for good.
  if (_count == 0) {
    _sum = _min = _max = v;
    _maxTime = UtcNow100ns();
    _count = 1;
    return;
  }
  if (v < _min) _min = v;
  // Strictly greater, so the time stays that of the first occurrence when the maximum repeats.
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
    d.avg = static_cast<double>(_sum) * _scale / static_cast<double>(_count);
    // Minimum and maximum are cut to whole numbers: 5 with scale 0.5 becomes 2, while the average
    // keeps its fraction.
    if (_scale != 1.0) {
      d.min = static_cast<uint64_t>(static_cast<double>(d.min) * _scale);
      d.max = static_cast<uint64_t>(static_cast<double>(d.max) * _scale);
    }
  }
  if (reset) Reset();
  return d;
}
