// One buffer switch of the plug-in host with 64 inputs and 64 outputs at C = 256 (Int32LSB on the
// driver side), driven by the loop-back test driver: without resampling against a plain loop that
// converts and copies the same bytes, and with resampling (44.1 kHz format on a 48 kHz driver)
// against the 5.33 ms period of a switch. Each iteration runs 100 switches on the driver's thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "audiodev/audio_device_asio.h"
#include "media/sample_format_convert.h"
#include "media/sample_kernels.h"
#include "platform_testing/asio_loopback_control.h"
#include "support/allocation_count.h"

namespace {

constexpr int kChannels = 64;
constexpr int kFrames = 256;
constexpr int kSwitchesPerIteration = 100;

void RunHost(benchmark::State& state, uint32_t formatRate) {
  platform_testing::AsioLoopback driver;
  if (!driver.ok()) {
    state.SkipWithError("no loop-back driver");
    return;
  }
  AsioLoopbackConfig config = driver.Defaults();
  config.sampleRate = 48000.0;
  config.inputs = config.outputs = kChannels;
  config.loopback = 0;
  driver.Configure(config);
  media::SetAsioDriverFolder(platform_testing::AsioLoopbackDriverFolder());
  media::AcquireSharedAudioDeviceAsio();
  media::IAudioDeviceAsio* host = media::GetSharedAudioDeviceAsio();
  if (!host->Init(L"orv-loopback", media::AudioFormat(media::PCM32Float, formatRate, kChannels), kFrames)) {
    state.SkipWithError("host Init failed");
    media::ReleaseSharedAudioDeviceAsio();
    return;
  }
  std::vector<float> block(size_t{kChannels} * (kFrames + 64), 0.25f);
  const int32_t source = host->SetPlaybackSource(
      [&](uint8_t* data, size_t bytes) {
        std::memcpy(data, block.data(), bytes);
        return bytes;
      },
      -1);
  uint64_t sinkBytes = 0;
  const int32_t sink = host->SetCaptureSink([&](uint8_t*, size_t bytes) { sinkBytes += bytes; }, -1);
  host->Start();
  driver.Step(kSwitchesPerIteration);  // warm-up: the resamplers' stores reach their size
  const uint64_t allocationsBefore = bench::Allocations();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) driver.Step(kSwitchesPerIteration);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const uint64_t allocations = bench::Allocations() - allocationsBefore;
  state.counters["allocs_per_switch"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * kSwitchesPerIteration);
  // Share of the 5.33 ms a switch may take.
  state.counters["period_share"] =
      elapsed.count() / (static_cast<double>(state.iterations()) * kSwitchesPerIteration * kFrames / 48000.0);
  benchmark::DoNotOptimize(sinkBytes);
  host->Stop();
  host->RemovePlaybackSource(source);
  host->RemoveCaptureSink(sink);
  host->Deinit();
  media::ReleaseSharedAudioDeviceAsio();
}

void BM_AsioSwitchNoResampling(benchmark::State& state) { RunHost(state, 48000); }
BENCHMARK(BM_AsioSwitchNoResampling)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_AsioSwitchResampling(benchmark::State& state) { RunHost(state, 44100); }
BENCHMARK(BM_AsioSwitchResampling)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same bytes by hand, 100 times: copy the source block, deinterleave, convert every output
// plane to Int32, convert every input plane from Int32, interleave.
void BM_PlainConvertAndCopy(benchmark::State& state) {
  std::vector<float> block(size_t{kChannels} * kFrames, 0.25f), mix(block.size()), planar(block.size()),
      capturePlanar(block.size()), interleaved(block.size());
  std::vector<std::vector<int32_t>> driverOut(kChannels, std::vector<int32_t>(kFrames)),
      driverIn(kChannels, std::vector<int32_t>(kFrames, 1 << 20));
  for (auto _ : state) {
    for (int s = 0; s < kSwitchesPerIteration; ++s) {
      std::memcpy(mix.data(), block.data(), mix.size() * sizeof(float));
      SampleFormatConvert::DeinterleaveToF32(planar.data(), mix.data(), kFrames, kChannels, 32, true);
      for (int k = 0; k < kChannels; ++k) {
        SampleFormatConvert::ConvertBlock(capturePlanar.data() + k * kFrames, 32, true, driverIn[k].data(), 32,
                                          false, kFrames, 1);
        SampleFormatConvert::ConvertBlockFromF32(driverOut[k].data(), 32, false, planar.data() + k * kFrames,
                                                 kFrames, 1);
      }
      SampleFormatConvert::InterleaveToF32(interleaved.data(), capturePlanar.data(), kFrames, kChannels, 32, true);
      benchmark::DoNotOptimize(interleaved.data());
      benchmark::DoNotOptimize(driverOut[0].data());
    }
  }
}
BENCHMARK(BM_PlainConvertAndCopy)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
