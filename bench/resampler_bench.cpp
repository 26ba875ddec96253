/*
 * Measures how fast the resamplers turn over 10 ms blocks and whether they allocate while doing
 * it. The direct engines share one path: create by type number, initialise, feed enough blocks to
 * settle, then time identical blocks between two readings of the allocation count. Pass-through is
 * set beside a plain memcpy of equal size, and the buffered SoX converter gets its own loop
 * because its output has to be drained after each block. Setup and warm-up stay outside the timed
 * loops, so one-time buffer growth shows up neither in the times nor in "allocs".
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "media/audio_resampler_direct.h"
#include "media/audio_resampler_sox.h"
#include "support/allocation_count.h"

namespace {

constexpr size_t kBlock = 480;  // 10 ms at 48 kHz
constexpr double kRate = 48000.0;

// Interleaved sine peaking at 0.5: a step of 0.0654 rad per frame is about 500 Hz at 48 kHz, and
// each channel is shifted by one radian from the one before.
std::vector<float> Tone(size_t frames, unsigned channels) {
  std::vector<float> v(frames * channels);
  for (size_t k = 0; k < frames; ++k)
    for (unsigned c = 0; c < channels; ++c) v[k * channels + c] = 0.5f * std::sin(0.0654f * k + c);
  return v;
}

// One channel of one block per iteration; "x_realtime" is how many 48 kHz streams one core could
// resample, "allocs" the allocations per Process call (must be 0).
void RunDirect(benchmark::State& state, unsigned type, double ratio) {
  const unsigned channels = 1;
  std::unique_ptr<dsp::IAudioResamplerDirect> r(dsp::CreateAudioResamplerDirect(type));
  if (!r || !r->Init(1.1, 1.0, channels, true, 0)) {
    state.SkipWithError("resampler not available");
    return;
  }
  r->SetRatio(ratio, 0);
  const std::vector<float> in = Tone(kBlock, channels);
  // Room for 960 output frames per 480 in, so ratios this close to 1 are not held back by the
  // output capacity.
  std::vector<float> out((kBlock * 2) * channels);
  size_t consumed = 0, produced = 0;
  // 100 blocks are 48000 frames, one second of audio.
  for (int k = 0; k < 100; ++k) r->Process(in.data(), kBlock, &consumed, out.data(), kBlock * 2, &produced);
  const size_t before = bench::Allocations();
  for (auto _ : state) {
    r->Process(in.data(), kBlock, &consumed, out.data(), kBlock * 2, &produced);
    benchmark::DoNotOptimize(out.data());
  }
  // Read before the counters are filled in, since adding entries to that map can itself allocate.
  const size_t allocs = bench::Allocations() - before;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlock));
  // One iteration is 480 / 48000 = 0.01 s of audio; at 10 us per iteration the rate comes to 1000.
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / kRate,
                                                    benchmark::Counter::kIsRate);
  // An average: a single allocation in 1000 iterations shows as 0.001, so look for anything above
  // zero.
  state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

void BM_Bez6Drift(benchmark::State& state) { RunDirect(state, 5, 1.0002); }
BENCHMARK(BM_Bez6Drift);

void BM_SoxrVariableRatio(benchmark::State& state) { RunDirect(state, 7, 1.0002); }
BENCHMARK(BM_SoxrVariableRatio);

// Every engine, drifting: Process must not allocate.
void BM_EngineDrift(benchmark::State& state) {
  RunDirect(state, static_cast<unsigned>(state.range(0)), 0.9995);
}
// Both ends are included, giving eight runs; a type that cannot be created or initialised reports
// an error and the others still run.
BENCHMARK(BM_EngineDrift)->DenseRange(0, 7);

// Pass-through of a large block is a bulk copy: compare with memcpy of the same block.
void BM_PassThroughBulkCopy(benchmark::State& state) {
  const unsigned channels = 2;
  const size_t frames = static_cast<size_t>(state.range(0));
  std::unique_ptr<dsp::IAudioResamplerDirect> r(dsp::CreateAudioResamplerDirect(5));
  r->Init(1.1, 1.0, channels, true, 0);
  const std::vector<float> in = Tone(frames, channels);
  std::vector<float> out(frames * channels);
  size_t consumed = 0, produced = 0;
  // Ratio 1.0 walks onto a whole frame (at most about 50000 frames) before passing through.
  for (int k = 0; k < 200; ++k) r->Process(in.data(), frames, &consumed, out.data(), frames, &produced);
  const size_t before = bench::Allocations();
  for (auto _ : state) {
    r->Process(in.data(), frames, &consumed, out.data(), frames, &produced);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs"] = static_cast<double>(bench::Allocations() - before) / state.iterations();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frames * channels * sizeof(float)));
}
BENCHMARK(BM_PassThroughBulkCopy)->Arg(480)->Arg(4800);

void BM_MemcpyBlock(benchmark::State& state) {
  const unsigned channels = 2;
  const size_t frames = static_cast<size_t>(state.range(0));
  const std::vector<float> in = Tone(frames, channels);
  std::vector<float> out(frames * channels);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), frames * channels * sizeof(float));
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frames * channels * sizeof(float)));
}
BENCHMARK(BM_MemcpyBlock)->Arg(480)->Arg(4800);

// Steady blocks through the buffered converter reuse the store: no allocation per block.
void BM_SoXSteadyBlocks(benchmark::State& state) {
  auto r = dsp::AudioResamplerSoX::Create();
  r->SetInputFormat(48000, 2, 16, false, false);
  r->SetOutputFormat(44100, 2, 16, false, false);
  if (!r->Init(0, false, 2.0)) {
    state.SkipWithError("no converter");
    return;
  }
  std::vector<int16_t> in(kBlock * 2, 1000);
  for (int k = 0; k < 10; ++k) {
    r->Process(in.data(), kBlock);
    // Emptying the output each time keeps it from piling up; 480 frames in give about 441 out at
    // 44.1 kHz.
    r->Consume(r->GetAvailableFrames());
  }
  const size_t before = bench::Allocations();
  for (auto _ : state) {
    r->Process(in.data(), kBlock);
    r->Consume(r->GetAvailableFrames());
  }
  state.counters["allocs"] = static_cast<double>(bench::Allocations() - before) / state.iterations();
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / kRate,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoXSteadyBlocks);

}  // namespace
