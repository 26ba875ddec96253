/*
 * Each kernel works on one 10 ms stereo block, with its buffers set up before the timed loop, so
 * only the call itself is measured. A shared loop runs the call and turns the sample count it was
 * given into a rate; the two plain copies go through the same loop.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "media/sample_kernels.h"

// The kernels that run in device callbacks and per RTP packet, in samples per second, against a
// plain copy of the same source bytes in the same run.
namespace {

constexpr uint64_t kFrames = 480;  // 10 ms at 48 kHz
namespace SFC = SampleFormatConvert;

// The sample count must be what one call of fn handles, since the rate is that count times the
// iterations. The benchmarks here pass 480 * 2 = 960, counted on the stereo side.
template <class Fn>
void Run(benchmark::State& state, uint64_t samples, Fn&& fn) {
  for (auto _ : state) {
    fn();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
}

void BM_StereoS16ToPlanarF32(benchmark::State& state) {
  std::vector<int16_t> src(kFrames * 2, 1234);
  std::vector<float> dst(kFrames * 2);
  Run(state, kFrames * 2, [&] {
    SFC::ConvertAudioSamples(dst.data(), 32, true, 0, kFrames, 2, 0, src.data(), 16, false, 0, kFrames, 2, 1,
                             kFrames);
  });
}

void BM_DeinterleaveToF32(benchmark::State& state) {
  std::vector<int16_t> src(kFrames * 2, 1234);
  std::vector<float> dst(kFrames * 2);
  Run(state, kFrames * 2, [&] { SFC::DeinterleaveToF32(dst.data(), src.data(), kFrames, 2, 16, false); });
}

void BM_MaskedMix(benchmark::State& state) {
  // The destination has four channels per frame and the source two, as many as the mask has bits
  // set. The destination is not refilled between calls, so each mix starts from the result of the
  // one before.
  std::vector<float> dst(kFrames * 4, 0.1f), src(kFrames * 2, 0.2f);
  Run(state, kFrames * 2,
      [&] { SFC::MixMasked(dst.data(), 32, true, src.data(), 32, true, kFrames, 4, 0b0101, 0.5, 0.5); });
}

void BM_DownmixToMono(benchmark::State& state) {
  std::vector<int16_t> src(kFrames * 2, 1234);
  // One output sample per frame, 480 in all, while the rate still counts the 960 source samples.
  std::vector<float> dst(kFrames);
  Run(state, kFrames * 2,
      [&] { SFC::DownmixToMono(dst.data(), 32, true, src.data(), 16, false, kFrames, 2); });
}

void BM_PerChannelWrite(benchmark::State& state) {
  std::vector<float> left(kFrames, 0.1f), right(kFrames, 0.2f);
  // The channels are passed as an array of pointers into the two vectors, which must therefore not
  // be resized while the loop runs.
  const void* arrays[2] = {left.data(), right.data()};
  std::vector<int16_t> dst(kFrames * 2);
  Run(state, kFrames * 2,
      [&] { SFC::WriteInterleavedFromChannels(dst.data(), 16, false, 0, arrays, 32, true, 0, kFrames, 2); });
}

void BM_MemcpyS16Stereo(benchmark::State& state) {
  std::vector<int16_t> src(kFrames * 2, 1234), dst(kFrames * 2);
  Run(state, kFrames * 2, [&] { std::memcpy(dst.data(), src.data(), src.size() * sizeof(int16_t)); });
}

void BM_MemcpyF32Stereo(benchmark::State& state) {
  std::vector<float> src(kFrames * 2, 0.5f), dst(kFrames * 2);
  // Twice the bytes of the S16 copy, 3840 against 1920, for the same 960 samples.
  Run(state, kFrames * 2, [&] { std::memcpy(dst.data(), src.data(), src.size() * sizeof(float)); });
}

// Registered so that each copy follows the kernels that read its sample type: S16 sources first,
// then F32.
BENCHMARK(BM_StereoS16ToPlanarF32);
BENCHMARK(BM_DeinterleaveToF32);
BENCHMARK(BM_DownmixToMono);
BENCHMARK(BM_MemcpyS16Stereo);
BENCHMARK(BM_MaskedMix);
BENCHMARK(BM_PerChannelWrite);
BENCHMARK(BM_MemcpyF32Stereo);

}  // namespace
