/*
 * Converts duration and value statistics to JSON and back, and prints them as wide text. Two field
 * tables drive the JSON side: one list of items per record serves both writing and reading, so a
 * key cannot differ between the two. Times are 100-ns ticks in memory and microseconds in JSON.
 */
#include "core/metrics_stat_data.h"

#include <cstdint>
#include <iomanip>
#include <ostream>

#include "base/time_utils.h"
#include "core/record_fields.h"
#include "json/value.h"
#include "metric_items.h"

namespace metrics {
namespace {

// " at HH:MM:SS" in local time; nothing for a time whose whole seconds are 0.
void WriteTimeOfDay(std::wostream& out, int64_t ticks100ns) {
  out << cmn::TimeFormat(ticks100ns, L" at %T", false);
}

// Microseconds from a peer to 100-ns ticks; a value past the tick range saturates.
int64_t MicrosecondsToTicks(int64_t us) {
  // The largest value that can be multiplied by 10: 922337203685477580 gives 9223372036854775800,
  // which still fits, while one more would overflow.
  constexpr int64_t kLimit = INT64_MAX / 10;
  if (us > kLimit) return INT64_MAX;
  if (us < -kLimit) return INT64_MIN;
  return us * 10;
}

using Storage::Member;
using Storage::OrEmpty;

// A wall-clock time in 100-ns ticks, carried in microseconds.
Storage::ItemForm<int64_t> Microseconds() {
  // Writing drops the last tick digit, so 19 ticks go out as 1 and come back as 10. Whole
  // microseconds survive both ways.
  return {
      [](const int64_t& ticks, JSON::Value& object, const std::wstring& key) { object[key] = ticks / 10; },
      [](const JSON::Value& source, const std::wstring& key, int64_t& ticks) {
        ticks = MicrosecondsToTicks(source.GetInt64Or(key, 0));
      }};
}

// Each record reads its items afresh: a missing or mistyped item reads as 0.
const Storage::RecordFields<DurationStatData<long long>>& DurationFields() {
  using D = DurationStatData<long long>;
  // Built on the first call and shared from then on; the language makes that first construction
  // thread-safe.
  static const Storage::RecordFields<D> fields{
      Member(L"Steps", &D::steps).Item(Items::Count32<uint64_t>()),
      OrEmpty(L"Min", &D::min),
      OrEmpty(L"Max", &D::max),
      OrEmpty(L"Avg", &D::avg),
      OrEmpty(L"Ratio", &D::ratio),
      Member(L"MaxTimePoint", &D::maxTimePoint).Item(Microseconds()),
  };
  return fields;
}

const Storage::RecordFields<ValueStatData<double>>& ValueFields() {
  using V = ValueStatData<double>;
  // Same layout as the duration table, but without a Ratio item.
  static const Storage::RecordFields<V> fields{
      Member(L"Steps", &V::steps).Item(Items::Count32<uint64_t>()),
      OrEmpty(L"Min", &V::min),
      OrEmpty(L"Max", &V::max),
      OrEmpty(L"Avg", &V::avg),
      Member(L"MaxTimePoint", &V::maxTimePoint).Item(Microseconds()),
  };
  return fields;
}

}  // namespace

void DurationStatData<long long>::ToJson(JSON::Value& out) const { DurationFields().Write(*this, out); }
bool DurationStatData<long long>::FromJson(const JSON::Value& in) { return DurationFields().Read(in, *this); }

void ValueStatData<double>::ToJson(JSON::Value& out) const { ValueFields().Write(*this, out); }
bool ValueStatData<double>::FromJson(const JSON::Value& in) { return ValueFields().Read(in, *this); }

std::wostream& operator<<(std::wostream& out, const DurationStatData<long long>& d) {
  // With no steps the other numbers describe no sample, so only the zero count is printed.
  if (d.steps == 0) return out << L"steps = " << 0;
  out << L"Steps = " << d.steps << L" max=" << d.max;
  WriteTimeOfDay(out, d.maxTimePoint);
  // The ratio gets six decimals, so 0.25 prints as 0.250000.
  out << L" avg=" << d.avg << L" min=" << d.min << L" ratio=" << std::fixed << std::setprecision(6)
      << d.ratio;
  return out;
}

std::wostream& operator<<(std::wostream& out, const ValueStatData<double>& d) {
  if (d.steps == 0) return out << L": steps=" << 0;
  // The precision comes from the record and, since stream formatting persists, also applies to avg
  // and min below.
  out << L" steps=" << d.steps << std::fixed << std::setprecision(d.precision) << L" max=" << d.max;
  WriteTimeOfDay(out, d.maxTimePoint);
  out << L" avg=" << d.avg << L" min=" << d.min;
  return out;
}

}  // namespace metrics
