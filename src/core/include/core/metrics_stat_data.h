#pragma once
#include <cstdint>
#include <iosfwd>

namespace JSON {
class Value;
}

namespace metrics {

// Every collected metric record writes itself into a JSON value and reads itself back.
class IJsonSerializable {
 public:
  // Virtual: the records are copied into and destroyed from containers by their own types, and
  // clang rightly warns of deleting a polymorphic type without one.
  virtual ~IJsonSerializable() = default;
  virtual void ToJson(JSON::Value& out) const = 0;
  virtual bool FromJson(const JSON::Value& in) = 0;

 protected:
  IJsonSerializable() = default;
  IJsonSerializable(const IJsonSerializable&) = default;
  IJsonSerializable& operator=(const IJsonSerializable&) = default;
};

template <typename T>
struct DurationStatData;

// Snapshot of a duration accumulator; JSON members "Steps", "Min", "Max", "Avg", "Ratio",
// "MaxTimePoint" (microseconds since 1970 in JSON, 100-ns ticks here).
template <>
struct DurationStatData<long long> : IJsonSerializable {
  uint64_t steps = 0;
  int64_t min = -1;  // -1: none yet
  int64_t max = 0;
  int64_t avg = 0;
  double ratio = 0;
  int64_t maxTimePoint = 0;  // wall clock, 100-ns ticks since 1970

  void ToJson(JSON::Value& out) const override;
  bool FromJson(const JSON::Value& in) override;
};

template <typename T>
struct ValueStatData;

// Snapshot of a value accumulator; JSON members "Steps", "Min", "Max", "Avg", "MaxTimePoint".
template <>
struct ValueStatData<double> : IJsonSerializable {
  uint64_t steps = 0;
  double avg = 0;
  double min = 0;
  double max = 0;
  int64_t maxTimePoint = 0;  // wall clock, 100-ns ticks since 1970
  int precision = 0;         // digits after the point in the text form; not in JSON

  void ToJson(JSON::Value& out) const override;
  bool FromJson(const JSON::Value& in) override;
};

// One-line text forms for statistics lines; the stream keeps the fixed format they set.
std::wostream& operator<<(std::wostream& out, const DurationStatData<long long>& d);
std::wostream& operator<<(std::wostream& out, const ValueStatData<double>& d);

}  // namespace metrics
