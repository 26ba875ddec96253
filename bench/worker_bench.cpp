// Post-to-start latency of a job on a two-thread background worker (the echo canceller's use:
// one job per 10 ms frame, posted to a sleeping worker), against a bare condition-variable
// hand-off to one sleeping thread measured the same way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base_log/background_worker.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lets the receiving thread fall asleep again before the next hand-off, as between two frames.
constexpr auto kGap = std::chrono::microseconds(300);

void Report(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["max_us"] = us.back();
}

void WaitFlag(std::atomic<bool>& flag) {
  while (!flag.load(std::memory_order_acquire)) std::this_thread::yield();
}

void BM_WorkerPostToJobStart(benchmark::State& state) {
  os::BackgroundWorker worker(L"bench");
  worker.Start(2, static_cast<int>(state.range(0)));
  int key = 0;
  std::atomic<bool> started{false};
  Clock::time_point startedAt;
  std::vector<double> us;
  for (auto _ : state) {
    std::this_thread::sleep_for(kGap);
    started.store(false);
    Clock::time_point posted = Clock::now();
    worker.Post(&key, [&] {
      startedAt = Clock::now();
      started.store(true, std::memory_order_release);
    });
    WaitFlag(started);
    double d = std::chrono::duration<double>(startedAt - posted).count();
    state.SetIterationTime(d);
    us.push_back(d * 1e6);
  }
  worker.Wait(&key);
  worker.Stop();
  Report(state, us);
}
// 0 normal threads; 2 time-critical (SCHED_FIFO where permitted, else normal).
BENCHMARK(BM_WorkerPostToJobStart)->Arg(0)->Arg(2)->UseManualTime()->Iterations(3000);

void BM_ConditionVariableHandoff(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  bool go = false, quit = false;
  std::atomic<bool> started{false};
  Clock::time_point startedAt;
  std::thread receiver([&] {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      cv.wait(lock, [&] { return go || quit; });
      if (quit) return;
      go = false;
      startedAt = Clock::now();
      started.store(true, std::memory_order_release);
    }
  });
  std::vector<double> us;
  for (auto _ : state) {
    std::this_thread::sleep_for(kGap);
    started.store(false);
    Clock::time_point posted = Clock::now();
    {
      std::lock_guard<std::mutex> lock(m);
      go = true;
    }
    cv.notify_one();
    WaitFlag(started);
    double d = std::chrono::duration<double>(startedAt - posted).count();
    state.SetIterationTime(d);
    us.push_back(d * 1e6);
  }
  {
    std::lock_guard<std::mutex> lock(m);
    quit = true;
  }
  cv.notify_one();
  receiver.join();
  Report(state, us);
}
BENCHMARK(BM_ConditionVariableHandoff)->UseManualTime()->Iterations(3000);

}  // namespace
