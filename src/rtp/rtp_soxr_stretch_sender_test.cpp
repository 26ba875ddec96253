/*
 * Exercises the stretch sender with a recording resampler in place of the real one and a UDP peer
 * that receives the packets. The fixture shares a record with the fake, so tests can see which
 * samples and ratios reached the resampler as well as what went out on the network. Covered are
 * ratio changes, interleaving, the choice of inner sender, a refused format and a stream without a
 * packet length. The Opus test uses the real resampler instead.
 */
#include "rtp/rtp_soxr_stretch_sender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "media/opus_parameters.h"
#include "net_testing/udp_peer.h"
#include "rtp_audio_sender_compressed.h"
#include "rtp_audio_sender_pcm.h"
#include "rtp_testing/rtp_sender_test_support.h"

namespace Network {
namespace {

using net_testing::RawUdpPeer;

// Copies input to output frame for frame and records the ratio changes and what it was given.
class RecordingResampler : public dsp::IAudioResamplerDirect {
 public:
  // The sender owns the resampler, so the record is held by a shared pointer that the fixture
  // keeps too.
  struct Shared {
    std::vector<std::pair<double, size_t>> ratios;
    std::vector<float> input;
    unsigned channels = 0;
    int clears = 0;
  };
  explicit RecordingResampler(std::shared_ptr<Shared> shared) : s_(std::move(shared)) {}
  bool Init(double, double, unsigned channels, bool, unsigned) override {
    s_->channels = channels;
    return true;
  }
  bool Process(const float* in, size_t inFrames, size_t* consumed, float* out, size_t outFrames,
               size_t* produced) override {
    // The sender offers twice as much output room as input, so the whole block is taken in one
    // call and returning true ends its loop.
    const size_t n = std::min(inFrames, outFrames);
    // The channel count comes from Init; it turns frames into interleaved samples, 960 for 480
    // stereo frames.
    s_->input.insert(s_->input.end(), in, in + n * s_->channels);
    std::copy(in, in + n * s_->channels, out);
    *consumed = *produced = n;
    return true;
  }
  void SetRatio(double ratio, size_t slew) override { s_->ratios.emplace_back(ratio, slew); }
  void Clear() override { ++s_->clears; }

 private:
  std::shared_ptr<Shared> s_;
};

class SoxrStretchSenderTest : public ::rtp_testing::SenderTestBase {
 protected:
  RtpAudioSenderParams Params(const media::AudioFormat& format) {
    RtpAudioSenderParams p;
    p.Name = L"Dev";
    p.RtpFormat = format;
    p.RtpAudioDataLength = 10;
    p.IpAddress1 = peer_.Addr();
    return p;
  }
  std::unique_ptr<RtpSoxrStretchSender> Make() {
    return std::make_unique<RtpSoxrStretchSender>(registry_, metrics::Labels{}, L"T", net_,
                                                  std::make_unique<RecordingResampler>(shared_));
  }
  // Builds a planar block in which every channel has its own constant, 0.1 for the first and 0.2
  // for the second. Swapped or uninterleaved channels therefore show up in the recorded samples.
  static media::AudioBufferHandle Planar(uint32_t channels, int64_t frames) {
    media::AudioFormat f(media::PCM32FloatP, 48000, channels);
    auto b = media::AudioBuffer::CreateWithFrames(f, frames);
    std::vector<float> planes;
    for (uint32_t c = 0; c < channels; ++c)
      for (int64_t i = 0; i < frames; ++i) planes.push_back(static_cast<float>(c + 1) / 10);
    b->WriteFloat(planes.data(), frames, channels, true);
    return b;
  }

  RawUdpPeer peer_;
  std::shared_ptr<RecordingResampler::Shared> shared_ = std::make_shared<RecordingResampler::Shared>();
};

TEST_F(SoxrStretchSenderTest, SetsTheResamplerRatioOnlyWhenTheTargetChanges) {
  auto sender = Make();
  ASSERT_TRUE(sender->Init(Params(media::AudioFormat(media::PCM16Fixed, 48000, 2))).IsOk());
  EXPECT_EQ(sender->GetName(), L"T.Sender");
  EXPECT_NE(dynamic_cast<RtpAudioSenderPcm*>(sender->GetInnerSender()), nullptr);
  // This equals the ratio the resampler starts with, so the push must not record a change.
  sender->SetRatio(1.0);
  sender->Push(*Planar(2, 480));
  EXPECT_TRUE(shared_->ratios.empty());
  sender->SetRatio(1.001);
  sender->Push(*Planar(2, 480));
  sender->Push(*Planar(2, 480));
  // Two blocks were pushed at 1.001, but only the first found a ratio different from the one in
  // use.
  ASSERT_EQ(shared_->ratios.size(), 1u);
  EXPECT_EQ(shared_->ratios[0], std::make_pair(1.001, size_t{32}));
  EXPECT_EQ(sender->GetCurrentRatio(), 1.001);
  // Stereo planar float went through the work buffer: interleaved at the resampler.
  ASSERT_EQ(shared_->input.size(), 3u * 480 * 2);
  EXPECT_FLOAT_EQ(shared_->input[0], 0.1f);
  EXPECT_FLOAT_EQ(shared_->input[1], 0.2f);
  // 1440 16-bit stereo frames: four full packets of 355 frames.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(peer_.Receive(5000)) << i;

  // A null channel must add nothing. The checks below prove it, as the next samples start at index
  // 2880, right after the three stereo blocks of 960 samples.
  sender->PushChannel(nullptr, 480, 0);
  std::vector<float> left(480, 0.3f), right(480, -0.3f);
  sender->PushChannels({left.data(), right.data()}, 480);
  EXPECT_FLOAT_EQ(shared_->input[3 * 960], 0.3f);
  EXPECT_FLOAT_EQ(shared_->input[3 * 960 + 1], -0.3f);
  sender->Deinit();
  EXPECT_EQ(sender->GetInnerSender(), nullptr);
  // Init does not clear the resampler, so the single clear is the one from Deinit.
  EXPECT_EQ(shared_->clears, 1);
}

TEST_F(SoxrStretchSenderTest, OpusGoesToACompressedInnerSender) {
  auto params = std::make_shared<media::OpusAudioCodecParameters>();
  params->FrameSize = media::OpusFrame10;
  params->Application = media::OpusAppAudio;
  params->Bitrate = 64000;
  // No resampler is passed, so the constructor makes the real one and shared_ records nothing in
  // this test.
  auto sender = std::make_unique<RtpSoxrStretchSender>(registry_, metrics::Labels{}, L"T", net_);
  ASSERT_TRUE(sender->Init(Params(media::AudioFormat(media::OPUS, 48000, 1, params))).IsOk());
  EXPECT_NE(dynamic_cast<RtpAudioSenderCompressed*>(sender->GetInnerSender()), nullptr);
  sender->SetRatio(1.0 / 0.99981399375);
  // Mono planar float is read directly; the real resampler feeds the encoder.
  for (int i = 0; i < 5; ++i) sender->Push(*Planar(1, 480));
  // Five blocks of 480 frames are 50 ms of sound against Opus frames of 10 ms, which leaves slack
  // for the delay of the resampler. Only one packet is awaited.
  EXPECT_TRUE(peer_.Receive(5000));
  std::wostringstream out;
  EXPECT_FALSE(sender->WriteStats(out));
  EXPECT_NE(out.str().find(L"IoRateRatio"), std::wstring::npos);
}

TEST_F(SoxrStretchSenderTest, InitErrors) {
  auto sender = Make();
  ErrInfo r = sender->Init(Params(media::AudioFormat()));
  EXPECT_EQ(r.GetText(), L"Invalid audio format");
  r.SetChecked();
  // Pushes before a successful Init do nothing.
  sender->Push(*Planar(2, 480));
  EXPECT_TRUE(shared_->input.empty());
}

// Without a packet length the sender runs: each (converted) push goes out as one packet.
TEST_F(SoxrStretchSenderTest, RunsWithoutAPacketLength) {
  auto sender = Make();
  auto noLength = Params(media::AudioFormat(media::PCM16Fixed, 48000, 2));
  // With the length unset, Init sizes its work buffer from a fallback, and the 300-frame push
  // after the 240-frame one must still arrive whole.
  noLength.RtpAudioDataLength.reset();
  ASSERT_TRUE(sender->Init(noLength).IsOk());
  for (int64_t frames : {240, 300, 120}) sender->Push(*Planar(2, frames));
  // All 660 frames must reach the resampler, which makes 1320 samples; the last belongs to the
  // second channel, hence 0.2 below.
  ASSERT_EQ(shared_->input.size(), (240u + 300u + 120u) * 2);
  EXPECT_FLOAT_EQ(shared_->input.back(), 0.2f);
  for (size_t frames : {240u, 300u, 120u}) {
    auto packet = peer_.Receive(5000);
    ASSERT_TRUE(packet) << frames;
    // The RTP header takes 12 bytes and a 16-bit stereo frame 4, so 240 frames make a packet of
    // 972 bytes.
    EXPECT_EQ(packet->size(), 12 + frames * 4);
  }
}

}  // namespace
}  // namespace Network
