#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/client_metric.h"

namespace metrics {

// A collected family. JSON: "Name", "Help", "Type" (kind number), "Metrics".
struct MetricFamily : IJsonSerializable {
  int type = -1;  // VarType of the family
  std::string name;
  std::string help;
  std::vector<ClientMetric> metrics;
  // Hash of each metric's sorted label set to its position in `metrics`.
  std::unordered_map<uint64_t, size_t> index;

  // Sorts every metric's labels by name, then value, and rebuilds `index`.
  void BuildIndex();

  void ToJson(JSON::Value& out) const override;
  bool FromJson(const JSON::Value& in) override;
};

// Clears `out` and reads one family per element of `array`; false at the first family that
// fails or on any JSON exception (for example when `array` is not an array).
bool ReadMetricFamilies(const JSON::Value& array, std::vector<MetricFamily>& out);

}  // namespace metrics
