/*
 * Pushes and pulls blocks of one constant value through the bypass buffer and checks results,
 * fill, samples, log lines and the size statistic. Each value marks its block, so a pulled sample
 * shows which push it came from, and destinations often start at 5.0 to show whether a pull wrote
 * to them. The tests make their own buffers, mostly through Make, on the fixture's registry and
 * captured log. Expected fills follow from the 960 primed frames and the 2880 frames of capacity.
 */
#include "rtp/bypass_stretch_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "base_testing/fake_process_log.h"
#include "rtp_testing/media_environment.h"
#include "rtp/media_metric_ids.h"
#include "rtp_testing/collected_metric.h"

namespace Media {
namespace {

using media::AudioBuffer;
using media::AudioFormat;

// 48 kHz stereo, RecvDelay 20 ms, RecvDelayMax 60 ms: 960 frames primed, 2880 frames of capacity.
class BypassTest : public ::testing::Test {
 protected:
  BypassTest() : labels_(Network::MakeDeviceLabels(L"Rx")) {
    labels_.insert(metrics::media_ids::kCompBypassStretchBuffer);
  }
  // The fixture's log has to exist before this runs, since the buffer fetches the process log
  // once, in its constructor. Buffers are locals of the test bodies and so are gone before the
  // registry and the log.
  std::unique_ptr<BypassStretchBuffer> Make(bool logOn = false) {
    BypassStretchBufferParams p;
    p.name = L"Rx";
    p.rate = 48000;
    p.channels = 2;
    p.target = 20;
    p.size = 60;
    p.log = logOn;
    return std::make_unique<BypassStretchBuffer>(registry_, labels_, p);
  }
  static media::AudioBufferHandle Block(AudioFormat format, int64_t frames, float value) {
    auto b = AudioBuffer::CreateWithFrames(format, frames);
    std::vector<float> s(frames * format.GetNumChans(), value);
    b->WriteFloat(s.data(), frames, format.GetNumChans(), false);
    return b;
  }
  static media::AudioBufferHandle Stereo(int64_t frames, float value) {
    return Block(AudioFormat(media::PCM32Float, 48000, 2), frames, value);
  }
  // The samples come back interleaved, so in stereo frame f has its channels at 2f and 2f + 1;
  // index 1919 is the second channel of frame 959.
  static std::vector<float> Samples(const AudioBuffer& b) {
    std::vector<float> s(b.GetFrameCount() * b.GetChannelCount());
    b.ReadFloat(s.data(), b.GetChannelCount(), false);
    return s;
  }
  metrics::ClientMetric::ValueStat SizeStat() {
    return rtp_testing::CollectedValueStat(registry_, "buffer_size", {metrics::media_ids::kParamBufferSize});
  }

  rtp_testing::MediaEnvironment media_;
  testing_support::ScopedFakeLog log_{testing_support::FakeProcessLog::kAllLevels, L"\r\n"};
  // Some tests make several buffers on this one registry, and each adds the same family with the
  // same labels.
  metrics::Registry registry_{metrics::InsertBehavior::Merge};
  metrics::Labels labels_;
};

TEST_F(BypassTest, StartsPrimedWithSilence) {
  auto b = Make(true);
  EXPECT_EQ(b->GetFillFrames(), 960);
  EXPECT_EQ(b->GetCapacityFrames(), 2880u);
  EXPECT_EQ(log_->Count(L"Rx.Bypass: Creating BP stretch buffer "), 1);
  EXPECT_EQ(b->GetRatio(), 1.0);
  // The call answers with the ratio in force, which stays 1.0 whatever is asked for.
  EXPECT_EQ(b->SetRatio(2.0), 1.0);
  EXPECT_EQ(Network::StretchBufferTypeToString(3), L"Channels");
  EXPECT_EQ(Network::StretchBufferTypeToString(7), L"");
}

TEST_F(BypassTest, PullsByFill) {
  {
    auto b = Make();
    // More than the whole capacity is refused, not treated as an underflow: the 5.0 samples and
    // the fill must both survive.
    auto out = Stereo(3000, 5.0f);
    EXPECT_FALSE(b->PullBuffer(*out));
    EXPECT_EQ(log_->Count(L"Rx.Bypass: Trying to pull 3000 samples with max capacity of 2880 samples."), 1);
    EXPECT_EQ(b->GetFillFrames(), 960);
    EXPECT_EQ(Samples(*out)[0], 5.0f);
  }
  {
    auto b = Make();
    // Asking for exactly the stored amount is no underflow, even though the ring ends up empty.
    auto out = Stereo(960, 5.0f);
    EXPECT_TRUE(b->PullBuffer(*out));
    EXPECT_EQ(Samples(*out), std::vector<float>(1920, 0.0f));
    EXPECT_EQ(b->GetFillFrames(), 0);
  }
  {
    auto b = Make(true);
    // This request fits the capacity but not the fill, so the 960 stored frames are dropped and
    // the whole destination is silenced.
    auto out = Stereo(1000, 5.0f);
    EXPECT_FALSE(b->PullBuffer(*out));
    EXPECT_EQ(Samples(*out), std::vector<float>(2000, 0.0f));
    EXPECT_EQ(b->GetFillFrames(), 0);
    // The next push primes the target in front of the block and reports it.
    EXPECT_FALSE(b->PushBuffer(*Stereo(480, 0.5f)));
    EXPECT_EQ(b->GetFillFrames(), 960 + 480);
    auto first = Stereo(960, 5.0f);
    EXPECT_TRUE(b->PullBuffer(*first));
    EXPECT_EQ(Samples(*first)[1919], 0.0f);
    auto second = Stereo(480, 5.0f);
    EXPECT_TRUE(b->PullBuffer(*second));
    EXPECT_EQ(Samples(*second), std::vector<float>(960, 0.5f));
    // PullPlanar says so in the log.
    std::vector<float> planes(960, 5.0f);
    EXPECT_FALSE(b->PullPlanar(planes.data(), 480));
    EXPECT_EQ(planes, std::vector<float>(960, 0.0f));
    // A count of one also shows that the earlier underflow through PullBuffer was not logged.
    EXPECT_EQ(log_->Count(L"Rx.Bypass: Total underflow"), 1);
  }
}

TEST_F(BypassTest, PushesByRoom) {
  auto b = Make(true);
  EXPECT_FALSE(b->PushBuffer(*Stereo(3000, 1.0f)));
  EXPECT_EQ(log_->Count(L"Rx.Bypass: Trying to push 3000 samples with max capacity of 2880 samples."), 1);
  EXPECT_EQ(b->GetFillFrames(), 960);

  EXPECT_TRUE(b->PushBuffer(*Stereo(1920, 1.0f)));  // exactly full
  EXPECT_EQ(b->GetFillFrames(), 2880);
  EXPECT_EQ(log_->Count(L"Total overflow"), 0);
  // The full ring holds 960 silent frames followed by 1920 of 1.0. Cutting it to the newest 960
  // drops 1920, so the silence is gone and only 1.0 samples stand before the new block.
  EXPECT_FALSE(b->PushBuffer(*Stereo(480, 2.0f)));  // cut to the target, then appended
  EXPECT_EQ(b->GetFillFrames(), 960 + 480);
  EXPECT_EQ(log_->Count(L"Rx.Bypass: Total overflow"), 1);
  auto out = Stereo(1440, 0.0f);
  EXPECT_TRUE(b->PullBuffer(*out));
  const auto s = Samples(*out);
  EXPECT_EQ(s[0], 1.0f);  // the newest of the old block was kept
  EXPECT_EQ(s[2879], 2.0f);

  // Without the log flag the overflow is silent.
  auto quiet = Make(false);
  quiet->PushBuffer(*Stereo(1920, 1.0f));
  EXPECT_FALSE(quiet->PushBuffer(*Stereo(10, 1.0f)));
  // Both buffers log under the same name, so the count stays at the one line from the first
  // buffer.
  EXPECT_EQ(log_->Count(L"Rx.Bypass: Total overflow"), 1);
}

TEST_F(BypassTest, ConvertsOtherLayoutsAndChannelCounts) {
  auto b = Make();
  auto out = Stereo(960, 0.0f);
  b->PullBuffer(*out);  // empty the priming

  // 16-bit interleaved stereo.
  auto s16 = AudioBuffer::CreateWithFrames(AudioFormat(media::PCM16Fixed, 48000, 2), 10);
  s16->ConvertFrom(*Stereo(10, 0.5f), 0, 0);
  // The result is false because the ring was empty, yet the ten frames are stored behind 960
  // frames of silence, as the fill below confirms.
  EXPECT_FALSE(b->PushBuffer(*s16));  // primes first
  // Mono float: not the stream's channel count, so it is converted rather than read as stereo.
  auto mono = Block(AudioFormat(media::PCM32Float, 48000, 1), 10, 0.25f);
  EXPECT_TRUE(b->PushBuffer(*mono));
  EXPECT_EQ(b->GetFillFrames(), 960 + 20);
  // Planar float.
  std::vector<float> planes(20);
  // Two planes of ten samples follow each other, so the second channel starts at index 10.
  for (int i = 0; i < 10; ++i) planes[i] = 0.1f, planes[10 + i] = 0.2f;
  EXPECT_TRUE(b->PushPlanar(planes.data(), 10));
  // In place through a writer.
  EXPECT_TRUE(b->PushWriter(
      [](float* dst, const media::SampleCounter& frames, const media::SampleCounter& offset,
         dsp::AudioChannelPlacement placement, std::optional<size_t> channel) {
        EXPECT_EQ(placement, dsp::AudioChannelPlacement::Interleaved);
        EXPECT_FALSE(channel.has_value());
        // The frame count is per channel and the destination is interleaved stereo, hence two
        // samples for each frame.
        for (int64_t i = 0; i < frames * 2; ++i) dst[i] = 0.75f;
      },
      10));

  // The pull takes all that was pushed: 960 silent frames and four blocks of ten. The first
  // channel fills indexes 0 to 999 and the second starts at 1000.
  std::vector<float> pulled(2 * 1000);
  EXPECT_TRUE(b->PullPlanar(pulled.data(), 1000));
  // Channel 0 plane, after the 960 silent frames: the 16-bit block, the mono block, the planes.
  EXPECT_NEAR(pulled[960], 0.5f, 1e-4);
  EXPECT_EQ(pulled[970], 0.25f);
  EXPECT_EQ(pulled[1000 + 970], 0.0f);  // the conversion fills only the channels the source has
  EXPECT_EQ(pulled[980], 0.1f);
  EXPECT_EQ(pulled[1000 + 980], 0.2f);
  EXPECT_EQ(pulled[999], 0.75f);

  // A 16-bit destination is converted into.
  b->PushBuffer(*Stereo(100, 0.5f));
  auto out16 = AudioBuffer::CreateWithFrames(AudioFormat(media::PCM16Fixed, 48000, 2), 960 + 100);
  EXPECT_TRUE(b->PullBuffer(*out16));  // the primed silence, then the block
  // Index 2119 is the last sample of the 1060 stereo frames; the tolerance allows for rounding to
  // 16 bits.
  EXPECT_NEAR(Samples(*out16)[2 * 1060 - 1], 0.5f, 1e-4);
}

TEST_F(BypassTest, InvalidBuffersChangeNothing) {
  auto b = Make();
  auto invalid = Stereo(10, 1.0f);
  invalid->SetFormat(std::make_shared<AudioFormat>());  // clears the time base: no longer valid
  ASSERT_FALSE(invalid->IsValid());
  EXPECT_FALSE(b->PushBuffer(*invalid));
  EXPECT_FALSE(b->PullBuffer(*invalid));
  EXPECT_EQ(b->GetFillFrames(), 960);
}

TEST_F(BypassTest, PullsSampleTheFill) {
  auto b = Make();
  std::vector<float> planes(2 * 480);
  b->PushBuffer(*Stereo(960, 0.0f));
  EXPECT_TRUE(b->PullPlanar(planes.data(), 480));
  EXPECT_TRUE(b->PullPlanar(planes.data(), 480));
  const auto stat = SizeStat();
  EXPECT_EQ(stat.steps, 2u);
  // Priming and push make 1920 frames, and each pull records what is left after it: 1440, then
  // 960. The pulls add up to 20 ms, far from the second after which the statistic restarts.
  EXPECT_EQ(stat.max, 1440);
  EXPECT_EQ(stat.min, 960);
}

// Below 1000 Hz there is less than one whole frame per millisecond, so the pull has to take the
// exact-rate branch or it would divide by zero. Here 16 frames are primed and 40 pushed, enough
// for a pull of 40.
TEST_F(BypassTest, RateUnder1000Hz) {
  BypassStretchBufferParams p;
  p.name = L"Slow";
  p.rate = 800;
  p.channels = 1;
  p.target = 20;
  p.size = 100;
  BypassStretchBuffer b(registry_, labels_, p);
  b.PushBuffer(*Block(AudioFormat(media::PCM32Float, 800, 1), 40, 0.0f));
  std::vector<float> out(40);
  EXPECT_TRUE(b.PullPlanar(out.data(), 40));
}

}  // namespace
}  // namespace Media
