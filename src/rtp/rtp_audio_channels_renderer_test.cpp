/*
 * Runs the renderer against a fake clock and a recording sink to pin down its tick rate, block
 * format, refusals and statistics. The streaming tests push constant levels and step the clock by
 * one packet at a time; blocks come in on another thread, so they wait for the count to grow
 * before going on. Levels are checked on the newest block alone, after the stretch buffer has had
 * time to fill.
 */
#include "rtp/rtp_audio_channels_renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <vector>

#include "base/mutex.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/wait_until.h"
#include "core/metrics_registry.h"
#include "rtp/rtp_channels_stretch_buffer.h"
#include "rtp_testing/media_environment.h"

namespace Network {
namespace {

using namespace std::chrono_literals;

// Keeps what reaches it; its statistics text is set by the test.
class RecordingSender : public IRtpAudioChannelsSink {
 public:
  struct Block {
    int64_t frames;
    media::AudioCodecType type;
    uint32_t channels;
    // Samples of channels 0 and 1 from the block's last frame, whatever the name says; zero for a
    // missing channel.
    float first[2];
  };
  void PushRendered(const media::AudioBuffer& buffer) override {
    Block b{buffer.GetFrameCount().Get(), buffer.GetCodecType(), buffer.GetChannelCount(), {0, 0}};
    std::vector<float> planes(static_cast<size_t>(b.frames) * b.channels);
    buffer.ReadFloat(planes.data(), b.channels, true);
    // The planes lie back to back, so channel c ends at c * frames + frames - 1: with 480 frames,
    // 479 and 959.
    for (uint32_t c = 0; c < b.channels && c < 2; ++c) b.first[c] = planes[c * b.frames + b.frames - 1];
    // The conversion is done before the lock is taken, so a test polling Count waits for no more
    // than the push_back.
    os::MutexLock lock(mutex_);
    blocks_.push_back(b);
  }
  bool WriteStats(std::wostream& out) override {
    out << stats;
    // False even with text written, to show that the renderer goes by the text.
    return false;
  }
  std::vector<Block> Blocks() {
    os::MutexLock lock(mutex_);
    return blocks_;
  }
  size_t Count() {
    os::MutexLock lock(mutex_);
    return blocks_.size();
  }

  std::wstring stats;

 private:
  os::Mutex mutex_;
  std::vector<Block> blocks_;
};

class ChannelsRendererTest : public ::testing::Test {
 protected:
  ChannelsRendererTest() {
    log_ = std::make_shared<testing_support::FakeProcessLog>(2);
    // Installed process-wide, and taken out again by the destructor so that no later test writes
    // to it.
    cmn::SetProcessLog(log_);
  }
  ~ChannelsRendererTest() override { cmn::SetProcessLog(nullptr); }

  RtpAudioSenderParams Params(uint32_t rate = 48000) {
    RtpAudioSenderParams p;
    p.Name = L"Dev";
    p.RtpFormat = media::AudioFormat(media::PCM16Fixed, rate, 2);
    // 10 ms packets: 480 frames at 48000 Hz.
    p.RtpAudioDataLength = 10;
    p.StretchBufferType = static_cast<uint32_t>(StretchBufferType::Channels);
    p.RecvDelay = 20;
    p.RecvDelayMax = 60;
    return p;
  }
  std::unique_ptr<RtpAudioChannelsRenderer> Make() {
    return std::make_unique<RtpAudioChannelsRenderer>(registry_, metrics::Labels{}, L"T.Sender", &sender_, log_,
                                                      clock_);
  }

  ::rtp_testing::MediaEnvironment media_;
  std::shared_ptr<testing_support::FakeProcessLog> log_;
  metrics::Registry registry_;
  testing_support::FakeClock clock_;
  RecordingSender sender_;
};

TEST_F(ChannelsRendererTest, TicksOncePerPacketWithPlanarBlocksOfAllChannels) {
  auto renderer = Make();
  ASSERT_TRUE(renderer->Init(Params()).IsOk()) << log_->Dump();
  // The Channels type must yield the per-channel buffer; with one lacking that access PushChannel
  // would drop its samples.
  EXPECT_NE(dynamic_cast<Media::RtpChannelsStretchBuffer*>(renderer->GetStretchBuffer().get()), nullptr);
  std::vector<float> left(480, 0.25f), right(480, -0.5f);
  // The first tick comes at once; then one a 10 ms step of the clock, a second making 100.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return sender_.Count() == 1; }));
  // Each round waits for its own block before the next step, so no two ticks can fall together and
  // the count stays exact.
  for (size_t i = 1; i < 100; ++i) {
    renderer->PushChannel(left.data(), 480, 0);
    renderer->PushChannel(right.data(), 480, 1);
    clock_.Advance(10ms);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return sender_.Count() == i + 1; })) << i;
  }
  const auto blocks = sender_.Blocks();
  ASSERT_EQ(blocks.size(), 100u);
  for (const auto& b : blocks) {
    EXPECT_EQ(b.frames, 480);
    EXPECT_EQ(b.type, media::PCM32FloatP);
    EXPECT_EQ(b.channels, 2u);
  }
  // Once the buffers have filled, each channel keeps its own level.
  EXPECT_NEAR(blocks.back().first[0], 0.25f, 0.01f);
  EXPECT_NEAR(blocks.back().first[1], -0.5f, 0.01f);

  // Detached: a tick reaches no sender, and the clock ticks no more.
  renderer->Deinit();
  // Called directly, Sync finds no sink and returns; the clock step after it covers the stopped
  // timer.
  renderer->Sync(nullptr, 0, 48000);
  clock_.Advance(100ms);
  EXPECT_EQ(sender_.Count(), 100u);
}

TEST_F(ChannelsRendererTest, EmptyPushesAndStatistics) {
  auto renderer = Make();
  ASSERT_TRUE(renderer->Init(Params()).IsOk());
  auto* channels = dynamic_cast<Media::IAsyncStretchBuffer*>(renderer->GetStretchBuffer().get());
  ASSERT_NE(channels, nullptr);
  const auto before = channels->GetFillRange();
  std::vector<float> samples(480, 0.1f);
  // Zero frames must be turned away before the buffer, leaving the least and greatest fill as they
  // were.
  renderer->PushChannel(samples.data(), 0, 0);
  EXPECT_EQ(channels->GetFillRange(), before);

  std::wostringstream out;
  EXPECT_FALSE(renderer->WriteStats(out));
  EXPECT_TRUE(out.str().empty());
  sender_.stats = L"sent";
  EXPECT_TRUE(renderer->WriteStats(out));
  EXPECT_EQ(out.str(), L"sent");
}

TEST_F(ChannelsRendererTest, InitErrors) {
  auto renderer = Make();
  // 800 / 1000 is 0 in integers, which the tick period could not divide by; Init refuses and does
  // not start the timer.
  ErrInfo r = renderer->Init(Params(800));
  EXPECT_EQ(r.GetText(), L"RtpAudioChannelsRenderer: sample rate below 1000 Hz");
  r.SetChecked();
  EXPECT_EQ(sender_.Count(), 0u);
}

// Without a packet length the renderer ticks every 10 ms with 10 ms blocks; whole blocks of all
// channels (a capture device's) fill the channels as PushChannel does.
TEST_F(ChannelsRendererTest, WithoutAPacketLengthTicksEveryTenMilliseconds) {
  auto noLength = Params(16000);
  // The missing length makes 10 ms the packet: 16000 / 100 = 160 frames.
  noLength.RtpAudioDataLength.reset();
  auto renderer = Make();
  ASSERT_TRUE(renderer->Init(noLength).IsOk()) << log_->Dump();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return sender_.Count() == 1; }));
  auto block = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM16Fixed, 16000, 2), 160);
  std::vector<int16_t> samples(320);
  // Left 16384 / 32768 = 0.5, right -8192 / 32768 = -0.25; unequal levels would expose swapped
  // channels.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? -8192 : 16384;
  block->Write(samples.data(), 16, false, 160, 2, false);
  for (size_t i = 1; i < 50; ++i) {
    renderer->PushBuffer(*block);
    clock_.Advance(10ms);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return sender_.Count() == i + 1; })) << i;
  }
  const auto blocks = sender_.Blocks();
  for (const auto& b : blocks) EXPECT_EQ(b.frames, 160);
  EXPECT_NEAR(blocks.back().first[0], 0.5f, 0.01f);
  EXPECT_NEAR(blocks.back().first[1], -0.25f, 0.01f);
  renderer->Deinit();
}

}  // namespace
}  // namespace Network
