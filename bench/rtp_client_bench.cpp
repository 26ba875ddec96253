// The audio engine's share of the mouth-to-ear delay: a click written by the capture fill of the
// in-process wave backend travels through the engine to the RTP echo peer on loopback and back
// into the playback tap. 10 ms packets and device blocks, receive delay 15 / 30 ms, device queues of
// 10 and 20 ms; echo engine None, and AEC3 beside it; devices at the stream's rate (16 kHz), and
// devices that open only at 48 kHz, which the engine converts to and from. Also the engine's own
// work per block (Capture DO, Playback DO) from its once-a-minute statistics, as a share of the
// 10 ms block. Then the meter plus the recorder's Log per 10 ms stereo block, beside a bare peak
// loop over the same samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audiodev_testing/fake_wave_backend.h"
#include "base/mutex.h"
#include "base_log/background_worker.h"
#include "base_testing/temp_folder.h"
#include "base/process_log.h"
#include "base/string_utils.h"
#include "base_testing/fake_process_log.h"
#include "core/metrics_registry.h"
#include "desktop_testing/fake_intercom_server.h"
#include "net_testing/udp_peer.h"
#include "media/codec_parameters.h"
#include "media/library_init.h"
#include "rtp_client/audio_level_meter.h"
#include "rtp_client/engine_formats.h"
#include "rtp_client/rtp_audio_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::FakeWaveBackend;
namespace AP = Media::AudioProcessing;

constexpr uint32_t kRate = 16000;
constexpr uint32_t kRecvDelayMs = 15;
constexpr int kClicks = 40;
constexpr auto kClickSpacing = 150ms;

// Real time, with the wall clock movable forward so the per-minute statistics come at once.
class ShiftableClock : public cmn::Clock {
 public:
  SteadyTime SteadyNow() const override { return std::chrono::steady_clock::now(); }
  UtcTime UtcNow() const override { return std::chrono::system_clock::now() + shift_.load(); }
  void Shift(std::chrono::seconds by) { shift_.store(shift_.load() + by); }

 private:
  std::atomic<std::chrono::seconds> shift_{0s};
};

// One click at the start of a capture block every spacing; its time is the fill's call.
class ClickFill {
 public:
  void Fill(uint8_t* data, uint32_t bytes, const media::WaveFormat& format) {
    std::memset(data, 0, bytes);
    const auto now = Clock::now();
    if (now < next_) return;
    next_ = now + kClickSpacing;
    const uint32_t frames = std::min<uint32_t>(bytes / format.blockAlign, format.samplesPerSec / 1000);
    for (uint32_t f = 0; f < frames; ++f)
      for (uint32_t c = 0; c < format.channels; ++c) {
        uint8_t* at = data + size_t(f) * format.blockAlign + size_t(c) * (format.bitsPerSample / 8);
        const float v = 0.9f;
        if (format.formatTag == media::kWaveFormatFloat)
          std::memcpy(at, &v, sizeof v);
        else
          std::memcpy(at, "\xff\x7f", 2);
      }
    sent_.store(now.time_since_epoch().count());
  }
  int64_t Sent() const { return sent_.load(); }

 private:
  Clock::time_point next_{};
  std::atomic<int64_t> sent_{0};
};

// The first loud sample of a played block after each click; the delay to the click's fill.
class ClickTap {
 public:
  explicit ClickTap(const ClickFill& fill) : fill_(fill) {}
  void Tap(const uint8_t* data, uint32_t bytes, const media::WaveFormat& format) {
    const auto now = Clock::now();
    const int64_t sent = fill_.Sent();
    if (sent == 0 || sent == matched_) return;
    const uint32_t frames = bytes / format.blockAlign;
    for (uint32_t f = 0; f < frames; ++f) {
      const uint8_t* at = data + size_t(f) * format.blockAlign;
      float v;
      if (format.formatTag == media::kWaveFormatFloat) {
        std::memcpy(&v, at, sizeof v);
      } else {
        int16_t s;
        std::memcpy(&s, at, sizeof s);
        v = float(s) / 32768.0f;
      }
      if (std::fabs(v) < 0.3f) continue;
      // The sample plays f frames into the block the tap sees now.
      const double ms =
          double(now.time_since_epoch().count() - sent) / 1e6 + 1000.0 * f / format.samplesPerSec;
      matched_ = sent;
      os::MutexLock lock(mutex_);
      delays_.push_back(ms);
      return;
    }
  }
  std::vector<double> Delays() {
    os::MutexLock lock(mutex_);
    return delays_;
  }

 private:
  const ClickFill& fill_;
  int64_t matched_ = 0;
  os::Mutex mutex_;
  std::vector<double> delays_ GUARDED_BY(mutex_);
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// "avg=<us>" of the statistics line that begins with the name.
double AverageUs(const std::vector<std::wstring>& lines, const std::wstring& name) {
  for (const std::wstring& line : lines) {
    const size_t at = line.find(name + L": steps=");
    if (at == std::wstring::npos) continue;
    const size_t avg = line.find(L" avg=", at);
    if (avg != std::wstring::npos) return std::wcstod(line.c_str() + avg + 5, nullptr);
  }
  return -1;
}

// deviceRate: the only rate the devices open at (0: any, so the stream's).
void ClickThroughEngineAndEcho(benchmark::State& state, uint32_t deviceRate) {
  const auto engineType = AP::AudioProcEngine(state.range(0));
  auto log = std::make_shared<testing_support::FakeProcessLog>(0);
  cmn::SetProcessLog(log);
  testing_support::ScopedFakeWaveBackend fake;
  fake.backend->SetPacing(FakeWaveBackend::Pacing::RealTime);
  if (deviceRate != 0)
    fake.backend->SetFormatFilter(
        [deviceRate](const media::WaveFormat& format) { return format.samplesPerSec == deviceRate; });
  ClickFill fill;
  ClickTap tap(fill);
  fake.backend->SetCaptureFill(
      [&](uint8_t* d, uint32_t b, const media::WaveFormat& f) { fill.Fill(d, b, f); });
  fake.backend->SetPlaybackTap(
      [&](const uint8_t* d, uint32_t b, const media::WaveFormat& f) { tap.Tap(d, b, f); });

  const uint16_t clientPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
  DesktopTest::FakeIntercomServer::Options options;
  options.clientRtpPort = clientPort;
  DesktopTest::FakeIntercomServer peer(options);
  if (!peer.Start().IsOk()) return state.SkipWithError("echo peer did not start");

  ShiftableClock clock;
  metrics::Registry registry;
  for (auto _ : state) {
    Media::RtpAudioClientOptions engineOptions;
    engineOptions.clock = &clock;
    Media::RtpAudioClient engine(registry, engineOptions);
    AP::AudioProcessorInfo info;
    const uint32_t queueMs = uint32_t(state.range(1));
    engine.SetAudioConfig(queueMs, queueMs, uint32_t(engineType), &info, uint32_t(AP::AudioProcMode::Async));
    Network::RtpIoInfo params;
    params.Name = L"bench";
    params.RtpFormat = media::AudioFormat(media::PCM16Fixed, kRate, 1);
    params.RtpAudioDataLength = 10;
    for (Network::RtpTransportInfo* t : {&params.RecvTransport, &params.SendTransport}) {
      t->RecvDelay = kRecvDelayMs;
      t->RecvDelayMax = 30;
    }
    params.RecvTransport.SetAddresses(L"127.0.0.1", L"", clientPort);
    params.SendTransport.SetAddresses(L"127.0.0.1", L"", peer.RtpPort());
    if (!engine.ResetRtp(params).IsOk()) return state.SkipWithError("ResetRtp failed");
    const auto end = Clock::now() + kClicks * kClickSpacing + 2s;
    while (tap.Delays().size() < size_t(kClicks) && Clock::now() < end) std::this_thread::sleep_for(20ms);
    // The next block of each direction writes its statistics of the run.
    clock.Shift(61s);
    const auto statsEnd = Clock::now() + 2s;
    while (AverageUs(log->Lines(), L"STATISTICS: RtpAudioClient: Playback DO") < 0 && Clock::now() < statsEnd)
      std::this_thread::sleep_for(10ms);
    engine.Stop(false);
  }
  const std::vector<double> delays = tap.Delays();
  if (delays.size() < size_t(kClicks) / 2) state.SkipWithError("too few clicks came back");
  const std::vector<std::wstring> lines = log->Lines();
  state.counters["p50_ms"] = Percentile(delays, 0.5);
  state.counters["p99_ms"] = Percentile(delays, 0.99);
  state.counters["goal_ms"] = kRecvDelayMs + 10;
  state.counters["clicks"] = double(delays.size());
  // Per cent of the 10 ms block.
  state.counters["capture_do_pct"] = AverageUs(lines, L"STATISTICS: RtpAudioClient: Capture DO") / 100.0;
  state.counters["playback_do_pct"] = AverageUs(lines, L"STATISTICS: RtpAudioClient: Playback DO") / 100.0;
  cmn::SetProcessLog(nullptr);
}
void BM_ClickThroughEngineAndEcho(benchmark::State& state) { ClickThroughEngineAndEcho(state, 0); }
// The same on devices that open only at 48 kHz: the engine converts both ways at the stream's pace.
void BM_ClickThroughFixedRateDevices(benchmark::State& state) { ClickThroughEngineAndEcho(state, 48000); }
void EngineCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"engine", "queue_ms"})
      ->Args({int(AP::AudioProcEngine::None), 10})
      ->Args({int(AP::AudioProcEngine::None), 20})
      ->Args({int(AP::AudioProcEngine::WebRTC3), 20})
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}
BENCHMARK(BM_ClickThroughEngineAndEcho)->Apply(EngineCases);
BENCHMARK(BM_ClickThroughFixedRateDevices)->Apply(EngineCases);

// One 10 ms stereo block at 48 kHz of a 1 kHz tone, as the blocks carry it.
media::AudioBufferHandle StereoBlock() {
  const media::AudioFormat format(media::PCM32Float, 48000, 2);
  std::vector<float> samples(960);
  for (size_t f = 0; f < 480; ++f)
    samples[2 * f] = samples[2 * f + 1] = float(0.5 * std::sin(2 * M_PI * 1000.0 * double(f) / 48000));
  auto buffer = media::AudioBuffer::CreateWithFrames(format, 480);
  buffer->WriteFloat(samples.data(), 480, 2, false);
  return buffer;
}

// What a block costs for its level and its recording (a WAVE file written on the worker); arg 0:
// meter only, 1: recorder only, 2: both.
void BM_MeterAndRecorderLog(benchmark::State& state) {
  const bool meterOn = state.range(0) != 1, recorderOn = state.range(0) != 0;
  auto log = std::make_shared<testing_support::FakeProcessLog>(0);
  cmn::SetProcessLog(log);
  testing_support::TempFolder folder;
  auto worker = std::make_shared<os::BackgroundWorker>(L"bench.recorder");
  worker->Start(2, 0);
  {
    auto recorder = media::AudioLogger::Create(worker);
    media::AudioLoggerParams params;
    params.Format = media::AudioFormat(media::PCM16Fixed, 48000, 2);
    params.Folder = folder.wpath() + L"/Playback";
    params.FilePeriodMinutes = 1;
    params.KeepDays = 1;
    params.UseLocalTime = true;
    if (!recorder->Init(params).IsOk() || !recorder->Start().IsOk())
      return state.SkipWithError("no recorder");
    Media::AudioLevelMeter meter(L"", 2, Media::AudioLevelMeter::Params{});
    float level = 0;
    meter.SetLevelCallback([&](float l) { level = l; });
    const media::AudioBufferHandle block = StereoBlock();
    meter.Reserve(480);
    for (auto _ : state) {
      if (meterOn) meter.Process(*block);
      if (recorderOn) recorder->Log(block).SetChecked();
      benchmark::DoNotOptimize(level);
    }
    recorder->Stop(true);
  }
  worker->Stop();
  cmn::SetProcessLog(nullptr);
}
BENCHMARK(BM_MeterAndRecorderLog)
    ->ArgName("meter0_recorder1_both2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);

// The floor: the peak of the same 960 interleaved samples in one loop.
void BM_BarePeakLoop(benchmark::State& state) {
  const media::AudioBufferHandle block = StereoBlock();
  const float* samples = reinterpret_cast<const float*>(block->GetData());
  for (auto _ : state) {
    float peak = 0;
    for (size_t i = 0; i < 960; ++i) peak = std::max(peak, std::fabs(samples[i]));
    benchmark::DoNotOptimize(peak);
  }
}
BENCHMARK(BM_BarePeakLoop)->Unit(benchmark::kMicrosecond);

// What the configuration check pays to ask the engine whether a format runs: one tone packet
// through the coders and packet paths, over UDP and inside the server link. Paid per checked write
// of the configuration and per server "setup".
void BM_FormatTrial(benchmark::State& state) {
  media::impl::LibraryInitTerm library;
  const media::AudioCodecType type = static_cast<media::AudioCodecType>(state.range(0));
  const media::AudioFormat format(type, 48000, 2, media::CreateCodecParameters(type));
  state.SetLabel(cmn::WideToUtf8(media::AudioCodecTypeToString(type)) + " 48 kHz stereo");
  for (auto _ : state) benchmark::DoNotOptimize(Media::WhyEngineCannotRun(format));
}
BENCHMARK(BM_FormatTrial)
    ->Arg(media::PCM16Fixed)
    ->Arg(media::OPUS)
    ->Arg(media::CompressedPCM)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
