#include <benchmark/benchmark.h>
#include <lame/lame.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "base_log/background_worker.h"
#include "base_testing/temp_folder.h"
#include "media/audio_buffer.h"
#include "media/mpeg_encoder.h"
#include "mediafile/audio_logger.h"

// The stream recorder's cost on the audio thread: Log of one 10 ms 48 kHz stereo buffer (the
// 100 ms block hand-over included in every tenth call) against a memcpy of the same bytes; and
// the worker side: two MP3 recorders on one worker thread against a bare LAME loop over the same
// samples.
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kFrames = 480;

void ReportPercentiles(benchmark::State& state, std::vector<double>& ns) {
  if (ns.empty()) return;
  std::sort(ns.begin(), ns.end());
  state.counters["p50_us"] = ns[ns.size() / 2] / 1000.0;
  state.counters["p99_us"] = ns[ns.size() * 99 / 100] / 1000.0;
  state.counters["max_us"] = ns.back() / 1000.0;
}

media::AudioBufferHandle Tone(media::AudioCodecType type, uint32_t frames, uint64_t start = 0) {
  auto buffer = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, kRate, 2), frames);
  auto* f = reinterpret_cast<float*>(buffer->GetData());
  for (uint32_t i = 0; i < frames; ++i) {
    f[2 * i] = 0.4f * static_cast<float>(std::sin(2 * M_PI * 440.0 * double(start + i) / kRate));
    f[2 * i + 1] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 660.0 * double(start + i) / kRate));
  }
  if (type == media::PCM32Float) return buffer;
  auto converted = media::AudioBuffer::CreateWithFrames(media::AudioFormat(type, kRate, 2), frames);
  converted->ConvertFrom(*buffer, 0, 0);
  return converted;
}

// range(0): 0 WAVE, 1 WAVE from float, 2 MP3.
void BM_RecorderLog(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  testing_support::TempFolder folder;
  auto worker = std::make_shared<os::BackgroundWorker>(L"bench-recorder");
  worker->Start(2, 0);
  auto logger = media::AudioLogger::Create(worker);
  media::AudioLoggerParams params;
  params.Format = media::AudioFormat(kind == 2 ? media::MP3 : media::PCM16Fixed, kRate, 2);
  params.Folder = folder.wpath();
  params.FilePeriodMinutes = 1;
  if (!logger->Init(params).IsOk() || !logger->Start().IsOk()) {
    state.SkipWithError("recorder set-up failed");
    return;
  }
  const auto buffer = Tone(kind == 0 ? media::PCM16Fixed : media::PCM32Float, kFrames);
  std::vector<double> ns;
  ns.reserve(state.max_iterations);
  // Ten times real time, so that the worker keeps up as it does in use (a lagging worker would
  // make every hand-over touch fresh memory); the pause is outside the measured call.
  auto next = Clock::now();
  for (auto _ : state) {
    next += std::chrono::milliseconds(1);
    std::this_thread::sleep_until(next);
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(logger->Log(buffer).IsOk());
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(took);
    ns.push_back(took * 1e9);
  }
  logger->Stop(true).SetChecked();
  ReportPercentiles(state, ns);
  state.counters["period_share_p99_pct"] = ns[ns.size() * 99 / 100] / 10e6 * 100.0;
}
BENCHMARK(BM_RecorderLog)->Arg(0)->Arg(1)->Arg(2)->Iterations(5000)->UseManualTime();

// range(0): bytes of one 10 ms stereo buffer (16-bit or float).
void BM_MemcpyBaseline(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> src(bytes, 1), dst(bytes * 10);
  size_t at = 0;
  std::vector<double> ns;
  ns.reserve(state.max_iterations);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::memcpy(dst.data() + at, src.data(), bytes);
    benchmark::ClobberMemory();
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    at = (at + bytes) % dst.size();
  }
  ReportPercentiles(state, ns);
}
BENCHMARK(BM_MemcpyBaseline)->Arg(kFrames * 4)->Arg(kFrames * 8)->Iterations(20000);

constexpr int kSeconds = 30;

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Two MP3 recorders on one worker thread, from the first Log to both files closed.
void BM_TwoMp3RecordersOnTheWorker(benchmark::State& state) {
  const auto second = Tone(media::PCM32Float, kRate);
  std::vector<media::AudioBufferHandle> buffers;
  for (uint32_t at = 0; at < kRate; at += kFrames) buffers.push_back(Tone(media::PCM32Float, kFrames, at));
  double workerCpuMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing_support::TempFolder folder;
    auto worker = std::make_shared<os::BackgroundWorker>(L"bench-mp3");
    worker->Start(1, 0);
    std::unique_ptr<media::AudioLogger> loggers[2];
    for (int i = 0; i < 2; ++i) {
      loggers[i] = media::AudioLogger::Create(worker);
      media::AudioLoggerParams params;
      params.Format = media::AudioFormat(media::MP3, kRate, 2);
      params.Folder = folder.wpath() + (i ? L"/b" : L"/a");
      params.FilePeriodMinutes = 60;
      loggers[i]->Init(params).SetChecked();
      loggers[i]->Start().SetChecked();
    }
    // The worker thread's own CPU time, read by jobs before and after: free of the machine's load.
    double cpuStart = 0, cpuEnd = 0;
    int key = 0;
    worker->Post(&key, [&cpuStart] { cpuStart = ThreadCpuMs(); });
    worker->Wait(&key);
    state.ResumeTiming();
    for (int s = 0; s < kSeconds; ++s)
      for (const auto& b : buffers)
        for (auto& logger : loggers) logger->Log(b).SetChecked();
    for (auto& logger : loggers) logger->Stop(true).SetChecked();
    state.PauseTiming();
    worker->Post(&key, [&cpuEnd] { cpuEnd = ThreadCpuMs(); });
    worker->Wait(&key);
    workerCpuMs += cpuEnd - cpuStart;
    state.ResumeTiming();
  }
  state.counters["worker_cpu_ms"] = workerCpuMs / state.iterations();
  state.counters["x_realtime"] = benchmark::Counter(2.0 * kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoMp3RecordersOnTheWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same audio twice through bare LAME, 100 ms blocks as the recorder hands them over.
void BM_BareLameTwice(benchmark::State& state) {
  const auto second = Tone(media::PCM32Float, kRate);
  const float* pcm = reinterpret_cast<const float*>(second->GetData());
  constexpr int kBlockFrames = kRate / 10;
  std::vector<unsigned char> out(static_cast<size_t>(1.25 * kBlockFrames + 7200));
  for (auto _ : state) {
    for (int e = 0; e < 2; ++e) {
      lame_global_flags* gf = lame_init();
      lame_set_in_samplerate(gf, kRate);
      lame_set_out_samplerate(gf, kRate);  // 0 would let LAME pick a lower rate for 64 kbit/s
      lame_set_num_channels(gf, 2);
      lame_set_mode(gf, JOINT_STEREO);
      lame_set_brate(gf, 64);
      lame_set_quality(gf, 5);
      lame_set_error_protection(gf, 1);
      lame_init_params(gf);
      for (int s = 0; s < kSeconds; ++s)
        for (int at = 0; at < static_cast<int>(kRate); at += kBlockFrames)
          benchmark::DoNotOptimize(lame_encode_buffer_interleaved_ieee_float(gf, pcm + 2 * at, kBlockFrames, out.data(),
                                                                             static_cast<int>(out.size())));
      benchmark::DoNotOptimize(lame_encode_flush(gf, out.data(), static_cast<int>(out.size())));
      lame_close(gf);
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(2.0 * kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareLameTwice)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our encoder with the recorder's settings, twice on the calling thread: what the recorder adds
// beyond the encoder shows as the difference to BM_TwoMp3RecordersOnTheWorker.
void BM_OurEncoderTwice(benchmark::State& state) {
  const auto second = Tone(media::PCM32Float, kRate);
  const float* pcm = reinterpret_cast<const float*>(second->GetData());
  constexpr int kBlockFrames = kRate / 10;
  MpegEncoderParams p(3);
  p.InputSampleRate = kRate;
  p.Bitrate = 64;
  p.Quality = 5;
  p.Mode = 1;
  p.Normalize();
  for (auto _ : state) {
    for (int e = 0; e < 2; ++e) {
      std::unique_ptr<MPEG::Encoder> encoder(MPEG::Encoder::Create(p));
      std::vector<uint8_t> out(encoder->GetMaxOutputBytes(kBlockFrames));
      size_t written = 0;
      for (int s = 0; s < kSeconds; ++s)
        for (int at = 0; at < static_cast<int>(kRate); at += kBlockFrames)
          encoder->EncodeFloatInterleaved(pcm + 2 * at, kBlockFrames, out.data(), out.size(), &written);
      encoder->Flush(out.data(), out.size(), &written);
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(2.0 * kSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OurEncoderTwice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
