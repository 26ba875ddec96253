/*
 * Drives the WebRTC engine, and the processor created around it, with synthetic 10 ms blocks, and
 * checks echo reduction, bypass, automatic reset, statistics, log output, configuration and the
 * echo control factory. Whether a block was processed or passed through is read from the audio
 * itself: output equal to the near end, sample for sample, counts as passed through. Reset and
 * statistics tests move a fake clock instead of waiting, and fixed random seeds give each run the
 * same noise.
 */
#include "audio_processor_engine_webrtc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "media/audio_processor.h"

namespace Media::AudioProcessing {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRate = 48000;
// One hundredth of a second, 480 samples at 48000 Hz.
constexpr size_t kBlock = kRate / 100;

media::AudioFormat Planar(uint32_t channels, uint32_t rate = kRate) {
  return media::AudioFormat(media::PCM32FloatP, rate, channels);
}

// Sets only the formats. The remaining settings are the record's defaults, which the tests rely
// on; the echo canceller, for one, is on, as ResetTest checks at its end.
AudioProcessorInfo Mono() {
  AudioProcessorInfo info;
  info.nearEndFormat = info.farEndFormat = info.outputFormat = Planar(1);
  return info;
}

// Planes of one block for each stream.
struct Block {
  // The plane lists point into the vectors, whose sizes are fixed here. Resizing them later, or
  // copying a Block, would leave pointers to other or freed memory.
  explicit Block(size_t nearCh = 1, size_t farCh = 1, size_t outCh = 1)
      : nearData(nearCh, std::vector<float>(kBlock)),
        farData(farCh, std::vector<float>(kBlock)),
        outData(outCh, std::vector<float>(kBlock)) {
    for (auto& p : nearData) nearEnd.push_back(p.data());
    for (auto& p : farData) farEnd.push_back(p.data());
    for (auto& p : outData) out.push_back(p.data());
  }
  void FillNear(float value) {
    for (auto& p : nearData) std::fill(p.begin(), p.end(), value);
  }
  // Fills near end and far end with independent noise and leaves the output alone, so output from
  // the previous block stays until the engine overwrites it.
  void FillNoise(std::mt19937& rng) {
    std::normal_distribution<float> dist(0.0f, 0.1f);
    for (auto& p : nearData)
      for (float& s : p) s = dist(rng);
    for (auto& p : farData)
      for (float& s : p) s = dist(rng);
  }
  // Exact comparison of the first channel only. It suits noise, because processing changes at
  // least some sample.
  bool OutIsNear() const { return outData[0] == nearData[0]; }

  std::vector<std::vector<float>> nearData, farData, outData;
  PlaneList nearEnd, farEnd, out;
};

TEST(WebRtcErrorTextTest, CodesHaveTheirTexts) {
  // Covers each code from -1 to -13 and the neighbours on both sides, -14 and 0, which have no
  // text.
  const struct {
    int code;
    const wchar_t* text;
  } rows[] = {{-1, L"Unspecified error"},
              {-2, L"Creation failed"},
              {-3, L"Unsupported component"},
              {-4, L"Unsupported function"},
              {-5, L"Null pointer"},
              {-6, L"Bad parameter"},
              {-7, L"Bad sample rate"},
              {-8, L"Bad data length"},
              {-9, L"Bad number channel"},
              {-10, L"File error"},
              {-11, L"Stream parameter not set"},
              {-12, L"Not enabled"},
              {-13, L"Bad stream parameter warning"},
              {0, L""},
              {-14, L""},
              {1, L""}};
  for (const auto& r : rows) EXPECT_STREQ(WebRtcErrorText(r.code), r.text) << r.code;
}

// The parameter switches the echo canceller. The run without it shows that the reduction comes
// from the canceller and not from the rest of the chain.
class EchoCancellationTest : public ::testing::TestWithParam<bool> {};

// Far end: white noise at -20 dBFS; near end: the far end 20 ms later at half amplitude.
TEST_P(EchoCancellationTest, EchoIsCancelledAfterThreeSeconds) {
  const bool cancellerOn = GetParam();
  AudioProcessorInfo info = Mono();
  info.EchoCancellerEnabled = cancellerOn;
  info.mode = AudioProcMode::Sync;
  // Not planar, unlike the other tests; with a single channel the samples still lie in sequence,
  // so the plain memcpy calls below fit.
  info.nearEndFormat = info.farEndFormat = info.outputFormat =
      media::AudioFormat(media::PCM32Float, kRate, 1);
  std::unique_ptr<IAudioProcessor> processor = CreateAudioProcessor(info);

  // Four seconds plus four spare blocks, 193920 samples or 404 blocks. The measurement reads the
  // output one block past the fourth second, so at least one spare block is needed. The echo delay
  // is 960 samples, 20 ms.
  const size_t total = 4 * kRate + 4 * kBlock, echoDelay = 2 * kBlock;
  std::mt19937 rng(7);
  std::normal_distribution<float> dist(0.0f, 0.1f);
  std::vector<float> farEnd(total), nearEnd(total, 0.0f);
  for (size_t i = 0; i < total; ++i) farEnd[i] = dist(rng);
  // The first 960 samples stay zero, as no echo has arrived yet.
  for (size_t i = echoDelay; i < total; ++i) nearEnd[i] = 0.5f * farEnd[i - echoDelay];

  auto format = std::make_shared<media::AudioFormat>(info.nearEndFormat);
  media::AudioBufferHandle farBuf = media::AudioBuffer::CreateWithFrames(format, static_cast<int64_t>(total));
  media::AudioBufferHandle nearBuf =
      media::AudioBuffer::CreateWithFrames(format, static_cast<int64_t>(total));
  media::AudioBufferHandle outBuf = media::AudioBuffer::CreateWithFrames(format, static_cast<int64_t>(total));
  std::memcpy(farBuf->GetData(), farEnd.data(), total * sizeof(float));
  std::memcpy(nearBuf->GetData(), nearEnd.data(), total * sizeof(float));
  // The same three buffers are passed each time; their positions move on with each call, so
  // successive calls walk through the whole recording.
  for (size_t done = 0; done < total / kBlock; ++done)
    ASSERT_EQ(processor->ProcessBuffers(nearBuf, farBuf, outBuf, 10), 10);

  // The synchronous processor gives each block back one block later.
  const float* out = reinterpret_cast<const float*>(outBuf->GetData());
  double in = 0, left = 0;
  // Only the fourth second is measured, which leaves the canceller three seconds to adapt.
  for (size_t i = 3 * kRate; i < 4 * kRate; ++i) {
    in += static_cast<double>(nearEnd[i]) * nearEnd[i];
    left += static_cast<double>(out[i + kBlock]) * out[i + kBlock];
  }
  // Ratio of echo energy before and after, in decibels. At 15 dB about one thirty-second of the
  // energy is left; below 3 dB more than half of it is. The floor of 1e-20 avoids a division by
  // zero when the output is pure silence.
  const double erleDb = 10.0 * std::log10(in / std::max(left, 1e-20));
  if (cancellerOn)
    EXPECT_GE(erleDb, 15.0);
  else
    EXPECT_LT(erleDb, 3.0);
}

INSTANTIATE_TEST_SUITE_P(EchoCanceller, EchoCancellationTest, ::testing::Bool());

// The APM library's own lines (it writes several at every start) reach the debug log, not stderr.
TEST(WebRtcLogTest, TheLibrarysLinesGoToTheDebugLog) {
  // Installed before the engine is built, since the library writes its first lines at start. The
  // inner scope destroys the engine before the checks, so lines written at shutdown are caught as
  // well.
  testing_support::ScopedFakeLog log(testing_support::FakeProcessLog::kAllLevels, L"\r\n");
  ::testing::internal::CaptureStderr();
  {
    AudioProcessorInfo info = Mono();
    info.EchoCancellerEnabled = info.NoiseSuppressionEnabled = info.GainControllerEnabled = true;
    AudioProcessorEngineWebRTC engine(info);
    Block block;
    std::mt19937 rng(3);
    for (int i = 0; i < 50; ++i) {
      block.FillNoise(rng);
      engine.Process(block.nearEnd.data(), 1, block.farEnd.data(), 1, block.out.data(), 1);
    }
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // An empty stderr alone could also mean that the library wrote nothing; finding its lines in the
  // log rules that out.
  const auto lines = log->Matching(L"WebRTC: ");
  ASSERT_FALSE(lines.empty()) << log->Dump();
  for (const auto& line : lines) EXPECT_GE(line.level, 1) << line.text;
}

// One row of the bypass test: a change to the record, the near-end level, and the block at which
// pass-through should begin.
struct BypassCase {
  const char* name;
  void (*adjust)(AudioProcessorInfo&);
  float constant;          // near-end value of the constant blocks
  int firstBypassedBlock;  // 0: none within 150 blocks
};

class BypassTest : public ::testing::TestWithParam<BypassCase> {};

// Counts blocks until the output equals the near end, then sends one block of noise and counts
// again. The second count must reach the same number, which shows that a single block with signal
// clears the earlier silence.
TEST_P(BypassTest, ConstantNearEndSwitchesToPassThrough) {
  const BypassCase c = GetParam();
  AudioProcessorInfo info = Mono();
  c.adjust(info);
  AudioProcessorEngineWebRTC engine(info);
  Block block;
  std::mt19937 rng(3);
  int firstBypassed = 0;
  for (int b = 1; b <= 150 && firstBypassed == 0; ++b) {
    block.FillNoise(rng);
    // Overwrites the near end only, so the far end still carries noise and the decision rests on
    // the near end alone.
    block.FillNear(c.constant);
    engine.Process(block.nearEnd, block.farEnd, block.out);
    if (block.OutIsNear()) firstBypassed = b;
  }
  EXPECT_EQ(firstBypassed, c.firstBypassedBlock);
  // Rows that are not expected to bypass have no second count to check.
  if (firstBypassed == 0) return;

  // A block with signal is processed again and starts the count anew.
  block.FillNoise(rng);
  engine.Process(block.nearEnd, block.farEnd, block.out);
  EXPECT_FALSE(block.OutIsNear());
  for (int b = 1; b <= c.firstBypassedBlock; ++b) {
    block.FillNear(c.constant);
    engine.Process(block.nearEnd, block.farEnd, block.out);
    // Were the count kept across the noise block, the first constant block would already pass
    // through.
    EXPECT_EQ(block.OutIsNear(), b == c.firstBypassedBlock) << b;
  }
}

// The expected block is the detection period in blocks plus one: 200 ms is 20 blocks, so the 21st
// passes. A level of -0.999 truncates to zero and counts as silent, while 1.0 does not.
INSTANTIATE_TEST_SUITE_P(
    Silence, BypassTest,
    ::testing::Values(
        BypassCase{"Defaults", [](AudioProcessorInfo&) {}, 0.5f, 101},
        BypassCase{"NegativeBelowOne", [](AudioProcessorInfo&) {}, -0.999f, 101},
        BypassCase{"ShortPeriod", [](AudioProcessorInfo& i) { i.DetectionPeriodMs = 200; }, 0.0f, 21},
        BypassCase{"NotSilentAtOne", [](AudioProcessorInfo&) {}, 1.0f, 0},
        BypassCase{"DetectorOff", [](AudioProcessorInfo& i) { i.SilenceDetectorEnabled = false; }, 0.0f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BypassTest, HighPassFilterAloneNeverRunsTheApm) {
  AudioProcessorInfo only = Mono();
  // Both echo settings have to be off, since either one is enough to make the engine process.
  only.EchoCancellerEnabled = only.EchoDetectorEnabled = false;
  only.HighPassFilterEnabled = true;
  AudioProcessorInfo withNoise = only;
  // The counter-check: one more setting makes the same noise come out changed.
  withNoise.NoiseSuppressionEnabled = true;

  std::mt19937 rng(11);
  for (const auto& [info, passes] : {std::pair{only, true}, std::pair{withNoise, false}}) {
    AudioProcessorEngineWebRTC engine(info);
    Block block;
    bool allPassed = true;
    for (int b = 0; b < 20; ++b) {
      block.FillNoise(rng);
      engine.Process(block.nearEnd, block.farEnd, block.out);
      allPassed = allPassed && block.OutIsNear();
    }
    EXPECT_EQ(allPassed, passes);
  }
}

TEST(BypassTest, StereoNearEndGoesOutAveragedToAMonoOutput) {
  AudioProcessorInfo info = Mono();
  // With these two off no processing setting is left, so the very first block passes through
  // without waiting for the silence detector.
  info.EchoCancellerEnabled = info.EchoDetectorEnabled = false;
  info.nearEndFormat = Planar(2);
  AudioProcessorEngineWebRTC engine(info);
  Block block(2, 1, 1);
  // A ramp in one channel gives each sample its own value, so a shifted or repeated sample would
  // show.
  for (size_t i = 0; i < kBlock; ++i) block.nearData[0][i] = 0.3f + i * 1e-4f, block.nearData[1][i] = 0.1f;
  engine.Process(block.nearEnd, block.farEnd, block.out);
  // Exact equality of floats is fair here, because the expected value uses the same arithmetic as
  // PassThrough.
  for (size_t i = 0; i < kBlock; ++i) ASSERT_EQ(block.outData[0][i], (block.nearData[0][i] + 0.1f) * 0.5f);
}

// The parameter enables the log stream: resets must happen either way, only the log line depends
// on it.
class ResetTest : public ::testing::TestWithParam<bool> {};

TEST_P(ResetTest, ResetFiresAtTheFirstBlockSixSecondsAfterTheLast) {
  const bool streamOn = GetParam();
  testing_support::ScopedFakeLog log(testing_support::FakeProcessLog::kAllLevels, L"\r\n");
  if (streamOn) log->EnableStream(L"AudioProcessor");
  testing_support::FakeClock clock;
  AudioProcessorInfo info = Mono();
  info.ResetIntervalSeconds = 5;
  info.NoiseSuppressionEnabled = true;
  info.NoiseSuppressionLvl = NoiseSuppressionLevel::High;
  AudioProcessorEngineWebRTC engine(info, AudioProcessorOptions{&clock});
  const std::wstring line = L"WebRTC_APM_: AEC Monitor: Triggering AUTO-RESET.";

  Block block;
  std::mt19937 rng(5);
  int resets = 0;
  // Time since the last reset runs 5999, 6000, then 5000, 5999 and 6000 ms. With an interval of 5
  // seconds the reset comes at 6000 ms, and counting starts again from there.
  const struct {
    std::chrono::milliseconds advance;
    bool resets;
  } steps[] = {{5999ms, false}, {1ms, true}, {5s, false}, {999ms, false}, {1ms, true}};
  for (const auto& s : steps) {
    clock.Advance(s.advance);
    const auto before = engine.GetApm();
    block.FillNoise(rng);
    engine.Process(block.nearEnd, block.farEnd, block.out);
    // A reset replaces the APM object, so a changed handle is the sign of it.
    EXPECT_EQ(engine.GetApm() != before, s.resets);
    resets += s.resets;
    EXPECT_EQ(log->Matching(line).size(), streamOn ? static_cast<size_t>(resets) : 0u);
  }
  for (const auto& l : log->Matching(line)) EXPECT_EQ(l.level, 3);
  // The new APM carries the configuration of the old one.
  const webrtc::AudioProcessing::Config config = engine.GetApm()->GetConfig();
  EXPECT_TRUE(config.noise_suppression.enabled);
  EXPECT_EQ(config.noise_suppression.level, webrtc::AudioProcessing::Config::NoiseSuppression::kHigh);
  EXPECT_TRUE(config.echo_canceller.enabled);
  EXPECT_NE(engine.GetEchoDetector(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(AudioProcessorStream, ResetTest, ::testing::Bool());

// Blocks run at 0, 30, 59, 60, 70 and 120 seconds. Summaries fall due at 60 and 120, which makes
// two lines, and the first covers the four blocks up to and including the one at 60.
TEST(StatisticsTest, OneDurationLinePerMinuteWithTheStreamOn) {
  for (bool streamOn : {true, false}) {
    testing_support::ScopedFakeLog log(testing_support::FakeProcessLog::kAllLevels, L"\r\n");
    // Must come before the engine is built, as the constructor reads the switch once.
    if (streamOn) log->EnableStream(L"AudioProcessor");
    testing_support::FakeClock clock;
    AudioProcessorEngineWebRTC engine(Mono(), AudioProcessorOptions{&clock});
    EXPECT_EQ(engine.StatisticsOn(), streamOn);
    Block block;
    std::mt19937 rng(9);
    for (auto advance : {0s, 30s, 29s, 1s, 10s, 50s}) {
      clock.Advance(advance);
      block.FillNoise(rng);
      engine.Process(block.nearEnd, block.farEnd, block.out);
    }
    const auto lines = log->Matching(L"STATISTICS: WebRTC_APM_.Dur (mks)");
    ASSERT_EQ(lines.size(), streamOn ? 2u : 0u);
    if (streamOn) {
      EXPECT_NE(lines[0].text.find(L"steps=4"), std::wstring::npos) << lines[0].text;
    }
  }
}

TEST(ConfigureTest, ApmErrorGivesItsTextAndProcessingGoesOn) {
  AudioProcessorEngineWebRTC engine(Mono());
  AudioProcessorInfo bad = Mono();
  // A rate of 0 in all three formats keeps them equal, so the refusal comes from the APM with its
  // own text and not from the comparison of rates.
  bad.nearEndFormat = bad.farEndFormat = bad.outputFormat = Planar(1, 0);
  ErrInfo err = engine.Configure(bad);
  ASSERT_FALSE(err.IsOk());
  EXPECT_EQ(err.GetText(), L"Bad sample rate");
  EXPECT_STREQ(err.GetMethod(), "Media::AudioProcessing::AudioProcessorEngineWebRTC::Configure");
  err.SetChecked();
  // A refused record leaves the former settings in force.
  EXPECT_EQ(engine.GetInfo().nearEndFormat.GetSampleFreq(), kRate);

  // A good record again: processing resumes.
  ASSERT_TRUE(engine.Configure(Mono()).IsOk());
  Block block;
  std::mt19937 rng(13);
  for (int b = 0; b < 5; ++b) {
    block.FillNoise(rng);
    engine.Process(block.nearEnd, block.farEnd, block.out);
  }
  // Output that differs from the near end shows that blocks are processed again and not merely
  // passed through.
  EXPECT_FALSE(block.OutIsNear());
}

TEST(ConfigureTest, RatesThatDifferAreRefused) {
  AudioProcessorEngineWebRTC engine(Mono());
  AudioProcessorInfo mixed = Mono();
  // The far end runs at 16000 Hz against 48000 for the other two, and one odd rate is enough for a
  // refusal.
  mixed.farEndFormat = Planar(1, 16000);
  ErrInfo err = engine.Configure(mixed);
  EXPECT_FALSE(err.IsOk());
  err.SetChecked();
}

// Render follows the far-end channel count and capture the near-end count: one near and two far
// channels turn on render only. The blocks at the end have no expectation on the audio; they only
// run each layout through the engine.
TEST(ConfigureTest, MultiChannelPipelineFollowsTheChannelCounts) {
  const struct {
    uint32_t nearCh, farCh;
    bool render, capture;
  } rows[] = {{1, 2, true, false}, {2, 1, false, true}, {1, 1, false, false}, {2, 2, true, true}};
  std::mt19937 rng(17);
  for (const auto& r : rows) {
    AudioProcessorInfo info = Mono();
    info.nearEndFormat = info.outputFormat = Planar(r.nearCh);
    info.farEndFormat = Planar(r.farCh);
    AudioProcessorEngineWebRTC engine(info);
    const webrtc::AudioProcessing::Config config = engine.GetApm()->GetConfig();
    EXPECT_EQ(config.pipeline.multi_channel_render, r.render) << r.nearCh << r.farCh;
    EXPECT_EQ(config.pipeline.multi_channel_capture, r.capture) << r.nearCh << r.farCh;
    Block block(r.nearCh, r.farCh, r.nearCh);
    for (int b = 0; b < 3; ++b) {
      block.FillNoise(rng);
      engine.Process(block.nearEnd, block.farEnd, block.out);
    }
  }
}

// Both configurations are tuned, with different hysteresis: one block for a single channel, two
// for several.
TEST(EchoControlFactoryTest, TunesStereoDetectionAndTheHysteresisBlocks) {
  CorvaneEchoControlFactory factory;
  const webrtc::EchoCanceller3Config single = factory.SingleChannelConfig();
  EXPECT_TRUE(single.multi_channel.detect_stereo_content);
  EXPECT_EQ(single.multi_channel.stereo_detection_threshold, 0.0f);
  EXPECT_EQ(single.multi_channel.stereo_detection_hysteresis_seconds, 0.0f);
  EXPECT_EQ(single.delay.hysteresis_limit_blocks, 1u);
  EXPECT_EQ(factory.MultichannelConfig().delay.hysteresis_limit_blocks, 2u);
  EXPECT_TRUE(factory.IsConfigValid());
  EXPECT_NE(factory.Create(kRate, 2, 1), nullptr);
}

TEST(EchoControlFactoryTest, RejectedConfigurationGivesAnApmWithoutEchoControl) {
  testing_support::ScopedFakeLog log(testing_support::FakeProcessLog::kAllLevels, L"\r\n");
  const EchoConfigTuning broken = [](webrtc::EchoCanceller3Config& config, bool multichannel) {
    // Spoils only the single-channel configuration; that alone makes the factory invalid, and
    // Create then returns null.
    if (!multichannel) config.filter.refined.length_blocks = 0;
  };
  CorvaneEchoControlFactory factory(broken);
  EXPECT_FALSE(factory.IsConfigValid());
  EXPECT_EQ(factory.Create(kRate, 1, 1), nullptr);

  AudioProcessorEngineWebRTC engine(Mono(), {}, broken);
  // The record still asks for the canceller, but the engine switches it off, keeps processing
  // blocks and says so in the log.
  EXPECT_FALSE(engine.GetApm()->GetConfig().echo_canceller.enabled);
  Block block;
  std::mt19937 rng(19);
  for (int b = 0; b < 5; ++b) {
    block.FillNoise(rng);
    engine.Process(block.nearEnd, block.farEnd, block.out);
  }
  EXPECT_FALSE(log->Matching(L"without echo control").empty());
}

}  // namespace
}  // namespace Media::AudioProcessing
