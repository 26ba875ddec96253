/*
 * Checks the JSON form of metric families and the printed form of the statistics. The JSON tests
 * build metrics with the helpers below, write them, and compare the text or what is read back; the
 * failure cases spoil a good object in one way each. The printing tests run in a fixture that
 * fixes the time zone, because the output contains a time of day.
 */
#include "core/metric_family.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "json/value.h"

using namespace metrics;

namespace {

// The fixed timestamp and the default label make the written text predictable. Passing an empty
// list gives a metric without labels.
ClientMetric Make(ClientMetric::Value v, std::vector<ClientMetric::Label> labels = {{"dir", "rx"}}) {
  ClientMetric m;
  m.value = std::move(v);
  m.labels = std::move(labels);
  m.timestamp = 1700000000123456;
  return m;
}

// One metric of every kind, with values that survive the trip.
std::vector<ClientMetric> EveryKind() {
  ClientMetric::Summary summary;
  summary.count = 4;
  summary.sum = 2.5;
  summary.quantiles = {{}, {}};
  summary.quantiles[0].quantile = 0.5;
  summary.quantiles[0].value = 1.25;
  summary.quantiles[1].quantile = 0.99;
  summary.quantiles[1].value = 7;
  ClientMetric::DurationStat ds;
  ds.steps = 2;
  ds.min = 5;
  ds.max = 15;
  ds.avg = 10;
  ds.ratio = 1.0;
  ds.maxTimePoint = 17000000001234560;  // a multiple of 10 survives the microsecond form
  ClientMetric::ValueStat vs;
  vs.steps = 3;
  vs.min = 1.25;
  vs.max = 4.5;
  vs.avg = 3;
  vs.maxTimePoint = 17000000001234560;
  ClientMetric::Histogram h;
  h.count = 9;
  h.sum = 12.5;
  h.buckets = {{}, {}};
  h.buckets[0].cumulativeCount = 3;
  h.buckets[0].upperBound = 0.5;
  h.buckets[1].cumulativeCount = 9;
  h.buckets[1].upperBound = 1e9;
  return {Make(ClientMetric::Counter{5000000000}),  // beyond 32 bits
          Make(ClientMetric::Gauge{-2.5}),
          Make(summary),
          Make(ds),
          Make(vs),
          Make(h),
          Make(ClientMetric::Info{"build \xD0\xB9"}),
          Make(ClientMetric::Untyped{0.125}, {})};
}

bool SameValue(const ClientMetric::Value& a, const ClientMetric::Value& b) {
  // Has to come first: std::get below throws if b holds another kind than a.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        const X& y = std::get<X>(b);
        if constexpr (std::is_same_v<X, ClientMetric::Summary>) {
          // The sizes are compared before the loop, so the same index is valid in both lists. The
          // average, limits and period are not compared, as a summary does not read them back.
          if (x.count != y.count || x.sum != y.sum || x.quantiles.size() != y.quantiles.size()) return false;
          for (size_t i = 0; i < x.quantiles.size(); ++i)
            if (x.quantiles[i].quantile != y.quantiles[i].quantile ||
                x.quantiles[i].value != y.quantiles[i].value)
              return false;
          return true;
        } else if constexpr (std::is_same_v<X, ClientMetric::Histogram>) {
          if (x.count != y.count || x.sum != y.sum || x.buckets.size() != y.buckets.size()) return false;
          for (size_t i = 0; i < x.buckets.size(); ++i)
            if (x.buckets[i].cumulativeCount != y.buckets[i].cumulativeCount ||
                x.buckets[i].upperBound != y.buckets[i].upperBound)
              return false;
          return true;
        } else if constexpr (std::is_same_v<X, ClientMetric::DurationStat>) {
          return x.steps == y.steps && x.min == y.min && x.max == y.max && x.avg == y.avg &&
                 x.ratio == y.ratio && x.maxTimePoint == y.maxTimePoint;
        } else if constexpr (std::is_same_v<X, ClientMetric::ValueStat>) {
          return x.steps == y.steps && x.min == y.min && x.max == y.max && x.avg == y.avg &&
                 x.maxTimePoint == y.maxTimePoint;
        } else {
          // The remaining kinds hold a single value. A new kind without such a member fails to
          // compile here until it gets a branch of its own.
          return x.value == y.value;
        }
      },
      a);
}

}  // namespace

TEST(MetricFamilyJson, CounterFamilyText) {
  MetricFamily f;
  f.type = 0;
  f.name = "rtp_rx";
  f.metrics.push_back(Make(ClientMetric::Counter{5}));
  JSON::Value v;
  f.ToJson(v);
  // The items come out in alphabetical order, not in the order of the field table, which starts
  // with the name.
  EXPECT_EQ(v.ToString(),
            L"{\"Help\":\"\",\"Metrics\":[{\"Labels\":[{\"Name\":\"dir\",\"Value\":\"rx\"}],"
            L"\"Timestamp\":1700000000123456,\"Type\":\"Counter\",\"Value\":5,\"VarType\":0}],"
            L"\"Name\":\"rtp_rx\",\"Type\":0}");
}

TEST(MetricFamilyJson, EmptyAccumulatorAndDurationStatForms) {
  JSON::Value empty;
  // A metric made without a value is a counter of 0 with no labels and no timestamp.
  ClientMetric{}.ToJson(empty);
  EXPECT_EQ(empty.ToString(),
            L"{\"Labels\":[],\"Timestamp\":0,\"Type\":\"Counter\",\"Value\":0,\"VarType\":0}");

  ClientMetric::DurationStat ds;
  ds.steps = 2;
  ds.min = 5;
  ds.max = 15;
  ds.avg = 10;
  ds.ratio = 1.0;
  ds.maxTimePoint = 123456789;
  JSON::Value v;
  Make(ds, {}).ToJson(v);
  const JSON::Value& val = v[L"Value"];
  EXPECT_EQ(v[L"Type"].GetWString(), L"DurationStat");
  EXPECT_EQ(val[L"Avg"].GetInt64(), 10);
  EXPECT_DOUBLE_EQ(val[L"Ratio"].GetDouble(), 1.0);
  // Ticks of 100 ns are divided by ten when written: 123456789 becomes 12345678 and the last digit
  // is lost.
  EXPECT_EQ(val[L"MaxTimePoint"].GetInt64(), 12345678);  // microseconds
  // One item for each of the six fields set above.
  EXPECT_EQ(val.ObjectSize(), 6u);
}

TEST(MetricFamilyJson, EveryKindRoundTripsThroughReadMetricFamilies) {
  std::vector<MetricFamily> families(2);
  families[0].type = 0;
  families[0].name = "all_kinds";
  families[0].help = "help \xE2\x82\xAC";
  families[0].metrics = EveryKind();
  // Reading builds the index and sorts the labels, so the source must have gone through the same
  // step before the two can be compared.
  families[0].BuildIndex();
  families[1].type = 4;
  families[1].name = "second";
  JSON::Value array;
  array.MakeArray();
  // The elements must exist before the loop fills them in place.
  array.ResizeArray(families.size());
  for (size_t i = 0; i < families.size(); ++i) families[i].ToJson(array[i]);

  std::vector<MetricFamily> back;
  ASSERT_TRUE(ReadMetricFamilies(array, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, families[0].name);
  EXPECT_EQ(back[0].help, families[0].help);
  EXPECT_EQ(back[0].type, 0);
  // Seven metrics share the label dir=rx and so one entry, which holds 6, the position of the last
  // of them. The metric without labels has its own entry with 7.
  EXPECT_EQ(back[0].index, families[0].index);
  ASSERT_EQ(back[0].metrics.size(), families[0].metrics.size());
  for (size_t i = 0; i < back[0].metrics.size(); ++i) {
    const ClientMetric& a = families[0].metrics[i];
    const ClientMetric& b = back[0].metrics[i];
    // Adds the kind of metric to a failure message, which would otherwise show only the values.
    SCOPED_TRACE(VarTypeName(a.GetVarType()));
    EXPECT_TRUE(SameValue(a.value, b.value));
    EXPECT_EQ(a.labels, b.labels);
    EXPECT_EQ(a.timestamp, b.timestamp);
  }
  EXPECT_EQ(back[1].name, "second");
  EXPECT_EQ(back[1].type, 4);
  EXPECT_TRUE(back[1].metrics.empty());
}

TEST(MetricFamilyJson, SummaryReadsBackWithoutPeriodAndStatistics) {
  ClientMetric::Summary s;
  s.sum = 2.5;
  s.avg = 1;
  s.max = 2;
  s.min = 0.5;
  s.period = 60;
  JSON::Value v;
  Make(s).ToJson(v);
  ClientMetric back;
  ASSERT_TRUE(back.FromJson(v));
  const auto& r = std::get<ClientMetric::Summary>(back.value);
  EXPECT_EQ(r.sum, 2.5);
  // The average, limits and period were set above but are not read, so they keep their defaults.
  EXPECT_EQ(r.avg, 0);
  EXPECT_EQ(r.max, 0);
  EXPECT_EQ(r.min, 0);
  EXPECT_EQ(r.period, 0);
}

TEST(MetricFamilyJson, ReadFailures) {
  // Gives a fresh, valid counter for each case, so that one case's damage does not reach the next.
  auto metric = [] {
    JSON::Value v;
    Make(ClientMetric::Counter{1}).ToJson(v);
    return v;
  };
  struct Case {
    const char* what;
    std::function<void(JSON::Value&)> spoil;
  };
  const Case cases[] = {
      {"no VarType",
       [](JSON::Value& v) {
         // Starts again from an empty value and gives it valid labels, so the missing VarType is
         // the only reason to fail.
         v = JSON::Value();
         v[L"Labels"].MakeArray();
       }},
      {"VarType 9", [](JSON::Value& v) { v[L"VarType"] = 9; }},
      {"VarType -2", [](JSON::Value& v) { v[L"VarType"] = -2; }},
      {"no Labels",
       [](JSON::Value& v) {
         JSON::Value c;
         c[L"VarType"] = 0;
         v = c;
       }},
      {"Labels not an array", [](JSON::Value& v) { v[L"Labels"] = 3; }},
      {"label without name", [](JSON::Value& v) { v[L"Labels"][0][L"Name"] = L""; }},
      {"summary without Value", [](JSON::Value& v) { v[L"VarType"] = 2; }},
      {"summary without Quantiles",
       [](JSON::Value& v) {
         v[L"VarType"] = 2;
         v[L"Value"].Clear();
         v[L"Value"][L"Sum"] = 1.0;
       }},
      {"histogram without Buckets",
       [](JSON::Value& v) {
         v[L"VarType"] = 5;
         // The counter's number has to go before Value can take named items. The Sum makes it a
         // valid object that lacks just the buckets.
         v[L"Value"].Clear();
         v[L"Value"][L"Sum"] = 1.0;
       }},
      {"not an object", [](JSON::Value& v) { v = 5; }},
  };
  for (const auto& c : cases) {
    JSON::Value v = metric();
    c.spoil(v);
    ClientMetric m;
    EXPECT_FALSE(m.FromJson(v)) << c.what;
  }

  JSON::Value fam;
  fam[L"Name"] = L"x";
  fam[L"Metrics"].MakeArray();
  MetricFamily f;
  EXPECT_FALSE(f.FromJson(fam)) << "no Type";
  // The type was the only thing missing: the same object is now read, and an empty metric list is
  // accepted.
  fam[L"Type"] = 1;
  EXPECT_TRUE(f.FromJson(fam));
  fam[L"Metrics"][0] = metric();
  fam[L"Metrics"][1] = 5;  // a bad metric stops the read
  fam[L"Metrics"][2] = metric();
  EXPECT_FALSE(f.FromJson(fam));
  // The metric before the bad one is kept, and the good one after it is not reached.
  EXPECT_EQ(f.metrics.size(), 1u);

  // Filled beforehand to show that the output is emptied even when the input is no array.
  std::vector<MetricFamily> out(3);
  JSON::Value notArray;
  notArray[L"a"] = 1;
  EXPECT_FALSE(ReadMetricFamilies(notArray, out));
  EXPECT_TRUE(out.empty());
  JSON::Value arr;
  arr[0][L"Type"] = 0;
  arr[0][L"Metrics"].MakeArray();
  arr[1][L"Name"] = L"no type";
  arr[1][L"Metrics"].MakeArray();
  EXPECT_FALSE(ReadMetricFamilies(arr, out));
  // The second family fails for want of a type but stays in the output next to the first, so a
  // caller must look at the result and not at the size.
  EXPECT_EQ(out.size(), 2u);
}

TEST(MetricFamilyJson, OutOfRangeCountsReadAsZero) {
  ClientMetric::DurationStat ds;
  // Does not fit the 32-bit read used for counts. The item falls back to 0 and the read as a whole
  // still succeeds.
  ds.steps = 5000000000ull;
  JSON::Value v;
  Make(ds).ToJson(v);
  ClientMetric back;
  ASSERT_TRUE(back.FromJson(v));
  EXPECT_EQ(std::get<ClientMetric::DurationStat>(back.value).steps, 0u);
}

TEST(MetricFamilyJson, MaxTimePointNearTheLimitSaturates) {
  // Reading multiplies microseconds by ten. INT64_MAX / 10 is the largest input whose product
  // fits; one more would pass the limit, so the result stays at INT64_MAX. The negative side ends
  // at INT64_MIN in the same way, and -7 shows the plain case.
  const struct {
    int64_t us;
    int64_t ticks;
  } cases[] = {
      {INT64_MAX, INT64_MAX},
      {INT64_MAX / 10 + 1, INT64_MAX},
      {INT64_MAX / 10, INT64_MAX / 10 * 10},
      {INT64_MIN, INT64_MIN},
      {-(INT64_MAX / 10) - 1, INT64_MIN},
      {-7, -70},
  };
  for (const auto& c : cases) {
    JSON::Value in;
    // The other items are left out, which both kinds of statistics accept.
    in[L"MaxTimePoint"] = c.us;
    DurationStatData<long long> d;
    ASSERT_TRUE(d.FromJson(in));
    EXPECT_EQ(d.maxTimePoint, c.ticks) << c.us;
    ValueStatData<double> v;
    ASSERT_TRUE(v.FromJson(in));
    EXPECT_EQ(v.maxTimePoint, c.ticks) << c.us;
  }
}

// Sets the time zone to UTC for each test and puts the earlier one back, so that the printed times
// do not depend on the machine.
class MetricsTextForm : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    savedTz_ = tz ? tz : "";
    // Tells an unset variable from an empty one, which the saved text alone cannot; TearDown needs
    // this to choose between setenv and unsetenv.
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed variable; TearDown does the same after restoring it.
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", savedTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // 2023-11-14 22:13:20 UTC, in 100-ns ticks.
  static constexpr int64_t kAt = 1700000000LL * 10000000;

 private:
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(MetricsTextForm, DurationStat) {
  DurationStatData<long long> d;
  std::wostringstream empty;
  empty << d;
  // Without steps only the count is printed, as the other numbers would have no meaning.
  EXPECT_EQ(empty.str(), L"steps = 0");
  d.steps = 2;
  d.min = 5;
  d.max = 15;
  d.avg = 10;
  d.ratio = 1.0;
  d.maxTimePoint = kAt;
  std::wostringstream out;
  out << d;
  EXPECT_EQ(out.str(), L"Steps = 2 max=15 at 22:13:20 avg=10 min=5 ratio=1.000000");
}

TEST_F(MetricsTextForm, ValueStat) {
  ValueStatData<double> d;
  std::wostringstream empty;
  // The empty form starts with a colon and the full form with a space, so both can follow a name
  // directly.
  empty << L"jitter" << d;
  EXPECT_EQ(empty.str(), L"jitter: steps=0");
  d.precision = 2;
  d.steps = 3;
  d.max = 4.5;
  d.avg = 3;
  d.min = 1.25;
  d.maxTimePoint = kAt;
  std::wostringstream out;
  // The trailing 0.5 prints as 0.50: the fixed notation and the two digits set while printing the
  // statistics stay on the stream for whatever is written next.
  out << d << L" " << 0.5;
  EXPECT_EQ(out.str(), L" steps=3 max=4.50 at 22:13:20 avg=3.00 min=1.25 0.50");
}
