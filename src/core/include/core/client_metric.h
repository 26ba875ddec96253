#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/metrics_labels.h"
#include "core/metrics_stat_data.h"

namespace metrics {

// Value records of a collected metric (ClientMetric::Counter, ...); defined outside it so that
// the value variant sees complete types.
struct MetricLabel : IJsonSerializable {
  std::string name;
  std::string value;

  MetricLabel() = default;
  MetricLabel(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  bool operator==(const MetricLabel& o) const { return name == o.name && value == o.value; }
  void ToJson(JSON::Value& out) const override;
  bool FromJson(const JSON::Value& in) override;
};

struct MetricCounter {
  int64_t value = 0;
};
struct MetricGauge {
  double value = 0;
};
struct MetricUntyped {
  double value = 0;
};
struct MetricInfo {
  std::string value;
};

struct MetricQuantile : IJsonSerializable {
  double quantile = 0;
  double value = 0;
  void ToJson(JSON::Value& out) const override;
  bool FromJson(const JSON::Value& in) override;
};
struct MetricSummary : IJsonSerializable {
  int64_t count = 0;
  double sum = 0;
  double avg = 0;
  double max = 0;
  double min = 0;
  int64_t period = 0;
  std::vector<MetricQuantile> quantiles;
  void ToJson(JSON::Value& out) const override;
  bool FromJson(const JSON::Value& in) override;
};

struct MetricBucket : IJsonSerializable {
  int64_t cumulativeCount = 0;
  double upperBound = 0;
  void ToJson(JSON::Value& out) const override;
  bool FromJson(const JSON::Value& in) override;
};
struct MetricHistogram : IJsonSerializable {
  int64_t count = 0;
  double sum = 0;
  std::vector<MetricBucket> buckets;
  void ToJson(JSON::Value& out) const override;
  bool FromJson(const JSON::Value& in) override;
};

struct MetricDurationStat : DurationStatData<long long> {
  MetricDurationStat() = default;
  explicit MetricDurationStat(const DurationStatData<long long>& d) : DurationStatData<long long>(d) {}
};
struct MetricValueStat : ValueStatData<double> {
  MetricValueStat() = default;
  explicit MetricValueStat(const ValueStatData<double>& d) : ValueStatData<double>(d) {}
};

// One collected metric: its labels, a value of one kind and the collection time.
// JSON: "VarType", "Timestamp", "Labels", "Type" (kind name) and "Value", all at one level.
struct ClientMetric : IJsonSerializable {
  using Label = MetricLabel;
  using Counter = MetricCounter;
  using Gauge = MetricGauge;
  using Untyped = MetricUntyped;
  using Info = MetricInfo;
  using Quantile = MetricQuantile;
  using Summary = MetricSummary;
  using Bucket = MetricBucket;
  using Histogram = MetricHistogram;
  using DurationStat = MetricDurationStat;
  using ValueStat = MetricValueStat;

  // The alternative's index is the VarType.
  using Value = std::variant<Counter, Gauge, Summary, DurationStat, ValueStat, Histogram, Info, Untyped>;

  std::vector<Label> labels;
  Value value;
  int64_t timestamp = 0;  // microseconds since 1970-01-01 UTC

  VarType GetVarType() const { return static_cast<VarType>(value.index()); }

  void ToJson(JSON::Value& out) const override;
  bool FromJson(const JSON::Value& in) override;
};

// "Counter", "Gauge", ... for a kind number; empty for one out of range.
const char* VarTypeName(VarType type);

}  // namespace metrics
