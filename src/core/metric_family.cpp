#include "core/metric_family.h"

#include <algorithm>

#include "base/string_utils.h"
#include "json/value.h"

namespace metrics {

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

void MetricFamily::ToJson(JSON::Value& out) const {
  out[L"Name"] = cmn::Utf8ToWide(name);
  out[L"Help"] = cmn::Utf8ToWide(help);
  out[L"Type"] = type;
  JSON::Value& list = out[L"Metrics"];
  list.Clear();
  list.MakeArray();
  list.ResizeArray(metrics.size());
  for (size_t i = 0; i < metrics.size(); ++i) metrics[i].ToJson(list[i]);
}

bool MetricFamily::FromJson(const JSON::Value& in) {
  metrics.clear();
  index.clear();
  name = cmn::WideToUtf8(in.GetWStringOr(L"Name", std::wstring()));
  help = cmn::WideToUtf8(in.GetWStringOr(L"Help", std::wstring()));
  type = in.GetInt32Or(L"Type", -1);
  if (type == -1) return false;
  bool ok = true;
  try {
    const JSON::Value& list = in[L"Metrics"];
    const size_t n = list.ArraySize();
    for (size_t i = 0; i < n && ok; ++i) {
      ClientMetric m;
      ok = m.FromJson(list[i]);
      if (ok) metrics.push_back(std::move(m));
    }
  } catch (const JSON::Exception&) {
    ok = false;
  }
  BuildIndex();
  return ok;
}

bool ReadMetricFamilies(const JSON::Value& array, std::vector<MetricFamily>& out) {
  out.clear();
  try {
    const size_t n = array.ArraySize();
    for (size_t i = 0; i < n; ++i) {
      out.emplace_back();
      if (!out.back().FromJson(array[i])) return false;
    }
    return true;
  } catch (const JSON::Exception&) {
    return false;
  }
}

}  // namespace metrics
