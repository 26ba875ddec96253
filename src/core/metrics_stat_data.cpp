#include "core/metrics_stat_data.h"

#include <cstdint>
#include <iomanip>
#include <ostream>

#include "base/time_utils.h"
#include "json/value.h"

namespace metrics {
namespace {

// " at HH:MM:SS" in local time; nothing for a time whose whole seconds are 0.
void WriteTimeOfDay(std::wostream& out, int64_t ticks100ns) {
  out << cmn::TimeFormat(ticks100ns, L" at %T", false);
}

// Microseconds from a peer to 100-ns ticks; a value past the tick range saturates.
int64_t MicrosecondsToTicks(int64_t us) {
  constexpr int64_t kLimit = INT64_MAX / 10;
  if (us > kLimit) return INT64_MAX;
  if (us < -kLimit) return INT64_MIN;
  return us * 10;
}

}  // namespace

void DurationStatData<long long>::ToJson(JSON::Value& out) const {
  out[L"Steps"] = static_cast<int64_t>(steps);
  out[L"Min"] = static_cast<int64_t>(min);
  out[L"Max"] = static_cast<int64_t>(max);
  out[L"Avg"] = static_cast<int64_t>(avg);
  out[L"Ratio"] = ratio;
  out[L"MaxTimePoint"] = static_cast<int64_t>(maxTimePoint / 10);
}

bool DurationStatData<long long>::FromJson(const JSON::Value& in) {
  steps = static_cast<uint64_t>(in.GetInt32Or(L"Steps", 0));
  min = in.GetInt64Or(L"Min", 0);
  max = in.GetInt64Or(L"Max", 0);
  avg = in.GetInt64Or(L"Avg", 0);
  ratio = in.GetDoubleOr(L"Ratio", 0.0);
  maxTimePoint = MicrosecondsToTicks(in.GetInt64Or(L"MaxTimePoint", 0));
  return true;
}

void ValueStatData<double>::ToJson(JSON::Value& out) const {
  out[L"Steps"] = static_cast<int64_t>(steps);
  out[L"Min"] = min;
  out[L"Max"] = max;
  out[L"Avg"] = avg;
  out[L"MaxTimePoint"] = static_cast<int64_t>(maxTimePoint / 10);
}

bool ValueStatData<double>::FromJson(const JSON::Value& in) {
  steps = static_cast<uint64_t>(in.GetInt32Or(L"Steps", 0));
  min = in.GetDoubleOr(L"Min", 0.0);
  max = in.GetDoubleOr(L"Max", 0.0);
  avg = in.GetDoubleOr(L"Avg", 0.0);
  maxTimePoint = MicrosecondsToTicks(in.GetInt64Or(L"MaxTimePoint", 0));
  return true;
}

std::wostream& operator<<(std::wostream& out, const DurationStatData<long long>& d) {
  if (d.steps == 0) return out << L"steps = " << 0;
  out << L"Steps = " << d.steps << L" max=" << d.max;
  WriteTimeOfDay(out, d.maxTimePoint);
  out << L" avg=" << d.avg << L" min=" << d.min << L" ratio=" << std::fixed << std::setprecision(6)
      << d.ratio;
  return out;
}

std::wostream& operator<<(std::wostream& out, const ValueStatData<double>& d) {
  if (d.steps == 0) return out << L": steps=" << 0;
  out << L" steps=" << d.steps << std::fixed << std::setprecision(d.precision) << L" max=" << d.max;
  WriteTimeOfDay(out, d.maxTimePoint);
  out << L" avg=" << d.avg << L" min=" << d.min;
  return out;
}

}  // namespace metrics
