/*
 * Times a push and pull of one block through the stretch buffer, and the same sawtooth signal
 * through a resampler on its own. The first benchmark builds the buffer and runs it past its
 * start-up before the timed loop; the second keeps one resampler across all iterations. Both count
 * frames as items, so their rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base_log/environment.h"
#include "core/metrics_registry.h"
#include "media/audio_resampler_soxr.h"
#include "media/library_init.h"
#include "rtp/soxr_stretch_buffer_on_pull.h"

// One 10 ms block of 48 kHz stereo through the pull-side soxr stretch buffer (its push, then the
// pull that resamples it), against the bare soxr resampler on the same block (goal: at most 1.3x).
namespace {

constexpr int64_t kFrames = 480;

void BM_SoxrOnPullBlock(benchmark::State& state) {
  EnvironmentRef().Get();
  media::impl::LibraryInitTerm library;
  metrics::Registry registry;
  Media::SyncStretchBufferParams p;
  p.RtpFormat = media::AudioFormat(media::PCM32Float, 48000, 2);
  p.RecvDelay = 20;
  p.RecvDelayMax = 60;
  p.RtpIoSyncParams.ResamplerType = 7;
  auto buffer = std::make_shared<Media::SoxrStretchBufferOnPull>(registry, metrics::Labels{}, L"bench");
  if (!buffer->Init(p).IsOk()) {
    state.SkipWithError("Init failed");
    return;
  }
  auto in = media::AudioBuffer::CreateWithFrames(p.RtpFormat, kFrames);
  auto out = media::AudioBuffer::CreateWithFrames(p.RtpFormat, kFrames);
  std::vector<float> samples(kFrames * 2);
  // A sawtooth from 0 to 0.495 (99 / 200), well inside full scale, interleaved at two samples a
  // frame.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 100) / 200;
  in->WriteFloat(samples.data(), kFrames, 2, false);
  // Into steady playout first.
  for (int i = 0; i < 500; ++i) {
    // 500 blocks of 10 ms are 5 s of audio, kept out of the timing.
    buffer->PushBuffer(*in);
    buffer->PullBuffer(*out);
  }
  for (auto _ : state) {
    buffer->PushBuffer(*in);
    benchmark::DoNotOptimize(buffer->PullBuffer(*out));
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_SoxrRaw(benchmark::State& state) {
  dsp::AudioResamplerSoxr soxr;
  soxr.Init(1.1, 1.0, 2, true, 0);
  // The output has room for 960 stereo frames; a ratio of 1.1 makes at most about 528 of 480, so
  // space never limits the call.
  std::vector<float> in(kFrames * 2), out(kFrames * 4);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i % 100) / 200;
  for (auto _ : state) {
    size_t consumed = 0, produced = 0;
    soxr.Process(in.data(), kFrames, &consumed, out.data(), kFrames * 2, &produced);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(BM_SoxrOnPullBlock)->Name("SoxrStretchBufferOnPull/push+pull 10ms stereo");
BENCHMARK(BM_SoxrRaw)->Name("AudioResamplerSoxr/process 10ms stereo");

}  // namespace
