#include "core/client_metric.h"

#include "base/string_utils.h"
#include "json/value.h"

namespace metrics {
namespace {

constexpr const char* kVarTypeNames[] = {"Counter",   "Gauge",     "Summary", "DurationStat",
                                         "ValueStat", "Histogram", "Info",    "Untyped"};

// Makes `target` an empty array of `count` elements, whatever it held before.
JSON::Value& ResetArray(JSON::Value& target, size_t count) {
  target.Clear();
  target.MakeArray();
  target.ResizeArray(count);
  return target;
}

template <typename T>
void WriteArray(JSON::Value& target, const std::vector<T>& items) {
  ResetArray(target, items.size());
  for (size_t i = 0; i < items.size(); ++i) items[i].ToJson(target[i]);
}

// Reads every element of `array` into `items`; false at the first element that fails.
template <typename T>
bool ReadArray(const JSON::Value& array, std::vector<T>& items) {
  items.clear();
  const size_t n = array.ArraySize();
  for (size_t i = 0; i < n; ++i) {
    T item;
    if (!item.FromJson(array[i])) return false;
    items.push_back(std::move(item));
  }
  return true;
}

std::string Narrow(const JSON::Value& in, const wchar_t* key) {
  return cmn::WideToUtf8(in.GetWStringOr(key, std::wstring()));
}

}  // namespace

const char* VarTypeName(VarType type) {
  const int i = static_cast<int>(type);
  return i >= 0 && i < 8 ? kVarTypeNames[i] : "";
}

void ClientMetric::Label::ToJson(JSON::Value& out) const {
  out[L"Name"] = cmn::Utf8ToWide(name);
  out[L"Value"] = cmn::Utf8ToWide(value);
}

bool ClientMetric::Label::FromJson(const JSON::Value& in) {
  name = Narrow(in, L"Name");
  value = Narrow(in, L"Value");
  return !name.empty();
}

void ClientMetric::Quantile::ToJson(JSON::Value& out) const {
  out[L"Q"] = quantile;
  out[L"V"] = value;
}

bool ClientMetric::Quantile::FromJson(const JSON::Value& in) {
  quantile = in.GetDoubleOr(L"Q", 0.0);
  value = in.GetDoubleOr(L"V", 0.0);
  return true;
}

void ClientMetric::Summary::ToJson(JSON::Value& out) const {
  out[L"Period"] = period;
  out[L"Count"] = count;
  out[L"Sum"] = sum;
  out[L"Avg"] = avg;
  out[L"Max"] = max;
  out[L"Min"] = min;
  WriteArray(out[L"Quantiles"], quantiles);
}

bool ClientMetric::Summary::FromJson(const JSON::Value& in) {
  // Period, Avg, Max and Min are not carried back.
  *this = MetricSummary{};
  try {
    count = in.GetInt32Or(L"Count", 0);
    sum = in.GetDoubleOr(L"Sum", 0.0);
    return ReadArray(in[L"Quantiles"], quantiles);
  } catch (const JSON::Exception&) {
    return false;
  }
}

void ClientMetric::Bucket::ToJson(JSON::Value& out) const {
  out[L"CumulativeCount"] = cumulativeCount;
  out[L"UpperBound"] = upperBound;
}

bool ClientMetric::Bucket::FromJson(const JSON::Value& in) {
  cumulativeCount = in.GetInt32Or(L"CumulativeCount", 0);
  upperBound = in.GetDoubleOr(L"UpperBound", 0.0);
  return true;
}

void ClientMetric::Histogram::ToJson(JSON::Value& out) const {
  out[L"Count"] = count;
  out[L"Sum"] = sum;
  WriteArray(out[L"Buckets"], buckets);
}

bool ClientMetric::Histogram::FromJson(const JSON::Value& in) {
  *this = MetricHistogram{};
  try {
    count = in.GetInt32Or(L"Count", 0);
    sum = in.GetDoubleOr(L"Sum", 0.0);
    return ReadArray(in[L"Buckets"], buckets);
  } catch (const JSON::Exception&) {
    return false;
  }
}

void ClientMetric::ToJson(JSON::Value& out) const {
  out[L"VarType"] = static_cast<int>(value.index());
  out[L"Timestamp"] = timestamp;
  WriteArray(out[L"Labels"], labels);
  out[L"Type"] = cmn::Utf8ToWide(VarTypeName(GetVarType()));
  JSON::Value& v = out[L"Value"];
  v.Clear();
  std::visit(
      [&v](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, Info>)
          v = cmn::Utf8ToWide(x.value);
        else if constexpr (std::is_same_v<X, Counter>)
          v = static_cast<int64_t>(x.value);
        else if constexpr (std::is_same_v<X, Gauge> || std::is_same_v<X, Untyped>)
          v = x.value;
        else
          x.ToJson(v);
      },
      value);
}

bool ClientMetric::FromJson(const JSON::Value& in) {
  try {
    if (!ReadArray(in[L"Labels"], labels)) return false;
    timestamp = in.GetInt64Or(L"Timestamp", 0);
    switch (in.GetInt32Or(L"VarType", -1)) {
      case 0:
        value = Counter{in.GetInt64Or(L"Value", 0)};
        return true;
      case 1:
        value = Gauge{in.GetDoubleOr(L"Value", 0.0)};
        return true;
      case 7:
        value = Untyped{in.GetDoubleOr(L"Value", 0.0)};
        return true;
      case 6:
        value = Info{Narrow(in, L"Value")};
        return true;
      case 2: {
        Summary s;
        if (!s.FromJson(in[L"Value"])) return false;
        value = std::move(s);
        return true;
      }
      case 3: {
        DurationStat d;
        d.FromJson(in[L"Value"]);
        value = d;
        return true;
      }
      case 4: {
        ValueStat s;
        s.FromJson(in[L"Value"]);
        value = s;
        return true;
      }
      case 5: {
        Histogram h;
        if (!h.FromJson(in[L"Value"])) return false;
        value = std::move(h);
        return true;
      }
      default:
        return false;
    }
  } catch (const JSON::Exception&) {
    return false;
  }
}

}  // namespace metrics
