/*
 * Exercises the metrics library through its public calls: name rules, the three insert behaviours,
 * collecting, label hashes, the duration and value accumulators, and concurrent updates. Most
 * tests build their own Registry or accumulator, so no state passes from one test to the next.
 * Durations are fed as explicit time points, which makes the expected steps and ratios exact
 * numbers.
 */
#include "core/metrics_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace metrics;

namespace {

// Returns the message so that a test can tell apart failures of one exception type. An exception
// of another type is not caught here and fails the calling test.
template <typename F>
std::string ThrownText(F&& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace

TEST(MetricsNames, FamilyAndLabelNameRules) {
  // A fresh registry per name keeps one name from affecting the next. The colon passes in both
  // "a:b" and "A9_z:".
  for (const char* ok : {"rtp_packets", "a:b", "_x", "A9_z:"}) {
    Registry r;
    EXPECT_NO_THROW(r.Add<Counter<long long>>(ok, "", {})) << ok;
  }
  for (const char* bad : {"", "9x", "__x", "a-b", "a b"}) {
    Registry r;
    EXPECT_EQ(ThrownText([&] { r.Add<Counter<long long>>(bad, "", {}); }), "Invalid metric name") << bad;
  }
  Registry r;
  // The same "a:b" that is accepted as a family name is refused as a label name.
  EXPECT_EQ(ThrownText([&] { r.Add<Counter<long long>>("x", "", {{"a:b", "1"}}); }), "Invalid label name");
  EXPECT_TRUE(r.Collect().empty());
  auto& fam = r.Add<Counter<long long>>("x", "", {{"c", "1"}});
  EXPECT_EQ(ThrownText([&] { fam.Add({{"9a", "1"}}); }), "Invalid label name");
  // The clash is judged by label name alone: the constant label has value 1, this one 2, and it
  // still throws.
  EXPECT_EQ(ThrownText([&] { fam.Add({{"c", "2"}}); }), "Label name already present in constant labels");
}

TEST(MetricsRegistry, InsertBehaviours) {
  // The type check comes before the behaviour is looked at, so even Append refuses a gauge named
  // like a counter.
  for (auto b : {InsertBehavior::Merge, InsertBehavior::Throw, InsertBehavior::Append}) {
    Registry r(b);
    r.Add<Counter<long long>>("n", "", {});
    EXPECT_EQ(ThrownText([&] { r.Add<Gauge<long long>>("n", "", {}); }),
              "Family name already exists with different type");
  }
  {
    Registry r(InsertBehavior::Merge);
    auto& a = r.Add<Counter<long long>>("n", "h", {{"k", "1"}});
    // Same name, type and constant labels: Merge hands back the very same family.
    EXPECT_EQ(&a, &r.Add<Counter<long long>>("n", "h", {{"k", "1"}}));
    auto& b = r.Add<Counter<long long>>("n", "h", {{"k", "2"}});
    EXPECT_NE(&a, &b);
    a.Add({}).Increment();
    b.Add({}).Increment(2);
    auto all = r.Collect();
    ASSERT_EQ(all.size(), 2u);
    // Families are collected in the order they were added, so the first entry is a with 1 and the
    // second b with 2.
    EXPECT_EQ(std::get<ClientMetric::Counter>(all[0].metrics[0].value).value, 1);
    EXPECT_EQ(std::get<ClientMetric::Counter>(all[1].metrics[0].value).value, 2);
  }
  {
    Registry r(InsertBehavior::Throw);
    r.Add<Counter<long long>>("n", "", {});
    // The constant labels differ, but Throw goes by the name and refuses anyway.
    EXPECT_EQ(ThrownText([&] {
                r.Add<Counter<long long>>("n", "", {{"k", "1"}});
              }),
              "Family name already exists");
  }
  {
    Registry r(InsertBehavior::Append);
    auto& a = r.Add<Counter<long long>>("n", "", {});
    EXPECT_NE(&a, &r.Add<Counter<long long>>("n", "", {}));
  }
}

TEST(MetricsFamily, SecondAddOfALabelSetStartsTheMetricOver) {
  Registry r;
  auto& fam = r.Add<Counter<long long>>("rtp", "", {});
  auto& c = fam.Add({{"dir", "rx"}});
  c.Increment(7);
  auto& again = fam.Add({{"dir", "rx"}});
  // The object is kept and only its value is reset, from 7 to 0, so references handed out earlier
  // remain usable.
  EXPECT_EQ(&c, &again);
  EXPECT_EQ(again.Value(), 0);
  EXPECT_NE(&c, &fam.Add({{"dir", "tx"}}));
}

TEST(MetricsFamily, CollectSortsLabelsAndIndexesTheirHash) {
  Registry r;
  r.Add<Gauge<long long>>("empty", "", {});  // no metric: contributes nothing
  auto& fam = r.Add<Gauge<long long>>("g", "help", {{"site", "a"}, {"b_const", "x"}});
  fam.Add({{"zz", "1"}, {"c", "2"}}).Set(-3);
  // The two clock readings bracket the collection, so the timestamp must be taken while
  // collecting, not when the gauge was set.
  const int64_t before = NowMicroseconds();
  auto all = r.Collect();
  const int64_t after = NowMicroseconds();
  ASSERT_EQ(all.size(), 1u);
  const MetricFamily& f = all[0];
  EXPECT_EQ(f.name, "g");
  EXPECT_EQ(f.help, "help");
  EXPECT_EQ(f.type, static_cast<int>(VarType::Gauge));
  ASSERT_EQ(f.metrics.size(), 1u);
  const ClientMetric& m = f.metrics[0];
  // Family::Collect appends constant labels before the metric's own, yet the result is ordered by
  // name, with c between b_const and site.
  std::vector<ClientMetric::Label> expected{{"b_const", "x"}, {"c", "2"}, {"site", "a"}, {"zz", "1"}};
  EXPECT_EQ(m.labels, expected);
  EXPECT_DOUBLE_EQ(std::get<ClientMetric::Gauge>(m.value).value, -3.0);
  EXPECT_GE(m.timestamp, before);
  EXPECT_LE(m.timestamp, after);
  Labels all_labels{{"b_const", "x"}, {"c", "2"}, {"site", "a"}, {"zz", "1"}};
  // HashLabels depends on order, so this lookup succeeds only if the index was hashed over the
  // same sorted, joined labels. The stored 0 is the position in f.metrics.
  ASSERT_EQ(f.index.count(HashLabels(all_labels)), 1u);
  EXPECT_EQ(f.index.at(HashLabels(all_labels)), 0u);

  EXPECT_EQ(r.Collect({{"site", "a"}}).size(), 1u);
  EXPECT_TRUE(r.Collect({{"site", "b"}}).empty());
  EXPECT_TRUE(r.Collect({{"zz", "1"}}).empty());  // only constant labels filter
  EXPECT_EQ(r.Collect({}).size(), 1u);
}

TEST(MetricsHash, EmptySetIsZeroAndValuesMatter) {
  EXPECT_EQ(HashLabels({}), 0u);
  EXPECT_NE(HashLabels({{"a", "1"}}), HashLabels({{"a", "2"}}));
  // Swapping name and value must change the hash, which holds because the two are folded in one
  // after the other.
  EXPECT_NE(HashLabels({{"a", "1"}}), HashLabels({{"1", "a"}}));
}

TEST(MetricsDurationStat, LapsGiveStepsMinMaxAvgAndRatio) {
  DurationStat<long long> d;
  const int64_t before = NowTicks100ns();
  // The first lap only sets a mark. The next two give steps of 5 and 15, so the average is 20 / 2
  // = 10, and 20 busy units in the window from 10 to 30 make the ratio 1.
  d.Lap(10);
  d.Lap(15);
  d.Lap(30);
  auto s = d.Snapshot(false);
  EXPECT_EQ(s.steps, 2u);
  EXPECT_EQ(s.min, 5);
  EXPECT_EQ(s.max, 15);
  EXPECT_EQ(s.avg, 10);
  EXPECT_DOUBLE_EQ(s.ratio, 1.0);
  EXPECT_GE(s.maxTimePoint, before);

  // Resetting keeps the last mark; the next lap re-opens the window there.
  s = d.Snapshot(true);
  EXPECT_EQ(s.steps, 2u);
  EXPECT_EQ(d.Snapshot(false).steps, 0u);
  // Without steps the minimum reads as -1, which no measured step here could be.
  EXPECT_EQ(d.Snapshot(false).min, -1);
  // The mark left at 30 makes this a step of 10 in a window from 30 to 40.
  d.Lap(40);
  s = d.Snapshot(false);
  EXPECT_EQ(s.steps, 1u);
  EXPECT_EQ(s.min, 10);
  EXPECT_DOUBLE_EQ(s.ratio, 1.0);
}

TEST(MetricsDurationStat, StartAndAddMeasureBusyShareOfTheWindow) {
  DurationStat<long long> d;
  d.Start(100);
  d.Lap(110);  // 10
  d.Start(150);
  d.Lap(160);       // 10
  d.Add(180, 200);  // 20
  auto s = d.Snapshot(false);
  EXPECT_EQ(s.steps, 3u);
  EXPECT_EQ(s.max, 20);
  EXPECT_EQ(s.min, 10);
  // Busy time is 10 + 10 + 20 = 40, and the window runs from the first start at 100 to the last
  // end at 200. The gaps 110 to 150 and 160 to 180 lower the ratio.
  EXPECT_DOUBLE_EQ(s.ratio, 40.0 / 100.0);
  d.Add(0, 300);  // only moves the marks
  EXPECT_EQ(d.Snapshot(false).steps, 3u);
}

TEST(MetricsValueStat, SamplesAndReset) {
  ValueStat<double> v;
  v.Add(2.0);
  v.Add(4.0);
  auto s = v.Snapshot(false);
  EXPECT_EQ(s.steps, 2u);
  EXPECT_DOUBLE_EQ(s.avg, 3.0);
  EXPECT_DOUBLE_EQ(s.min, 2.0);
  EXPECT_DOUBLE_EQ(s.max, 4.0);
  v.Reset();
  v.Add(-1.0);
  s = v.Snapshot(true);
  EXPECT_EQ(s.steps, 1u);
  EXPECT_DOUBLE_EQ(s.avg, -1.0);
  // A maximum of -1 shows that after a reset the first sample sets it, not a leftover 4 or a
  // starting 0.
  EXPECT_DOUBLE_EQ(s.max, -1.0);
  // Snapshot(true) returned the sample and then cleared it.
  EXPECT_EQ(v.Snapshot(false).steps, 0u);
}

TEST(MetricsAccumulators, WithoutStepsCollectAsTheEmptyRecord) {
  DurationStat<long long> d;
  ValueStat<double> v;
  // With no steps, both kinds collect as a plain counter of 0 with timestamp 0, like a new
  // ClientMetric.
  for (const ClientMetric& m : {d.Collect(), v.Collect()}) {
    EXPECT_EQ(m.GetVarType(), VarType::Counter);
    EXPECT_EQ(std::get<ClientMetric::Counter>(m.value).value, 0);
    EXPECT_EQ(m.timestamp, 0);
  }
  d.Lap(1);
  // The second lap completes a step, and from then on the real kind is reported.
  d.Lap(3);
  EXPECT_EQ(d.Collect().GetVarType(), VarType::DurationStat);
}

TEST(MetricsInfo, SetCollectReset) {
  Info<std::string> i;
  i.Set("v1.2");
  EXPECT_EQ(std::get<ClientMetric::Info>(i.Collect().value).value, "v1.2");
  i.Reset();
  EXPECT_EQ(i.Value(), "");
}

// Updates from several threads while another thread collects lose nothing.
TEST(MetricsConcurrency, UpdatesFromSeveralThreadsWhileCollecting) {
  Registry r;
  // The references are used by the workers while r is being collected; they stay valid because the
  // registry owns the metrics for the whole test.
  auto& c = r.Add<Counter<long long>>("c", "", {}).Add({});
  auto& d = r.Add<DurationStat<long long>>("d", "", {}).Add({});
  auto& v = r.Add<ValueStat<double>>("v", "", {}).Add({});
  constexpr int kThreads = 4, kSteps = 5000;
  std::atomic<bool> done{false};
  std::thread collector([&] {
    while (!done.load()) r.Collect();
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&] {
      for (int i = 1; i <= kSteps; ++i) {
        c.Increment();
        // Each pair lasts exactly 2, so the average is 2 however the threads interleave.
        d.Add(i, i + 2);
        v.Add(1.0);
      }
    });
  for (auto& w : workers) w.join();
  // Set only after the workers have finished, so collecting can overlap with their updates to the
  // end.
  done = true;
  collector.join();
  // 4 threads times 5000 steps give 20000. A lost update would lower the count.
  EXPECT_EQ(c.Value(), kThreads * kSteps);
  EXPECT_EQ(d.Snapshot(false).steps, static_cast<uint64_t>(kThreads * kSteps));
  EXPECT_EQ(d.Snapshot(false).avg, 2);
  EXPECT_EQ(v.Snapshot(false).steps, static_cast<uint64_t>(kThreads * kSteps));
}
