// The routing driver's data pass: one pass of a 32-channel bus with 16 virtual devices (run by the
// physical playback device's data callback), reported against the 10 ms period; and the mixing
// kernel against a plain strided add loop over the same samples.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <string>
#include <vector>

#include "audiodev/audio_router.h"
#include "audiodev/audio_routing_driver.h"
#include "audiodev/audio_system.h"
#include "audiodev_testing/fake_wave_backend.h"
#include "base/string_format.h"
#include "support/allocation_count.h"

namespace {

constexpr uint32_t kChannels = 32;
constexpr uint32_t kPeriod = 480;  // 10 ms at 48 kHz

// Args: virtual playback devices, virtual capture devices (stereo pairs of the bus).
void BM_RoutingPass(benchmark::State& state) {
  const int playbackCount = static_cast<int>(state.range(0));
  const int captureCount = static_cast<int>(state.range(1));
  testing_support::ScopedFakeWaveBackend fake;  // manual pacing: the physical blocks never come back
  fake.backend->playbackDevices = {L"phys"};
  media::AudioSystemReference reference;
  media::IAudioSystemInternal* system = media::GetAudioSystem();
  media::AudioRoutingDriverSettings driver;
  driver.Channels = kChannels;
  driver.SampleRate = 48000;
  driver.PeriodFrames = kPeriod;
  driver.BufferFrames = kPeriod * 2;
  driver.PhysicalDeviceType = media::AudioDeviceType::Playback;
  driver.PhysicalDeviceName = L"phys";
  driver.RouterName = L"Bench";
  driver.PlaybackOptions.Stereo = true;
  driver.CaptureOptions.Stereo = true;
  system->ConfigureRouters({{driver}, {}});

  std::vector<std::unique_ptr<media::IAudioPlaybackDevice>> playback;
  std::vector<std::unique_ptr<media::IAudioCaptureDevice>> capture;
  auto settings = [](int pair) {
    media::AudioDeviceInitSettings s;
    s.Name = StringFormat(L"Bench:stereo(%02u:%02u)", unsigned(2 * (pair % 16) + 1), unsigned(2 * (pair % 16) + 2));
    s.Format = media::AudioFormat(media::PCM32Float, 48000, 2);
    return s;
  };
  std::atomic<uint64_t> sink{0};
  for (int i = 0; i < playbackCount; ++i) {
    playback.push_back(system->CreatePlaybackDevice(media::AudioDeviceDriverType::Router));
    if (!playback.back()->Init(settings(i)).IsOk()) return state.SkipWithError("init failed");
    playback.back()->SetDataCallback([i](uint8_t* data, uint32_t bytes) {
      auto* f = reinterpret_cast<float*>(data);
      for (uint32_t k = 0; k < bytes / 4; ++k) f[k] = 0.001f * float(i + 1);
      return bytes;
    });
    if (!playback.back()->Start().IsOk()) return state.SkipWithError("start failed");
  }
  for (int i = 0; i < captureCount; ++i) {
    capture.push_back(system->CreateCaptureDevice(media::AudioDeviceDriverType::Router));
    if (!capture.back()->Init(settings(i)).IsOk()) return state.SkipWithError("init failed");
    capture.back()->SetDataCallback([&sink](const uint8_t* data, uint32_t bytes) {
      sink.fetch_add(data[bytes - 1], std::memory_order_relaxed);
    });
    if (!capture.back()->Start().IsOk()) return state.SkipWithError("start failed");
  }
  auto owner = system->GetRoutingDriver(L"Bench:stereo(01:02)");
  // The physical device's own first fills are the warm-up; then the test drives the passes.
  while (fake.backend->GetStats().addBuffers < 2) std::this_thread::yield();
  std::vector<float> block(size_t(kPeriod) * kChannels);
  const uint32_t bytes = static_cast<uint32_t>(block.size() * 4);
  owner->OnPlaybackData(reinterpret_cast<uint8_t*>(block.data()), bytes);
  const uint64_t before = bench::Allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(owner->OnPlaybackData(reinterpret_cast<uint8_t*>(block.data()), bytes));
    benchmark::ClobberMemory();
  }
  const uint64_t allocations = bench::Allocations() - before;
  state.counters["allocs_per_pass"] = double(allocations) / double(state.iterations());
  // The pass's share of the 10 ms period (shown with an SI prefix: 2m = 0.2%).
  state.counters["period_share"] =
      benchmark::Counter(double(state.iterations()) * 0.010, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  playback.clear();
  capture.clear();
}
BENCHMARK(BM_RoutingPass)->Args({16, 0})->Args({8, 8})->Args({16, 16})->UseRealTime();

std::vector<media::RoutingChannelLink> Links(uint32_t deviceChannels) {
  std::vector<media::RoutingChannelLink> links;
  for (uint32_t c = 0; c < deviceChannels; ++c) links.push_back({c, (c + 6) % kChannels, 0.5f});
  return links;
}

// Arg: the device's channels (2: a stereo device; 32: a bypass device).
void BM_MixRoutingLinks(benchmark::State& state) {
  const uint32_t deviceChannels = static_cast<uint32_t>(state.range(0));
  const auto links = Links(deviceChannels);
  std::vector<float> device(size_t(kPeriod) * deviceChannels, 0.25f);
  std::vector<float> bus(size_t(kPeriod) * kChannels, 0.0f);
  for (auto _ : state) {
    media::MixRoutingLinks(bus.data(), kChannels, device.data(), deviceChannels, kPeriod, links,
                           media::RoutingDirection::DeviceToBus);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(bus.data());
}
BENCHMARK(BM_MixRoutingLinks)->Arg(2)->Arg(32);

// The same additions as a bare strided loop per link, without the checks.
void BM_StridedAddLoop(benchmark::State& state) {
  const uint32_t deviceChannels = static_cast<uint32_t>(state.range(0));
  const auto links = Links(deviceChannels);
  std::vector<float> device(size_t(kPeriod) * deviceChannels, 0.25f);
  std::vector<float> bus(size_t(kPeriod) * kChannels, 0.0f);
  for (auto _ : state) {
    for (const auto& link : links)
      for (uint32_t f = 0; f < kPeriod; ++f)
        bus[size_t(f) * kChannels + link.BusChannel] += device[size_t(f) * deviceChannels + link.DeviceChannel] * link.Gain;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(bus.data());
}
BENCHMARK(BM_StridedAddLoop)->Arg(2)->Arg(32);

}  // namespace
