// Handing 10 ms stereo blocks from an audio thread to another thread: through os::SpscRing (the
// consumer woken by its os::RealtimeThread wake flag) against a mutex-and-condition hand-off whose
// mutex a competing thread also takes, as another thread reading the device's state would (in the
// ring's case the competitor spins on a mutex of its own). Blocks go out once a millisecond (the
// 10 ms period compressed), so the consumer is waiting when each one arrives. Reported: the 50th
// and 99th percentile of the time the audio thread spends handing a block over (push_*) and of the
// time until the consumer has it (delivery_*), and the allocations per block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/realtime_thread.h"
#include "base/spsc_ring.h"
#include "support/allocation_count.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFrames = 480;  // 10 ms at 48 kHz
constexpr size_t kSlots = 8;
constexpr int kBlocks = 3000;
constexpr auto kPeriod = std::chrono::milliseconds(1);
constexpr auto kCompetitorHold = std::chrono::microseconds(50);

struct Block {
  int64_t sentNs = 0;
  std::array<int16_t, kFrames * 2> samples{};
};

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

void Spin(std::chrono::nanoseconds d) {
  const auto end = Clock::now() + d;
  while (Clock::now() < end) {
  }
}

// The competing thread: holds the given mutex for kCompetitorHold, then leaves it as long.
struct Competitor {
  explicit Competitor(std::mutex& m)
      : thread([this, &m] {
          while (!quit.load(std::memory_order_relaxed)) {
            {
              std::lock_guard<std::mutex> lock(m);
              Spin(kCompetitorHold);
            }
            Spin(kCompetitorHold);
          }
        }) {}
  ~Competitor() {
    quit = true;
    thread.join();
  }
  std::atomic<bool> quit{false};
  std::thread thread;
};

double Percentile(std::vector<int64_t>& ns, int p) {
  if (ns.empty()) return 0;
  std::sort(ns.begin(), ns.end());
  return double(ns[std::min(ns.size() - 1, ns.size() * p / 100)]) / 1000.0;
}

// Runs the producer side on the benchmark thread: every kPeriod one block through push (false when
// the block was dropped).
template <class Push>
void Produce(benchmark::State& state, Push push, std::vector<int64_t>& pushNs, const std::atomic<int>& received,
             uint64_t& allocations) {
  std::array<int16_t, kFrames * 2> source{};
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<int16_t>(i);
  const uint64_t before = bench::Allocations();
  auto next = Clock::now();
  int sent = 0;
  for (auto _ : state) {
    next += kPeriod;
    std::this_thread::sleep_until(next);
    const int64_t start = NowNs();
    const bool taken = push(source, start);
    pushNs.push_back(NowNs() - start);
    sent += taken;  // a full ring drops the block
  }
  while (received.load(std::memory_order_acquire) < sent) std::this_thread::yield();
  allocations = bench::Allocations() - before;
}

void Report(benchmark::State& state, std::vector<int64_t>& pushNs, std::vector<int64_t>& deliveryNs,
            uint64_t allocations) {
  const double blocks = double(deliveryNs.size());
  state.counters["push_p50_us"] = Percentile(pushNs, 50);
  state.counters["push_p99_us"] = Percentile(pushNs, 99);
  state.counters["delivery_p50_us"] = Percentile(deliveryNs, 50);
  state.counters["delivery_p99_us"] = Percentile(deliveryNs, 99);
  state.counters["allocs_per_block"] = blocks ? double(allocations) / blocks : 0.0;
}

void BM_HandOffSpscRing(benchmark::State& state) {
  os::SpscRing<Block> ring(kSlots);
  std::vector<int64_t> pushNs, deliveryNs;
  pushNs.reserve(kBlocks);
  deliveryNs.reserve(kBlocks);
  std::mutex otherState;  // the competitor's lock is not the hand-off's here
  Competitor competitor(otherState);
  std::atomic<int> received{0};
  // The consumer waits on its own wake flag (os::RealtimeThread::Wake): the audio thread sets it
  // after each block and never takes a lock that another thread holds for long.
  os::RealtimeThread consumer("bench-consumer");
  consumer.Start(
      [&] {
        Block copy;
        while (!consumer.StopRequested()) {
          while (const Block* block = ring.BeginRead()) {
            copy = *block;
            ring.EndRead();
            deliveryNs.push_back(NowNs() - copy.sentNs);
            received.fetch_add(1, std::memory_order_release);
          }
          consumer.Wait();
        }
      },
      {.realtime = false});
  uint64_t allocations = 0;
  Produce(
      state,
      [&](const std::array<int16_t, kFrames * 2>& source, int64_t sentNs) {
        Block* slot = ring.BeginWrite();
        if (!slot) return false;
        slot->samples = source;
        slot->sentNs = sentNs;
        ring.EndWrite();
        consumer.Wake();
        return true;
      },
      pushNs, received, allocations);
  consumer.Stop();
  consumer.Join();
  Report(state, pushNs, deliveryNs, allocations);
}
BENCHMARK(BM_HandOffSpscRing)->Iterations(kBlocks)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HandOffMutexCondition(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable cv;
  std::array<Block, kSlots> slots;
  uint64_t written = 0, read = 0;  // under mutex
  bool quit = false;
  std::vector<int64_t> pushNs, deliveryNs;
  pushNs.reserve(kBlocks);
  deliveryNs.reserve(kBlocks);
  Competitor competitor(mutex);
  std::atomic<int> received{0};
  std::thread consumer([&] {
    Block copy;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      cv.wait(lock, [&] { return quit || read != written; });
      if (quit) return;
      copy = slots[read % kSlots];
      ++read;
      deliveryNs.push_back(NowNs() - copy.sentNs);
      received.fetch_add(1, std::memory_order_release);
    }
  });
  uint64_t allocations = 0;
  Produce(
      state,
      [&](const std::array<int16_t, kFrames * 2>& source, int64_t sentNs) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (written - read == kSlots) return false;
          Block& slot = slots[written % kSlots];
          slot.samples = source;
          slot.sentNs = sentNs;
          ++written;
        }
        cv.notify_one();
        return true;
      },
      pushNs, received, allocations);
  {
    std::lock_guard<std::mutex> lock(mutex);
    quit = true;
  }
  cv.notify_one();
  consumer.join();
  Report(state, pushNs, deliveryNs, allocations);
}
BENCHMARK(BM_HandOffMutexCondition)->Iterations(kBlocks)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
