/*
 * Checks how the container spreads audio over its mono buffers and gathers it again. With the
 * resampler in pass-through, frames can be counted, so fill levels and sample values show what a
 * channel received. Cases that look at pushed audio first pull once, so that both sides are active
 * before the push.
 */
#include "rtp/rtp_channels_stretch_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "base_testing/fake_process_log.h"
#include "rtp/soxr_stretch_buffer_on_pull.h"
#include "rtp_testing/media_environment.h"

namespace Media {
namespace {

SyncStretchBufferParams Params(uint32_t channels) {
  SyncStretchBufferParams p;
  p.RtpFormat = media::AudioFormat(media::PCM32Float, 48000, channels);
  p.RecvDelay = 20;
  p.RecvDelayMax = 60;
  p.RtpIoSyncParams.ResamplerType = -1;  // pass-through: frames can be counted
  p.StretchBufferType = 3;
  // Logging is fully on, so silence from channel 1 can only come from the container.
  p.LogOn = p.StateLogOn = p.TraceLogOn = true;
  return p;
}

class ChannelsBufferTest : public ::testing::Test {
 protected:
  std::unique_ptr<RtpChannelsStretchBuffer> Make(uint32_t channels) {
    return std::make_unique<RtpChannelsStretchBuffer>(registry_, metrics::Labels{}, Params(channels), L"Rx");
  }
  rtp_testing::MediaEnvironment media_;
  testing_support::ScopedFakeLog log_{testing_support::FakeProcessLog::kAllLevels, L"\r\n"};
  metrics::Registry registry_{metrics::InsertBehavior::Merge};
};

TEST_F(ChannelsBufferTest, OneMonoBufferPerChannel) {
  auto b = Make(2);
  const auto& channels = b->GetChannelBuffers();
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0]->GetPrefix(), L"Rx #0.Soxr");
  EXPECT_EQ(channels[1]->GetPrefix(), L"Rx #1.Soxr");
  EXPECT_NE(dynamic_cast<SoxrStretchBufferOnPull*>(channels[1].get()), nullptr);
  EXPECT_EQ(channels[1]->GetParams().RtpFormat.GetNumChans(), 1u);
  EXPECT_EQ(log_->Count(L"Creating channels stretch buffer: Rx"), 1);
  EXPECT_EQ(log_->Count(L"Multichannel Duplicate-Delete StretchBuffer created (Rx)"), 1);
  // Only channel 0 writes state lines.
  EXPECT_EQ(log_->Count(L"Rx #0.Soxr: Soxr StretchBuffer init OK."), 1);
  EXPECT_EQ(log_->Count(L"Rx #1.Soxr"), 0);
  EXPECT_EQ(b->GetRatio(), 1.0);
  EXPECT_EQ(b->SetRatio(2.0), 1.0);
}

// Two channels have the indexes 0 and 1, so 2 is the first one refused. The surviving 7.0 shows
// that a refused pull leaves the target alone.
TEST_F(ChannelsBufferTest, ChannelIndexOutsideIsRefused) {
  auto b = Make(2);
  std::vector<float> dst(480, 7.0f);
  EXPECT_FALSE(b->PullChannel(2, dst.data(), 480));
  EXPECT_FALSE(b->PushChannel(2, dst.data(), 480));
  EXPECT_EQ(dst[0], 7.0f);
}

TEST_F(ChannelsBufferTest, FillRangeOverTheChannels) {
  auto b = Make(3);
  std::vector<float> out(3 * 480), block(100, 0.5f);
  b->PullPlanar(out.data(), 10);  // both sides active from now on
  const int fills[] = {100, 40, 70};
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(b->PushChannel(c, block.data(), fills[c]));
  for (int c = 0; c < 3; ++c) b->PullChannel(c, out.data(), 0 + 1);  // moves the pushed frames into the rings
  // Each pull of one frame from a filling channel plays silence, so the fills are what was pushed.
  EXPECT_EQ(b->GetFillRange(), (std::pair<uint64_t, uint64_t>{40, 100}));
  // GetFillFrames reports channel 0, which is the fullest one here.
  EXPECT_EQ(b->GetFillFrames(), 100);
}

TEST_F(ChannelsBufferTest, PlanarFloatGoesStraightToTheChannels) {
  auto b = Make(2);
  std::vector<float> out(2 * 480);
  b->PullPlanar(out.data(), 480);
  // Planar float stereo: channel 1's samples start at float n.
  auto planar = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32FloatP, 48000, 2), 480);
  std::vector<float> planes(960);
  // The two levels differ, so a plane read from the wrong offset shows up as a wrong value.
  for (int i = 0; i < 480; ++i) planes[i] = 0.25f, planes[480 + i] = 0.75f;
  planar->WriteFloat(planes.data(), 480, 2, true);
  // Four pushes give each channel 1920 frames, or 40 ms, twice the RecvDelay of 20 ms.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(b->PushBuffer(*planar));
  EXPECT_TRUE(b->PullPlanar(out.data(), 480));  // fills: both channels at the target after this
  auto interleaved = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM16Fixed, 48000, 2), 480);
  EXPECT_TRUE(b->PullBuffer(*interleaved));  // converted out of the planar scratch
  std::vector<float> samples(960);
  // Interleaved reading puts the channels side by side: sample 0 is from channel 0, sample 1 from
  // channel 1. The tolerance leaves room for the 16-bit step of 1/32768, about 0.00003.
  interleaved->ReadFloat(samples.data(), 2, false);
  EXPECT_NEAR(samples[0], 0.25f, 1e-4);
  EXPECT_NEAR(samples[1], 0.75f, 1e-4);

  // A mono 16-bit buffer into a mono container is converted first.
  auto mono = Make(1);
  std::vector<float> one(480);
  mono->PullPlanar(one.data(), 480);
  auto s16 = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM16Fixed, 48000, 1), 480);
  EXPECT_TRUE(mono->PushBuffer(*s16));
  mono->PullPlanar(one.data(), 480);
  // The pull took none of the 480 pushed frames, which are only half of the 20 ms delay.
  EXPECT_EQ(mono->GetFillFrames(), 480);
}

// The caller's writer must run exactly once for channel 0 and then once for channel 1, each time
// told which plane it fills, so it can write its samples without gaps.
TEST_F(ChannelsBufferTest, WritersGetOnePlanePerChannel) {
  auto b = Make(2);
  std::vector<float> out(2 * 480);
  b->PullPlanar(out.data(), 480);
  std::vector<std::optional<size_t>> asked;
  EXPECT_TRUE(b->PushWriter(
      [&](float* dst, const media::SampleCounter& frames, const media::SampleCounter&, dsp::AudioChannelPlacement placement,
          std::optional<size_t> channel) {
        EXPECT_EQ(placement, dsp::AudioChannelPlacement::Plane);
        asked.push_back(channel);
        for (int64_t i = 0; i < frames; ++i) dst[i] = 0.5f;
      },
      480));
  EXPECT_EQ(asked, (std::vector<std::optional<size_t>>{0, 1}));
}

// With no channels the loops have nothing to do: the range keeps its start values and a push
// succeeds because nothing failed. WriteStats reports false, as there is no channel to ask.
TEST_F(ChannelsBufferTest, NoChannels) {
  auto b = Make(0);
  EXPECT_EQ(b->GetFillFrames(), 0);
  EXPECT_EQ(b->GetFillRange(), (std::pair<uint64_t, uint64_t>{UINT64_MAX, 0}));
  std::wostringstream text;
  EXPECT_FALSE(b->WriteStats(text));
  EXPECT_TRUE(b->PushWriter([](float*, const media::SampleCounter&, const media::SampleCounter&,
                               dsp::AudioChannelPlacement, std::optional<size_t>) {},
                            10));
}

}  // namespace
}  // namespace Media
