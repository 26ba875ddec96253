/*
 * Drives the compressed PCM encoder with synthetic square waves and checks the bytes it emits,
 * then feeds frames, intact or malformed, to the decoder. The fixture sets up one encoder and one
 * decoder from the same format, and the encoder's callback collects a copy of each frame with its
 * sample count. Init has to run before Encode because it installs that callback. The expected
 * bytes pin down the layout: a tag byte and a channel count, followed by samples, by a channel
 * mask and samples, or by a silence length.
 */
#include "media/audio_codec_sync_compressed_pcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "media/compressed_pcm_parameters.h"
#include "media/library_init.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

// At 48 kHz a 1 ms frame holds 48 samples per channel; the packet sizes expected below follow from
// that.
AudioFormat CpcmFormat(uint32_t channels, uint32_t maxEncoded = 1432, AudioCodecType wire = PCM16Fixed) {
  auto params = std::make_shared<CompressedPcmAudioCodecParameters>();
  params->PcmCodecType = wire;
  params->FrameLengthMs = 1;
  params->MaxEncodedLength = maxEncoded;
  return AudioFormat(CompressedPCM, 48000, channels, params);
}

class CompressedPcmTest : public ::testing::Test {
 protected:
  // Declared ahead of the codecs, so it is constructed before them and destroyed after them.
  impl::LibraryInitTerm library_;
  AudioEncoderSyncCompressedPcm encoder_;
  AudioDecoderSyncCompressedPcm decoder_;
  std::vector<Bytes> frames_;
  std::vector<int64_t> counts_;

  void Init(const AudioFormat& format) {
    ASSERT_TRUE(encoder_.Init(format));
    ASSERT_TRUE(decoder_.Init(format));
    encoder_.OnEncoded = [this](const uint8_t* data, uint64_t bytes, const SampleCounter& frames) {
      // The bytes are copied because Encode passes a temporary output buffer that need not outlive
      // the call.
      frames_.emplace_back(data, data + bytes);
      counts_.push_back(frames);
    };
  }
  // loud(channel, frame) decides whether a sample carries a full-scale-ish square wave or silence.
  static AudioBufferHandle Signal(uint32_t channels, int64_t frames,
                                  std::function<bool(uint32_t, int64_t)> loud) {
    auto b = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 48000, channels), frames);
    auto* s = reinterpret_cast<float*>(b->GetData());
    // Samples are interleaved. Channel 0 alternates between -8192 on even frames and 16384 on odd
    // ones, and channel c adds c * 64 so channels can be told apart. Dividing by 32768 is exact in
    // float, which lets the tests expect precise 16-bit values.
    for (int64_t i = 0; i < frames; ++i)
      for (uint32_t c = 0; c < channels; ++c)
        s[i * channels + c] =
            loud(c, i) ? static_cast<float>((i % 2 ? 16384 : -8192) + int(c) * 64) / 32768 : 0.0f;
    return b;
  }
  SampleCounter Encode(const AudioBuffer& pcm) {
    return encoder_.Encode(std::make_shared<AlignedMemoryBuffer>(), pcm, 0);
  }
  static std::shared_ptr<AlignedMemoryBuffer> Memory(const Bytes& bytes) {
    auto m = std::make_shared<AlignedMemoryBuffer>();
    m->PutDataToBuffer(0, bytes.data(), bytes.size());
    return m;
  }
};

// The same 48 frames take 2 + 48 * 2 * 2 = 194 bytes with both channels, 2 + 1 + 96 = 99 with one
// channel and its mask byte, and 4 bytes as silence.
TEST_F(CompressedPcmTest, FrameLayoutsForStereo) {
  Init(CpcmFormat(2));
  EXPECT_EQ(encoder_.GetFrameSize(), SampleCounter(48));
  EXPECT_EQ(encoder_.GetMaxFrameBytes(), 194u);
  EXPECT_EQ(decoder_.GetFrameSize(), 48);

  ASSERT_EQ(Encode(*Signal(2, 48, [](uint32_t, int64_t) { return true; })), 48);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].size(), 194u);
  EXPECT_EQ(frames_[0][0], 0x05);  // kind 1, 16-bit
  EXPECT_EQ(frames_[0][1], 2);

  // The reset keeps the loud signal just encoded from influencing the next case, and clearing the
  // list makes index 0 the new frame.
  encoder_.ResetCodecState();
  frames_.clear();
  ASSERT_EQ(Encode(*Signal(2, 48, [](uint32_t c, int64_t) { return c == 1; })), 48);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].size(), 99u);
  // The low two bits hold the kind and the bits above them the sample kind, so 0x06 is kind 2 with
  // sample kind 1.
  EXPECT_EQ(frames_[0][0], 0x06);
  EXPECT_EQ(frames_[0][1], 2);
  // Bit c of the mask stands for channel c; channel 1 alone gives 0x02.
  EXPECT_EQ(frames_[0][2], 0x02);

  encoder_.ResetCodecState();
  frames_.clear();
  ASSERT_EQ(Encode(*Signal(2, 48, [](uint32_t, int64_t) { return false; })), 48);
  ASSERT_EQ(frames_.size(), 1u);
  // The last two bytes are the sample count, high byte first: 0x0030 is 48.
  EXPECT_EQ(frames_[0], (Bytes{0x07, 0x02, 0x00, 0x30}));
  EXPECT_EQ(decoder_.GetFrameSamples(frames_[0].data(), 4), 48);
}

TEST_F(CompressedPcmTest, FramesSplitAtTheLimitAndAtAChannelsLength) {
  // Of the 100 bytes allowed, 98 remain after the header, and at 4 bytes per stereo frame 24 fit.
  // The 48 frames thus become two packets of 2 + 24 * 4 = 98 bytes.
  Init(CpcmFormat(2, 100));
  ASSERT_EQ(Encode(*Signal(2, 48, [](uint32_t, int64_t) { return true; })), 48);
  EXPECT_EQ(counts_, (std::vector<int64_t>{24, 24}));
  ASSERT_EQ(frames_.size(), 2u);
  EXPECT_EQ(frames_[0].size(), 98u);

  // Nine channels, only channel 8 loud: two mask bytes, 0x00 then 0x01.
  AudioEncoderSyncCompressedPcm nine;
  ASSERT_TRUE(nine.Init(CpcmFormat(9)));
  Bytes frame;
  nine.OnEncoded = [&](const uint8_t* d, uint64_t n, const SampleCounter&) { frame.assign(d, d + n); };
  ASSERT_EQ(nine.Encode(std::make_shared<AlignedMemoryBuffer>(),
                        *Signal(9, 48, [](uint32_t c, int64_t) { return c == 8; }), 0),
            48);
  ASSERT_EQ(frame.size(), 2u + 2 + 96);
  EXPECT_EQ(frame[2], 0x00);
  EXPECT_EQ(frame[3], 0x01);

  // A silence frame counts in 16 bits: a longer frame length is cut at 65535.
  AudioEncoderSyncCompressedPcm longFrames;
  AudioFormat format = CpcmFormat(1);
  format.GetCodecParameters()->AsCompressedPcm()->FrameLengthMs = 1500;
  ASSERT_TRUE(longFrames.Init(format));
  std::vector<Bytes> silent;
  longFrames.OnEncoded = [&](const uint8_t* d, uint64_t n, const SampleCounter&) {
    silent.emplace_back(d, d + n);
  };
  ASSERT_EQ(longFrames.Encode(std::make_shared<AlignedMemoryBuffer>(),
                              *Signal(1, 72000, [](uint32_t, int64_t) { return false; }), 0),
            72000);
  // 1500 ms at 48 kHz is 72000 samples, which come out as 65535 (0xFFFF) plus 6465 (0x1941).
  EXPECT_EQ(silent, (std::vector<Bytes>{{0x07, 1, 0xFF, 0xFF}, {0x07, 1, 0x19, 0x41}}));
}

// Channel 0 turns loud at sample 20 but is stored for all 48 samples, the first 20 as zeros.
// Channel 1 is left out of the packet, and the decoder has to fill it with zeros.
TEST_F(CompressedPcmTest, ChannelOpeningMidFrameIsPresentWithZerosBefore) {
  Init(CpcmFormat(2));
  auto pcm = Signal(2, 48, [](uint32_t c, int64_t i) { return c == 0 && i >= 20; });
  ASSERT_EQ(Encode(*pcm), 48);
  ASSERT_EQ(frames_.size(), 1u);
  const Bytes& f = frames_[0];
  ASSERT_EQ(f.size(), 3u + 96);
  EXPECT_EQ(f[2], 0x01);
  // Both bytes of a sample are OR-ed, so the check does not depend on their order.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(f[3 + i * 2] | f[4 + i * 2], 0) << i;
  EXPECT_NE(f[3 + 20 * 2] | f[4 + 20 * 2], 0);

  auto out = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 48000, 2), 0);
  ASSERT_EQ(decoder_.Decode(Memory(f), *out, 0), 48);
  const auto* s = reinterpret_cast<const int16_t*>(out->GetData());
  for (int i = 0; i < 48; ++i) EXPECT_EQ(s[i * 2 + 1], 0);
  // Frame 21 is odd, so channel 0 carries 16384 / 32768 and must come back as exactly 16384.
  EXPECT_EQ(s[21 * 2], 16384);
}

TEST_F(CompressedPcmTest, Pcm16RoundTripIsBitExact) {
  Init(CpcmFormat(3));
  // Channel 2 is silent for the first 48 samples and loud for the next 48, so the round trip
  // covers a silent channel beside loud ones.
  auto pcm = Signal(3, 96, [](uint32_t c, int64_t i) { return c != 2 || i >= 48; });
  auto src16 = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 48000, 3), 96);
  src16->ConvertFrom(*pcm, 0, 0);
  ASSERT_EQ(encoder_.Encode(std::make_shared<AlignedMemoryBuffer>(), *src16, 0), 96);
  ASSERT_EQ(frames_.size(), 2u);
  // The output starts with no frames; each Decode extends it at the running offset.
  auto out = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 48000, 3), 0);
  int64_t at = 0;
  for (const Bytes& f : frames_) {
    EXPECT_EQ(decoder_.GetFrameChannels(f.data(), f.size()), 3);
    const int64_t n = decoder_.GetFrameSamples(f.data(), f.size());
    ASSERT_EQ(decoder_.Decode(Memory(f), *out, at), n);
    at += n;
  }
  ASSERT_EQ(out->GetFrameCount(), 96);
  // The gates open on the first loud sample, so nothing is zeroed here.
  EXPECT_EQ(std::memcmp(out->GetData(), src16->GetData(), 96 * 3 * 2), 0);
}

TEST_F(CompressedPcmTest, MalformedFramesDecodeToNothing) {
  Init(CpcmFormat(2));
  const std::vector<Bytes> bad = {
      {},
      {0x05},
      {0x05, 0x01, 1, 2},           // channel count differs from the output
      {0x05, 0x02, 1, 2, 3},        // not whole sample frames
      {0x01, 0x02, 1, 2, 3, 4},     // sample kind 0
      {0x1D, 0x02, 1, 2, 3, 4},     // sample kind 7
      {0x06, 0x02, 0x04, 1, 2},     // mask names channel 2 of a stereo stream
      {0x06, 0x02, 0x00, 1, 2},     // no channel present
      {0x06, 0x02},                 // header longer than the frame
      {0x07, 0x02, 0x00, 0x30, 0},  // silence frame of 5 bytes
      {0x04, 0x02, 0x00, 0x30},     // kind 0
  };
  auto out = AudioBuffer::CreateWithFrames(AudioFormat(PCM32Float, 48000, 2), 10);
  // A rejected frame returns 0 and also cuts the output to the offset, here 4 frames, so it is
  // grown back to 10 before the next one.
  for (const Bytes& f : bad) {
    EXPECT_EQ(decoder_.Decode(Memory(f), *out, 4), 0) << testing::PrintToString(f);
    EXPECT_EQ(out->GetFrameCount(), 4);
    out->ResizeFrames(10);
  }
  // Entry 6 is the mask naming channel 2; the sample count query must reject it as well as Decode.
  EXPECT_EQ(decoder_.GetFrameSamples(bad[6].data(), bad[6].size()), 0);
  // The silence frame fills its count with zeros at the offset.
  EXPECT_EQ(decoder_.Decode(Memory({0x07, 0x02, 0x00, 0x30}), *out, 4), 48);
  EXPECT_EQ(out->GetFrameCount(), 52);

  EXPECT_FALSE(encoder_.Init(CpcmFormat(2, 5)));  // cannot hold one full sample frame
  EXPECT_FALSE(encoder_.Init(AudioFormat(CompressedPCM, 48000, 2)));
  EXPECT_FALSE(decoder_.Init(AudioFormat(CompressedPCM, 44100, 2, CreateCodecParameters(CompressedPCM))));
  EXPECT_EQ(encoder_.GetBitrate(), -1);
}

}  // namespace
}  // namespace media
