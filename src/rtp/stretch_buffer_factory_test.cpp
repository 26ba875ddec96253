/*
 * Checks which class the factory builds for each type number, that its metrics carry the right
 * labels, and what a caller holds when Soxr initialisation fails. The fixture supplies the media
 * environment, a captured log and a registry, which the buffers of one test share. Types are
 * recognised by dynamic_cast, because the factory returns an interface pointer.
 */
#include "rtp/stretch_buffer_factory.h"

#include <gtest/gtest.h>

#include <vector>

#include "base_testing/fake_process_log.h"
#include "rtp/bypass_stretch_buffer.h"
#include "rtp/media_metric_ids.h"
#include "rtp/rtp_channels_stretch_buffer.h"
#include "rtp/soxr_stretch_buffer_on_pull.h"
#include "rtp/soxr_stretch_buffer_on_push.h"
#include "rtp_testing/collected_metric.h"
#include "rtp_testing/media_environment.h"

namespace Media {
namespace {

namespace ids = metrics::media_ids;

class FactoryTest : public ::testing::Test {
 protected:
  // Starts from settings that Soxr accepts, so a test changes just the value it is about.
  SyncStretchBufferParams Params(uint32_t type, bool onPull = true) {
    SyncStretchBufferParams p;
    p.RtpFormat = media::AudioFormat(media::PCM32Float, 48000, 2);
    p.RecvDelay = 20;
    p.RecvDelayMax = 60;
    p.StretchBufferType = type;
    p.ResampleOnPull = onPull;
    p.BufferName = L"Rx";
    return p;
  }
  // Whether the registry holds a metric labelled with the device and the component.
  bool Labelled(const std::string& family, const ids::LabelPair& component) {
    // The device_id "Rx" is the BufferName set in Params, so this also checks that the name
    // reaches the labels.
    return rtp_testing::CollectedMetric(registry_, family, {{"device_id", "Rx"}, component}).has_value();
  }
  rtp_testing::MediaEnvironment media_;
  testing_support::ScopedFakeLog log_{testing_support::FakeProcessLog::kAllLevels, L"\r\n"};
  metrics::Registry registry_{metrics::InsertBehavior::Merge};
};

TEST_F(FactoryTest, KindsByType) {
  auto onPull = CreateAndInitSyncStretchBuffer(registry_, Params(1, true));
  auto* pull = dynamic_cast<SoxrStretchBufferOnPull*>(onPull.get());
  ASSERT_NE(pull, nullptr);
  EXPECT_TRUE(pull->IsInitialized());
  // The returned temporary lives until the end of the full expression, so the cast pointer is
  // still valid while it is compared.
  EXPECT_NE(dynamic_cast<SoxrStretchBufferOnPush*>(CreateAndInitSyncStretchBuffer(registry_, Params(1, false)).get()),
            nullptr);
  EXPECT_TRUE(Labelled("period_rtp_errors", ids::kCompSoxrStretchBuffer));

  EXPECT_NE(dynamic_cast<BypassStretchBuffer*>(CreateAndInitSyncStretchBuffer(registry_, Params(2)).get()), nullptr);
  // The factory's pointer was dropped in the statement above, so the metric has to stay in the
  // registry after its buffer has gone.
  EXPECT_TRUE(Labelled("buffer_size", ids::kCompBypassStretchBuffer));

  // Kept in a variable because two casts look at the same object: the channels buffer must also
  // offer the asynchronous interface.
  auto channels = CreateAndInitSyncStretchBuffer(registry_, Params(3));
  ASSERT_NE(dynamic_cast<RtpChannelsStretchBuffer*>(channels.get()), nullptr);
  EXPECT_NE(dynamic_cast<IAsyncStretchBuffer*>(channels.get()), nullptr);

  // 0 and 4 lie on either side of the served types 1 to 3.
  EXPECT_EQ(CreateAndInitSyncStretchBuffer(registry_, Params(0)), nullptr);
  EXPECT_EQ(CreateAndInitSyncStretchBuffer(registry_, Params(4)), nullptr);
  EXPECT_EQ(CreateAndInitChannelsStretchBuffer(registry_, Params(1)), nullptr);
}

TEST_F(FactoryTest, FailedSoxrInitStillGivesARefusingBuffer) {
  SyncStretchBufferParams p = Params(1);
  // One past the largest accepted size, the smallest value that makes Init fail.
  p.RecvDelayMax = SoxrStretchBuffer::kMaxBufferMs + 1;
  auto b = CreateAndInitSyncStretchBuffer(registry_, p);
  ASSERT_NE(b, nullptr);
  // The dropped error reached the log by itself.
  EXPECT_EQ(log_->Count(L"Wrong setup parameters for Soxr buffer"), 1);
  // 960 samples are 480 stereo frames; the value 3.0 lets the last check see any write.
  std::vector<float> samples(960, 3.0f);
  EXPECT_FALSE(b->PushPlanar(samples.data(), 480));
  EXPECT_FALSE(b->PullPlanar(samples.data(), 480));
  auto buffer = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 480);
  EXPECT_FALSE(b->PushBuffer(*buffer));
  EXPECT_FALSE(b->PullBuffer(*buffer));
  // A refused pull leaves the caller's samples as they were and writes no silence, so the return
  // value has to be checked.
  EXPECT_EQ(samples[0], 3.0f);
}

}  // namespace
}  // namespace Media
