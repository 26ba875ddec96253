#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace metrics {

// Label name to label value, UTF-8, ordered by name.
using Labels = std::map<std::string, std::string>;

// Kind numbers shared by families, live metrics and collected metrics.
enum class VarType : int {
  Counter = 0,
  Gauge = 1,
  Summary = 2,
  DurationStat = 3,
  ValueStat = 4,
  Histogram = 5,
  Info = 6,
  Untyped = 7,
};

// Not empty, no leading digit, no leading "__".
bool CheckNameStart(std::string_view name);
// CheckNameStart plus A-Z, a-z, 0-9, '_' and ':'.
bool CheckMetricName(std::string_view name);
// CheckNameStart plus A-Z, a-z, 0-9 and '_'.
bool CheckLabelName(std::string_view name);

// One (name, value) step of the label-set hash; HashLabels applies it in name order.
uint64_t HashLabelStep(uint64_t seed, std::string_view name, std::string_view value);
uint64_t HashLabels(const Labels& labels);

}  // namespace metrics
