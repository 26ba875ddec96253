/*
 * Feeds small hand-made blocks to the level meter and compares the level it reports, then drives a
 * signal detector directly through its thresholds and hold count. The cases cover both ways the
 * meter reads a block, the single pass for float and the channel-wise read for 16-bit.
 */
#include "rtp_client/audio_level_meter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "rtp_testing/media_environment.h"

namespace Media {
namespace {

// The frame count is the number of samples divided by the channels: four samples in stereo make
// two frames. An empty list gives a block without frames.
media::AudioBufferHandle Block(uint32_t channels, const std::vector<float>& interleaved,
                               int32_t type = media::PCM32Float) {
  const media::AudioFormat format(type, 48000, channels);
  auto buffer = media::AudioBuffer::CreateWithFrames(format, int64_t(interleaved.size() / channels));
  if (!interleaved.empty())
    buffer->WriteFloat(interleaved.data(), int64_t(interleaved.size() / channels), channels, false);
  return buffer;
}

struct LevelCase {
  const char* name;
  uint32_t channels;
  std::vector<float> samples;
  float level;
  int32_t type = media::PCM32Float;
};

TEST(AudioLevelMeter, TheLevelIsTheLoudestMeteredChannel) {
  rtp_testing::MediaEnvironment media;
  const LevelCase cases[] = {
      {"mono", 1, {0.1f, -0.3f, 0.2f}, 0.3f},
      {"stereo", 2, {0.2f, -0.7f, -0.1f, 0.5f}, 0.7f},
      // Only the first two of four channels are metered.
      {"four channels", 4, {0.1f, 0.2f, 0.9f, 0.9f}, 0.2f},
      {"no frames", 2, {}, 0.0f},
      {"16-bit stereo", 2, {0.25f, -0.75f, -0.125f, 0.5f}, 0.75f, media::PCM16Fixed},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    AudioLevelMeter meter(L"", 2, AudioLevelMeter::Params{});
    std::vector<float> levels;
    meter.SetLevelCallback([&](float level) { levels.push_back(level); });
    meter.Process(*Block(c.channels, c.samples, c.type));
    // One report per block is required, even for the block without frames.
    ASSERT_EQ(levels.size(), 1u);
    // The tolerance leaves room for 16-bit rounding, where one step is about 0.00003.
    EXPECT_NEAR(levels[0], c.level, 1e-4);
  }
}

TEST(SignalPresenceDetector, SignalOnOneLoudBlockSilenceAfterTheHoldCount) {
  std::vector<bool> reports;
  // As amplitudes, -45 dB is about 0.0056 and -52 dB about 0.0025. So 0.01 below counts as signal,
  // 0.001 as quiet, and 0.003 lies between.
  SignalPresenceDetector detector(
      {L".Channel_0", 3000, -45.0f, -52.0f, [&](const std::wstring& name, bool silent) {
         EXPECT_EQ(name, L".Channel_0");
         reports.push_back(silent);
       }});
  // The first update reports, even the initial silent state.
  detector.Update(0.001f);
  EXPECT_EQ(reports, std::vector<bool>{true});
  detector.Update(0.01f);
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  // Between the thresholds: still signal, nothing counted.
  detector.Update(0.003f);
  EXPECT_FALSE(detector.IsSilent());
  EXPECT_EQ(detector.QuietBlocks(), 0u);
  // Makes 2999 quiet blocks, one short of the hold count; the single update after the checks is
  // the 3000th and turns the state to silent.
  for (int i = 1; i < 3000; ++i) detector.Update(0.001f);
  EXPECT_FALSE(detector.IsSilent());
  EXPECT_EQ(reports.size(), 2u);
  detector.Update(0.001f);
  EXPECT_TRUE(detector.IsSilent());
  EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
  // A NaN is never above a threshold.
  detector.Update(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(detector.IsSilent());
}

TEST(AudioLevelMeter, PeakLevelScalesByTheGain) {
  // With a count of 0 the null pointer is never read.
  EXPECT_FLOAT_EQ(dsp::PeakLevel(nullptr, 0, 2.0f), 0.0f);
  const float samples[] = {0.25f, -0.5f};
  // The peak is the absolute value 0.5, and the gain of 2 makes it 1.0.
  EXPECT_FLOAT_EQ(dsp::PeakLevel(samples, 2, 2.0f), 1.0f);
}

}  // namespace
}  // namespace Media
