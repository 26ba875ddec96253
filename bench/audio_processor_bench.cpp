// Capture-side audio processing at 48 kHz: the engine's cost per 10 ms block against the bare APM
// calls it wraps, measured interleaved in one run, and the asynchronous processor's skip rate when
// its worker is already 90% busy with other work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/audio/echo_canceller3_factory.h"
#include "api/make_ref_counted.h"
#include "base/process_log.h"
#include "base_log/background_worker.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "media/audio_processor.h"
#include "media/audio_processor_engine.h"
#include "modules/audio_processing/include/audio_processing.h"
#include "modules/audio_processing/residual_echo_detector.h"

namespace {

using Clock = std::chrono::steady_clock;
using Media::AudioProcessing::AudioProcessorInfo;

constexpr int kRate = 48000;
// 48000 / 100 gives 480 frames per channel, the 10 ms that the APM takes per call. The division
// truncates, so the rate must stay a multiple of 100.
constexpr size_t kBlock = kRate / 100;

// Only the three formats are set, all planar float; everything else keeps its default. The callers
// below override what they need: the synchronous case the mode and an interleaved format, the
// asynchronous case the worker.
AudioProcessorInfo Record(uint32_t channels) {
  AudioProcessorInfo info;
  info.nearEndFormat = info.farEndFormat = info.outputFormat =
      media::AudioFormat(media::PCM32FloatP, kRate, channels);
  return info;
}

// Far end noise at -20 dBFS; the near end its echo two blocks later at half amplitude.
struct Signal {
  // nearEnd takes its length from farEnd, so farEnd must stay declared first. The fixed seed gives
  // each run the same noise.
  Signal(size_t channels, size_t blocks) : farEnd(blocks * kBlock * channels), nearEnd(farEnd.size()) {
    std::mt19937 rng(1);
    std::normal_distribution<float> dist(0.0f, 0.1f);
    for (float& s : farEnd) s = dist(rng);
    // The lag is a whole number of frames, so an echo stays in its own channel whether the data is
    // read as planes or interleaved. In stereo it is 2 * 480 * 2 = 1920 samples; that many at the
    // start of nearEnd remain zero.
    const size_t lag = 2 * kBlock * channels;
    for (size_t i = lag; i < nearEnd.size(); ++i) nearEnd[i] = 0.5f * farEnd[i - lag];
  }
  std::vector<float> farEnd, nearEnd;
};

// Planes of block b (channel-major within the block).
std::vector<float*> Planes(std::vector<float>& data, size_t channels, size_t b) {
  // For two channels, block 3 and plane 1 start at (3 * 2 + 1) * 480 = 3360. The pointers lead
  // into data itself, so they hold only while the vector is not resized, and b must be below the
  // block count.
  std::vector<float*> planes;
  for (size_t k = 0; k < channels; ++k) planes.push_back(&data[(b * channels + k) * kBlock]);
  return planes;
}

// Takes a copy because it sorts. The index is truncated: 3000 samples at p = 0.5 give element
// 1500. The clamp keeps p = 1 inside the vector.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// One block through the engine and one through a bare APM of the same configuration, alternately.
void BM_EngineVsBareApm(benchmark::State& state) {
  const size_t channels = static_cast<size_t>(state.range(0));
  const size_t blocks = 500;
  Signal signal(channels, blocks);
  std::vector<float> outEngine(kBlock * channels), outBare(kBlock * channels);
  std::vector<float*> outEnginePlanes, outBarePlanes;
  for (size_t k = 0; k < channels; ++k) {
    outEnginePlanes.push_back(&outEngine[k * kBlock]);
    outBarePlanes.push_back(&outBare[k * kBlock]);
  }

  const AudioProcessorInfo info = Record(static_cast<uint32_t>(channels));
  std::unique_ptr<Media::AudioProcessing::IAudioProcessorEngine> engine =
      Media::AudioProcessing::CreateAudioProcessorEngine(info);
  // The same modules as the engine's default record: AEC3 with the stereo detection tuned as the
  // engine tunes it, and the residual echo detector.
  webrtc::AudioProcessing::Config config;
  config.pipeline.multi_channel_render = config.pipeline.multi_channel_capture = channels > 1;
  config.echo_canceller.enabled = true;
  webrtc::EchoCanceller3Config aec;
  // With no threshold and no hysteresis, any difference between left and right counts as stereo at
  // once. The noise differs per channel, so the two-channel run measures real stereo cancellation.
  aec.multi_channel.stereo_detection_threshold = 0.0f;
  aec.multi_channel.stereo_detection_hysteresis_seconds = 0.0f;
  rtc::scoped_refptr<webrtc::AudioProcessing> bare =
      webrtc::AudioProcessingBuilder()
          .SetConfig(config)
          .SetEchoControlFactory(std::make_unique<webrtc::EchoCanceller3Factory>(aec))
          .SetEchoDetector(rtc::make_ref_counted<webrtc::ResidualEchoDetector>())
          .Create();
  const webrtc::StreamConfig stream(kRate, channels);

  std::vector<double> engineUs, bareUs;
  size_t b = 0;
  for (auto _ : state) {
    std::vector<float*> nearPlanes = Planes(signal.nearEnd, channels, b),
                        farPlanes = Planes(signal.farEnd, channels, b);
    auto t0 = Clock::now();
    engine->Process(nearPlanes, farPlanes, outEnginePlanes);
    auto t1 = Clock::now();
    // The APM wants the delay set before each ProcessStream while the echo canceller is on, and
    // the far end first, so that the echo's reference is known. Both calls write to the same
    // output planes; only the capture result remains.
    bare->set_stream_delay_ms(10);
    bare->ProcessReverseStream(farPlanes.data(), stream, stream, outBarePlanes.data());
    bare->ProcessStream(nearPlanes.data(), stream, stream, outBarePlanes.data());
    auto t2 = Clock::now();
    // Stored after t2, so that growth of the vectors falls into neither measurement.
    engineUs.push_back(Micros(t1 - t0));
    bareUs.push_back(Micros(t2 - t1));
    benchmark::DoNotOptimize(outEngine.data());
    benchmark::DoNotOptimize(outBare.data());
    // 3000 iterations play the 500 blocks six times. After each wrap the near end is silent for
    // two blocks while the far end goes on.
    b = (b + 1) % blocks;
  }
  const double e50 = Percentile(engineUs, 0.5), e99 = Percentile(engineUs, 0.99);
  const double b50 = Percentile(bareUs, 0.5), b99 = Percentile(bareUs, 0.99);
  state.counters["engine_p50_us"] = e50;
  state.counters["engine_p99_us"] = e99;
  state.counters["bare_p50_us"] = b50;
  state.counters["bare_p99_us"] = b99;
  state.counters["overhead_p50_pct"] = b50 > 0 ? 100.0 * (e50 - b50) / b50 : 0;
  // The budget is one block's 10 ms, or 10000 us: a 99th percentile of 500 us shows as 5%.
  state.counters["engine_p99_budget_pct"] = 100.0 * e99 / 10000.0;
}
BENCHMARK(BM_EngineVsBareApm)->ArgName("channels")->Arg(1)->Arg(2)->Iterations(3000);

// The whole synchronous processor (collecting, engine, reading back) per 10 ms piece.
void BM_SyncProcessorBlock(benchmark::State& state) {
  const uint32_t channels = static_cast<uint32_t>(state.range(0));
  AudioProcessorInfo info = Record(channels);
  info.mode = Media::AudioProcessing::AudioProcMode::Sync;
  info.nearEndFormat = info.farEndFormat = info.outputFormat =
      media::AudioFormat(media::PCM32Float, kRate, channels);
  std::unique_ptr<Media::AudioProcessing::IAudioProcessor> processor =
      Media::AudioProcessing::CreateAudioProcessor(info);
  const size_t blocks = 500;
  Signal signal(channels, blocks);
  auto format = std::make_shared<media::AudioFormat>(info.nearEndFormat);
  media::AudioBufferHandle nearEnd =
      media::AudioBuffer::WrapFloat(*format, signal.nearEnd.data(), blocks * kBlock, 0);
  media::AudioBufferHandle farEnd =
      media::AudioBuffer::WrapFloat(*format, signal.farEnd.data(), blocks * kBlock, 0);
  std::vector<double> us;
  for (auto _ : state) {
    // The buffers' own pts marks the place in the signal, counted in frames. At 500 * 480 = 240000
    // both go back to 0 together, which keeps the echo aligned with its source, and this happens
    // before the timer starts.
    if (nearEnd->GetPts() >= static_cast<int64_t>(blocks * kBlock)) nearEnd->SetPts(0), farEnd->SetPts(0);
    auto t0 = Clock::now();
    processor->ProcessBuffers(nearEnd, farEnd, nearEnd, 10);
    us.push_back(Micros(Clock::now() - t0));
  }
  state.counters["p50_us"] = Percentile(us, 0.5);
  state.counters["p99_us"] = Percentile(us, 0.99);
}
BENCHMARK(BM_SyncProcessorBlock)->ArgName("channels")->Arg(1)->Arg(2)->Iterations(3000);

// Blocks arrive in real time while both worker threads spend 9 of every 10 ms on other workflows.
void BM_AsyncSkipRateWorkerAt90Percent(benchmark::State& state) {
  testing_support::FakeClock utc;
  // Keeps the statistics blocks the worker writes.
  auto log =
      std::make_shared<testing_support::FakeProcessLog>(testing_support::FakeProcessLog::kAlwaysOnly, L"\n");
  os::BackgroundWorkerOptions options;
  options.clock = &utc;
  options.log = log;
  auto worker = std::make_shared<os::BackgroundWorker>(L"bench.AsyncAudioProcessor", options);
  worker->Start(2, 0);
  // Tasks are posted and awaited by the address of such a static; its value is not used.
  static const int arm = 0;
  worker->Post(&arm, [] {});
  worker->Wait(&arm);

  std::atomic<bool> stop{false};
  static const int loadKeys[2] = {};
  // Spins for 9 ms to hold the thread, sleeps for 1 ms, then posts itself again under the same
  // key. The tasks refer to load and stop on this stack frame, so both must outlive the last of
  // them.
  std::function<void(const void*)> load = [&](const void* key) {
    const auto until = Clock::now() + std::chrono::milliseconds(9);
    while (Clock::now() < until) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!stop.load()) worker->Post(key, [&load, key] { load(key); });
  };
  for (const int& key : loadKeys) worker->Post(&key, [&load, &key] { load(&key); });

  AudioProcessorInfo info = Record(1);
  info.worker = worker;
  std::unique_ptr<Media::AudioProcessing::IAudioProcessor> processor =
      Media::AudioProcessing::CreateAudioProcessor(info);
  const size_t blocks = 300;
  Signal signal(1, blocks);
  float* nearPlane[1];
  float* farPlane[1];
  for (auto _ : state) {
    auto next = Clock::now();
    for (size_t b = 0; b < blocks; ++b) {
      nearPlane[0] = &signal.nearEnd[b * kBlock];
      farPlane[0] = &signal.farEnd[b * kBlock];
      const float* nearIn[1] = {nearPlane[0]};
      const float* farIn[1] = {farPlane[0]};
      // The output goes back into the near-end plane. With the single iteration registered below,
      // each block is still fed in unprocessed.
      processor->ProcessChannels(nearIn, 1, farIn, 1, nearPlane, 1, 10);
      // Deadlines add up from the start instead of from the last wake-up, so one late block does
      // not delay all that follow.
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  }
  // The flag comes first, since otherwise the loads would keep posting themselves; the waits then
  // let the last ones finish before load goes out of scope.
  stop = true;
  processor->Stop();
  for (const int& key : loadKeys) worker->Wait(&key);
  // The fake clock has stood still until now. Moving it on lets a statistics period end, and the
  // empty task gives the worker a turn before the log is read.
  utc.Advance(std::chrono::seconds(60));
  worker->Post(&arm, [] {});
  worker->Wait(&arm);
  std::wstring text;
  for (const std::wstring& block : log->Lines()) text += block;
  const std::wstring tag = L"BufferProcessingTimeout=";
  const size_t at = text.find(tag);
  // stod stops at the first character after the number. A count of 12 in 300 blocks gives a rate
  // of 4%; without the tag the count is 0.
  const double skipped = at == std::wstring::npos ? 0 : std::stod(text.substr(at + tag.size()));
  state.counters["blocks"] = static_cast<double>(blocks * state.iterations());
  state.counters["skip_rate_pct"] = 100.0 * skipped / static_cast<double>(blocks * state.iterations());
  processor.reset();
  worker->Stop();
}
BENCHMARK(BM_AsyncSkipRateWorkerAt90Percent)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
