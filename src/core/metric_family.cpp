/*
 * Writes and reads metric families as JSON through one shared field table, and rebuilds the label
 * index after each read.
 */
#include "core/metric_family.h"

#include <algorithm>

#include "core/record_fields.h"
#include "json/value.h"
#include "metric_items.h"

namespace metrics {

// Sorts the labels in place so that their order does not change the hash. Metrics with equal
// labels share one entry, which holds the last position.
void MetricFamily::BuildIndex() {
  index.clear();
  for (size_t i = 0; i < metrics.size(); ++i) {
    auto& labels = metrics[i].labels;
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
      return a.name != b.name ? a.name < b.name : a.value < b.value;
    });
    uint64_t hash = 0;
    for (const auto& l : labels) hash = HashLabelStep(hash, l.name, l.value);
    index[hash] = i;
  }
}

namespace {

using Storage::Member;

// A family without a kind ends the reading before its metrics.
const Storage::RecordFields<MetricFamily>& FamilyFields() {
  using F = MetricFamily;
  static const Storage::RecordFields<F> fields{
      Member(L"Name", &F::name).Item(Items::Utf8Text()),
      Member(L"Help", &F::help).Item(Items::Utf8Text()),
      Member(L"Type", &F::type).ReadsOrStops([](const JSON::Value& in, const std::wstring& key, int& type) {
        // The -1 stands for a missing type, so a written -1 stops the reading too.
        type = in.GetInt32Or(key, -1);
        return type != -1;
      }),
      Member(L"Metrics", &F::metrics)
          .Writes(Items::WriteList<ClientMetric>)
          .ReadsOrStops(Items::ReadList<ClientMetric>),
  };
  return fields;
}

}  // namespace

void MetricFamily::ToJson(JSON::Value& out) const { FamilyFields().Write(*this, out); }

bool MetricFamily::FromJson(const JSON::Value& in) {
  metrics.clear();
  const bool ok = FamilyFields().Read(in, *this);
  // Runs after a failed read as well, since metrics read before the failure stay.
  BuildIndex();
  return ok;
}

bool ReadMetricFamilies(const JSON::Value& array, std::vector<MetricFamily>& out) {
  out.clear();
  try {
    const size_t n = array.ArraySize();
    for (size_t i = 0; i < n; ++i) {
      // The family is read in place, so one that fails remains as the last element.
      out.emplace_back();
      if (!out.back().FromJson(array[i])) return false;
    }
    return true;
  } catch (const JSON::Exception&) {
    return false;
  }
}

}  // namespace metrics
