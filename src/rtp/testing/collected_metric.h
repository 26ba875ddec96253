#pragma once
#include <optional>
#include <string>

#include "core/metrics_labels.h"
#include "core/metrics_registry.h"

namespace rtp_testing {

// The collected metric of a family whose labels include all of `own`; empty when none.
inline std::optional<metrics::ClientMetric> CollectedMetric(metrics::Registry& registry, const std::string& family,
                                                            const metrics::Labels& own) {
  for (const metrics::MetricFamily& f : registry.Collect()) {
    if (f.name != family) continue;
    for (const metrics::ClientMetric& m : f.metrics) {
      size_t hits = 0;
      for (const auto& l : m.labels) hits += own.count(l.name) && own.at(l.name) == l.value;
      if (hits == own.size()) return m;
    }
  }
  return std::nullopt;
}

// A value statistic's snapshot as collected; no steps when it is missing or has none.
inline metrics::ClientMetric::ValueStat CollectedValueStat(metrics::Registry& registry, const std::string& family,
                                                           const metrics::Labels& own) {
  const auto m = CollectedMetric(registry, family, own);
  const auto* v = m ? std::get_if<metrics::ClientMetric::ValueStat>(&m->value) : nullptr;
  return v ? *v : metrics::ClientMetric::ValueStat{};
}

}  // namespace rtp_testing
