// Update and collection cost of the metrics registry.
#include <benchmark/benchmark.h>

#include <string>

#include "core/metrics_registry.h"

namespace {

metrics::Registry& SharedRegistry() {
  static metrics::Registry registry;
  return registry;
}

metrics::Counter<long long>& SharedCounter() {
  static auto& c = SharedRegistry().Add<metrics::Counter<long long>>("bench_counter", "", {}).Add({});
  return c;
}

metrics::Gauge<long long>& SharedGauge() {
  static auto& g = SharedRegistry().Add<metrics::Gauge<long long>>("bench_gauge", "", {}).Add({});
  return g;
}

metrics::DurationStat<long long>& SharedDuration() {
  static auto& d = SharedRegistry().Add<metrics::DurationStat<long long>>("bench_duration", "", {}).Add({});
  return d;
}

// One counter shared by every thread: the cost of one contended atomic add.
void BM_CounterIncrement(benchmark::State& state) {
  auto& c = SharedCounter();
  for (auto _ : state) c.Increment();
  benchmark::DoNotOptimize(c.Value());
}
BENCHMARK(BM_CounterIncrement)->ThreadRange(1, 4)->UseRealTime();

void BM_GaugeSet(benchmark::State& state) {
  auto& g = SharedGauge();
  long long v = state.thread_index();
  for (auto _ : state) g.Set(++v);
}
BENCHMARK(BM_GaugeSet)->ThreadRange(1, 4)->UseRealTime();

// Lap takes the accumulator's short lock.
void BM_DurationStatLap(benchmark::State& state) {
  auto& d = SharedDuration();
  long long t = 1;
  for (auto _ : state) d.Lap(t += 10);
}
BENCHMARK(BM_DurationStatLap)->ThreadRange(1, 4)->UseRealTime();

// A registry of 50 families of 10 counters each, collected whole.
void BM_Collect50x10(benchmark::State& state) {
  metrics::Registry registry;
  for (int f = 0; f < 50; ++f) {
    auto& family =
        registry.Add<metrics::Counter<long long>>("family_" + std::to_string(f), "help", {{"site", "a"}});
    for (int m = 0; m < 10; ++m) family.Add({{"id", std::to_string(m)}}).Increment(m);
  }
  for (auto _ : state) {
    auto families = registry.Collect();
    benchmark::DoNotOptimize(families.data());
  }
}
BENCHMARK(BM_Collect50x10)->Unit(benchmark::kMicrosecond);

}  // namespace
