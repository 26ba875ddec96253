// The capture data path on the in-process wave backend: a block handed back to the callback's
// return, against a bare condition-variable wake plus a copy of the block; and the period jitter of
// 10 ms blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "audiodev/audio_system.h"
#include "audiodev_testing/fake_wave_backend.h"
#include "support/allocation_count.h"

namespace {

using testing_support::FakeWaveBackend;
constexpr uint32_t kChunkFrames = 480;
constexpr uint32_t kBlockBytes = kChunkFrames * 4;  // stereo 16-bit

media::AudioDeviceInitSettings Settings() {
  media::AudioDeviceInitSettings settings;
  settings.Name = L"mic";
  settings.Format = media::AudioFormat(media::PCM16Fixed, 48000, 2);
  settings.ChunkFrames = kChunkFrames;
  settings.TotalFrames = kChunkFrames * 4;
  settings.RealTimePriority = false;
  return settings;
}

// Blocks reach the callback as fast as the fake hands them back; one iteration is one block.
void BM_CaptureBlockToCallback(benchmark::State& state) {
  testing_support::ScopedFakeWaveBackend fake;
  fake.backend->captureDevices = {L"mic"};
  fake.backend->SetPacing(FakeWaveBackend::Pacing::Free);
  media::AudioSystemReference reference;
  auto device = media::GetAudioSystem()->CreateCaptureDevice(media::AudioDeviceDriverType::Platform);
  if (!device->Init(Settings()).IsOk()) return state.SkipWithError("init failed");
  std::atomic<uint64_t> blocks{0};
  std::vector<uint8_t> sink(kBlockBytes);
  device->SetDataCallback([&](const uint8_t* data, uint32_t bytes) {
    std::memcpy(sink.data(), data, std::min<uint32_t>(bytes, kBlockBytes));
    blocks.fetch_add(1, std::memory_order_release);
  });
  if (!device->Start().IsOk()) return state.SkipWithError("start failed");
  while (blocks.load() < 64) std::this_thread::yield();  // warm up: the stream's first blocks
  const uint64_t allocationsBefore = bench::Allocations();
  const uint64_t startBlocks = blocks.load();
  uint64_t target = startBlocks;
  for (auto _ : state) {
    ++target;
    while (blocks.load(std::memory_order_acquire) < target) {
    }
  }
  const uint64_t delivered = blocks.load() - startBlocks;
  const uint64_t allocations = bench::Allocations() - allocationsBefore;
  device->Stop();
  device->Deinit();
  state.counters["allocs_per_block"] = delivered ? double(allocations) / double(delivered) : 0.0;
  state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
}
BENCHMARK(BM_CaptureBlockToCallback)->UseRealTime();

// The floor: one thread hands blocks over through a condition variable (at most four in flight, as
// the ring), the other wakes and copies each block.
void BM_BareWakeAndCopy(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable produced, consumed;
  uint64_t ready = 0, taken = 0;
  bool quit = false;
  std::vector<uint8_t> blocks(kBlockBytes * 4), sink(kBlockBytes);
  std::thread producer([&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (!quit) {
      consumed.wait(lock, [&] { return quit || ready - taken < 4; });
      ++ready;
      produced.notify_one();
    }
  });
  std::atomic<uint64_t> copied{0};
  std::thread consumer([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      produced.wait(lock, [&] { return quit || taken < ready; });
      if (quit) return;
      const uint64_t index = taken;
      lock.unlock();
      std::memcpy(sink.data(), blocks.data() + (index % 4) * kBlockBytes, kBlockBytes);
      copied.fetch_add(1, std::memory_order_release);
      lock.lock();
      ++taken;
      consumed.notify_one();
    }
  });
  while (copied.load() < 64) std::this_thread::yield();
  uint64_t target = copied.load();
  for (auto _ : state) {
    ++target;
    while (copied.load(std::memory_order_acquire) < target) {
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    quit = true;
  }
  produced.notify_all();
  consumed.notify_all();
  producer.join();
  consumer.join();
  state.SetBytesProcessed(int64_t(state.iterations()) * kBlockBytes);
}
BENCHMARK(BM_BareWakeAndCopy)->UseRealTime();

// 10 ms blocks paced by the fake's clock thread: the mean callback period and the 99th percentile of
// its deviation from 10 ms.
void BM_CapturePeriodJitter10ms(benchmark::State& state) {
  testing_support::ScopedFakeWaveBackend fake;
  fake.backend->captureDevices = {L"mic"};
  fake.backend->SetPacing(FakeWaveBackend::Pacing::RealTime);
  media::AudioSystemReference reference;
  constexpr size_t kBlocks = 200;
  std::vector<std::chrono::steady_clock::time_point> times;
  times.reserve(kBlocks + 8);
  std::mutex mutex;
  std::condition_variable cv;
  for (auto _ : state) {
    times.clear();
    auto device = media::GetAudioSystem()->CreateCaptureDevice(media::AudioDeviceDriverType::Platform);
    if (!device->Init(Settings()).IsOk()) return state.SkipWithError("init failed");
    device->SetDataCallback([&](const uint8_t*, uint32_t) {
      std::lock_guard<std::mutex> lock(mutex);
      if (times.size() < kBlocks) times.push_back(std::chrono::steady_clock::now());
      cv.notify_all();
    });
    if (!device->Start().IsOk()) return state.SkipWithError("start failed");
    {
      std::unique_lock<std::mutex> lock(mutex);
      cv.wait(lock, [&] { return times.size() >= kBlocks; });
    }
    device->Stop();
    device->Deinit();
  }
  // The first blocks go out at once (the ring fills); periods are measured after them.
  std::vector<double> deviations;
  double sum = 0;
  for (size_t i = 8; i < times.size(); ++i) {
    const double period = std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count();
    sum += period;
    deviations.push_back(std::abs(period - 10.0));
  }
  std::sort(deviations.begin(), deviations.end());
  state.counters["period_ms"] = deviations.empty() ? 0 : sum / double(deviations.size());
  state.counters["jitter_p99_ms"] = deviations.empty() ? 0 : deviations[deviations.size() * 99 / 100];
}
BENCHMARK(BM_CapturePeriodJitter10ms)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
