/*
 * Converts client metrics, with their labels and one of eight kinds of value, to JSON and back.
 * Each record type has a static field table that both ToJson and FromJson run through. A metric's
 * value is a variant whose index is written beside it as the kind, and reading uses that number to
 * choose the alternative to build. A failing label list or value ends the reading, and the failure
 * reaches the caller as false.
 */
#include "core/client_metric.h"

#include "base/string_utils.h"
#include "core/record_fields.h"
#include "json/value.h"
#include "metric_items.h"

namespace metrics {
namespace {

// Indexed by the variant's alternative, so this order, the variant, VarType and the case numbers
// in ReadValue must change together.
constexpr const char* kVarTypeNames[] = {"Counter",   "Gauge",     "Summary", "DurationStat",
                                         "ValueStat", "Histogram", "Info",    "Untyped"};

using Items::Count32;
using Items::ReadList;
using Items::Utf8Text;
using Items::WriteList;
using Storage::Member;
using Storage::OrEmpty;

// The item of the kind the VarType names; false for a kind of no alternative or a record that fails.
bool ReadValue(const JSON::Value& in, const std::wstring& key, ClientMetric::Value& value) {
  // A missing kind reads as -1 and falls to the default branch, so the metric is refused. A
  // missing scalar value is accepted and becomes 0 or an empty text.
  switch (in.GetInt32Or(L"VarType", -1)) {
    case 0:
      value = ClientMetric::Counter{in.GetInt64Or(key, 0)};
      return true;
    case 1:
      value = ClientMetric::Gauge{in.GetDoubleOr(key, 0.0)};
      return true;
    case 7:
      value = ClientMetric::Untyped{in.GetDoubleOr(key, 0.0)};
      return true;
    case 6:
      value = ClientMetric::Info{cmn::WideToUtf8(in.GetWStringOr(key, std::wstring()))};
      return true;
    case 2: {
      // Built in a local and moved over only on success, so a failed read leaves the caller's
      // value as it was. The histogram below does the same.
      ClientMetric::Summary s;
      if (!s.FromJson(in[key.c_str()])) return false;
      value = std::move(s);
      return true;
    }
    case 3: {
      ClientMetric::DurationStat d;
      d.FromJson(in[key.c_str()]);
      value = d;
      return true;
    }
    case 4: {
      ClientMetric::ValueStat v;
      v.FromJson(in[key.c_str()]);
      value = v;
      return true;
    }
    case 5: {
      ClientMetric::Histogram h;
      if (!h.FromJson(in[key.c_str()])) return false;
      value = std::move(h);
      return true;
    }
    default:
      return false;
  }
}

void WriteValue(const ClientMetric::Value& value, JSON::Value& object, const std::wstring& key) {
  JSON::Value& v = object[key];
  // Clears what an earlier write may have left under this key before the new kind is put in.
  v.Clear();
  std::visit(
      [&v](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        // Scalars and text are assigned directly, and the remaining kinds write themselves. A new
        // alternative needs a branch here or a ToJson of its own, else this does not compile.
        if constexpr (std::is_same_v<X, ClientMetric::Info>)
          v = cmn::Utf8ToWide(x.value);
        else if constexpr (std::is_same_v<X, ClientMetric::Counter>)
          v = static_cast<int64_t>(x.value);
        else if constexpr (std::is_same_v<X, ClientMetric::Gauge> || std::is_same_v<X, ClientMetric::Untyped>)
          v = x.value;
        else
          x.ToJson(v);
      },
      value);
}

const Storage::RecordFields<MetricLabel>& LabelFields() {
  static const Storage::RecordFields<MetricLabel> fields{
      Member(L"Name", &MetricLabel::name).Item(Utf8Text()),
      Member(L"Value", &MetricLabel::value).Item(Utf8Text()),
  };
  return fields;
}

const Storage::RecordFields<MetricQuantile>& QuantileFields() {
  static const Storage::RecordFields<MetricQuantile> fields{
      OrEmpty(L"Q", &MetricQuantile::quantile),
      OrEmpty(L"V", &MetricQuantile::value),
  };
  return fields;
}

// Read into a new summary.
const Storage::RecordFields<MetricSummary>& SummaryFields() {
  using S = MetricSummary;
  // Period, average, maximum and minimum are written for readers of the JSON only; after a round
  // trip they hold their defaults.
  static const Storage::RecordFields<S> fields{
      // Not carried back.
      Member(L"Period", &S::period).NotRead(),
      Member(L"Avg", &S::avg).NotRead(),
      Member(L"Max", &S::max).NotRead(),
      Member(L"Min", &S::min).NotRead(),
      Member(L"Count", &S::count).Item(Count32<int64_t>()),
      OrEmpty(L"Sum", &S::sum),
      Member(L"Quantiles", &S::quantiles)
          .Writes(WriteList<MetricQuantile>)
          .ReadsOrStops(ReadList<MetricQuantile>),
  };
  return fields;
}

const Storage::RecordFields<MetricBucket>& BucketFields() {
  static const Storage::RecordFields<MetricBucket> fields{
      Member(L"CumulativeCount", &MetricBucket::cumulativeCount).Item(Count32<int64_t>()),
      OrEmpty(L"UpperBound", &MetricBucket::upperBound),
  };
  return fields;
}

// Read into a new histogram.
const Storage::RecordFields<MetricHistogram>& HistogramFields() {
  using H = MetricHistogram;
  static const Storage::RecordFields<H> fields{
      Member(L"Count", &H::count).Item(Count32<int64_t>()),
      OrEmpty(L"Sum", &H::sum),
      Member(L"Buckets", &H::buckets).Writes(WriteList<MetricBucket>).ReadsOrStops(ReadList<MetricBucket>),
  };
  return fields;
}

// Labels, time and value, read in that order; a failing label list ends the reading.
const Storage::RecordFields<ClientMetric>& MetricFields() {
  using M = ClientMetric;
  // VarType, Type and Value all come from the one variant. A histogram gives 5, "Histogram" and
  // its record; on reading, only the Value entry acts, and it looks up VarType in the same object.
  static const Storage::RecordFields<M> fields{
      Member(L"Labels", &M::labels).Writes(WriteList<MetricLabel>).ReadsOrStops(ReadList<MetricLabel>),
      OrEmpty(L"Timestamp", &M::timestamp),
      // The kind is written as its number and its name; the number is read with the value.
      Member(L"VarType", &M::value)
          .Writes([](const M::Value& value, JSON::Value& object, const std::wstring& key) {
            object[key] = static_cast<int>(value.index());
          })
          .NotRead(),
      Member(L"Type", &M::value)
          .Writes([](const M::Value& value, JSON::Value& object, const std::wstring& key) {
            object[key] = cmn::Utf8ToWide(VarTypeName(static_cast<VarType>(value.index())));
          })
          .NotRead(),
      Member(L"Value", &M::value).Writes(WriteValue).ReadsOrStops(ReadValue),
  };
  return fields;
}

}  // namespace

const char* VarTypeName(VarType type) {
  const int i = static_cast<int>(type);
  // The 8 must match the length of the name table; a number outside 0 to 7 gives an empty text
  // instead of reading past the array.
  return i >= 0 && i < 8 ? kVarTypeNames[i] : "";
}

void ClientMetric::Label::ToJson(JSON::Value& out) const { LabelFields().Write(*this, out); }

bool ClientMetric::Label::FromJson(const JSON::Value& in) {
  LabelFields().Read(in, *this);
  // The name alone decides: a label without a value is accepted, one without a name is not.
  return !name.empty();
}

void ClientMetric::Quantile::ToJson(JSON::Value& out) const { QuantileFields().Write(*this, out); }
bool ClientMetric::Quantile::FromJson(const JSON::Value& in) { return QuantileFields().Read(in, *this); }

void ClientMetric::Summary::ToJson(JSON::Value& out) const { SummaryFields().Write(*this, out); }

bool ClientMetric::Summary::FromJson(const JSON::Value& in) {
  *this = MetricSummary{};
  // Starting from a fresh summary matters because the fields marked as not read would otherwise
  // keep figures from an earlier use.
  return SummaryFields().Read(in, *this);
}

void ClientMetric::Bucket::ToJson(JSON::Value& out) const { BucketFields().Write(*this, out); }
bool ClientMetric::Bucket::FromJson(const JSON::Value& in) { return BucketFields().Read(in, *this); }

void ClientMetric::Histogram::ToJson(JSON::Value& out) const { HistogramFields().Write(*this, out); }

bool ClientMetric::Histogram::FromJson(const JSON::Value& in) {
  *this = MetricHistogram{};
  // The reset above keeps buckets and totals of an earlier read from mixing with the new ones.
  return HistogramFields().Read(in, *this);
}

void ClientMetric::ToJson(JSON::Value& out) const { MetricFields().Write(*this, out); }

bool ClientMetric::FromJson(const JSON::Value& in) {
  // JSON errors thrown at any depth become a plain false. Labels or a timestamp read before the
  // failure stay changed, so a metric that failed should not be used as if untouched.
  try {
    return MetricFields().Read(in, *this);
  } catch (const JSON::Exception&) {
    return false;
  }
}

}  // namespace metrics
