/*
 * Builds RTP packets by hand and reads them through the PCM and the compressed depacketizer.
 * MakePacket supplies header and payload, Context the stream's format and protocol version, which
 * together decide how the bytes are read. The PCM tests look at byte order, offsets and refusals;
 * the Opus and compressed PCM tests initialise a decoder with the context's format and share it
 * with the depacketizer. Some arrays are preset to a value the read would not produce, so
 * untouched elements show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "media/audio_codec_sync.h"
#include "media/compressed_pcm_parameters.h"
#include "media/library_init.h"
#include "media/opus_parameters.h"
#include "rtp/rtp_audio_depacketizer_compressed.h"
#include "rtp/rtp_audio_depacketizer_pcm.h"
#include "rtp/rtp_header.h"

namespace Network {
namespace {

std::unique_ptr<Packet> MakePacket(uint8_t payloadType, const std::vector<uint8_t>& payload) {
  auto p = Packet::Create(kRtpHeaderSize + payload.size());
  // Room is reserved for the whole packet but the size starts at the header, so that Append puts
  // the payload right behind it.
  p->Resize(kRtpHeaderSize);
  InitRtpHeader(p->Data(), 2);
  SetRtpPayloadType(p->Data(), payloadType);
  p->Append(payload.data(), payload.size());
  return p;
}

RtpTransportContext Context(media::AudioFormat format, uint32_t version) {
  RtpTransportContext c;
  c.RtpFormat = std::move(format);
  c.ProtocolVersion = version;
  return c;
}

class DepacketizerTest : public ::testing::Test {
 protected:
  // A member, so the media library is set up before a test body runs and released after its
  // packets and decoders are gone.
  media::impl::LibraryInitTerm library_;
};

TEST_F(DepacketizerTest, PcmHeaderOnlyHasNoAudio) {
  const auto ctx = Context(media::AudioFormat(media::PCM16Fixed, 48000, 2), RtpProtocolCompressedLavx);
  auto packet = MakePacket(80, {});
  RtpAudioDepacketizerPcm d(packet, ctx);
  // With no payload there is no audio buffer, and the queries answer 0 instead of failing.
  EXPECT_EQ(d.GetChannelCount(), 0u);
  EXPECT_EQ(d.GetFrameCount(), 0);
  float a[4] = {}, b[4] = {};
  float* dst[] = {a, b};
  EXPECT_EQ(d.ReadChannels(dst, 4, 0, 0), 0);
}

// A 24-bit stereo payload whose first sample's bytes are 12 34 56, under a legacy version and
// under MultiPcm, read through every read operation.
TEST_F(DepacketizerTest, Pcm24BitByteOrderPerVersion) {
  struct Case {
    uint32_t version;
    uint8_t payloadType;
    int32_t first;
  };
  // Legacy puts the high byte first, 0x12 << 16 | 0x34 << 8 | 0x56 = 0x123456; MultiPcm puts the
  // low byte first, so the same bytes give 0x563412.
  for (const Case& c : {Case{RtpProtocolLegacy, 72, 0x123456}, Case{RtpProtocolMultiPcm, 80, 0x563412}}) {
    SCOPED_TRACE(c.version);
    const auto ctx = Context(media::AudioFormat(media::PCM24Fixed, 48000, 2), c.version);
    auto packet = MakePacket(c.payloadType, {0x12, 0x34, 0x56, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    RtpAudioDepacketizerPcm d(packet, ctx);
    ASSERT_EQ(d.GetChannelCount(), 2u);
    ASSERT_EQ(d.GetFrameCount(), 2);
    const float expected = static_cast<float>(c.first) * (1.0f / 8388607.0f);

    float ch0[2] = {}, ch1[2] = {};
    float* dst[] = {ch0, ch1};
    EXPECT_EQ(d.ReadChannels(dst, 2, 0, 0), 2);
    EXPECT_FLOAT_EQ(ch0[0], expected);

    float single[2] = {};
    // Count 0 stands for all frames here and in ReadToBuffer below; ReadChannels above needs the
    // real count.
    d.ReadChannelFloat(single, 0, 2, 0, 0);
    EXPECT_FLOAT_EQ(single[0], expected);

    auto out = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 2);
    EXPECT_EQ(d.ReadToBuffer(*out, 0, 0, 0), 2);
    float interleaved[4] = {};
    out->ReadFloat(interleaved, 2, false);
    EXPECT_FLOAT_EQ(interleaved[0], expected);
  }
}

TEST_F(DepacketizerTest, PcmReadsClampToTheFramesAfterTheOffset) {
  const auto ctx = Context(media::AudioFormat(media::PCM16Fixed, 48000, 2), RtpProtocolMultiPcm);
  // Four frames; channel 0 holds 1000, 2000, 3000, -32768.
  const std::vector<uint8_t> payload = {0xE8, 0x03, 0, 0, 0xD0, 0x07, 0, 0, 0xB8, 0x0B, 0, 0, 0x00, 0x80, 0, 0};
  auto packet = MakePacket(80, payload);
  RtpAudioDepacketizerPcm d(packet, ctx);

  // 9 lies outside the sample range, so an element still holding it was not written.
  std::vector<float> dst(8, 9.0f);
  // Offset 1 leaves three frames, written from dst[0] on: 2000, 3000, -32768.
  d.ReadChannelFloat(dst.data(), 0, 2, 1, 0);  // count 0: to the end
  EXPECT_FLOAT_EQ(dst[0], 2000.0f / 32767.0f);
  EXPECT_FLOAT_EQ(dst[2], -32768.0f / 32767.0f);
  EXPECT_LT(dst[2], -1.0f);
  EXPECT_EQ(dst[3], 9.0f);

  std::fill(dst.begin(), dst.end(), 9.0f);
  d.ReadChannelFloat(dst.data(), 0, 2, 2, 100);  // more than remain
  EXPECT_FLOAT_EQ(dst[0], 3000.0f / 32767.0f);
  // 4 - 2 = 2 frames remained, so dst[2] is the first element left alone.
  EXPECT_EQ(dst[2], 9.0f);

  std::fill(dst.begin(), dst.end(), 9.0f);
  d.ReadChannelFloat(dst.data(), 0, 2, 4, 1);  // past the end
  d.ReadChannelFloat(dst.data(), 2, 2, 0, 1);  // a channel the payload lacks
  EXPECT_EQ(dst[0], 9.0f);

  float a[8] = {}, b[8] = {};
  float* arrays[] = {a, b};
  // 100 asked at offset 3 of 4 gives the one last frame; offset 4 is past the end.
  EXPECT_EQ(d.ReadChannels(arrays, 100, 3, 0), 1);
  EXPECT_EQ(d.ReadChannels(arrays, 2, 4, 0), 0);
  EXPECT_EQ(d.ReadChannels(nullptr, 2, 0, 0), 0);
}

TEST_F(DepacketizerTest, PcmChannelReadRefusesPlanarAndCompressedPayloadTypes) {
  // Eight bytes make two 16-bit stereo frames, so the size is right and the refusal must come from
  // the layout or the type.
  const std::vector<uint8_t> payload(8, 0x10);
  float dst[4] = {7, 7, 7, 7};
  {
    const auto ctx = Context(media::AudioFormat(media::PCM16FixedP, 48000, 2), RtpProtocolMultiPcm);
    auto packet = MakePacket(80, payload);
    RtpAudioDepacketizerPcm d(packet, ctx);
    d.ReadChannelFloat(dst, 0, 2, 0, 0);
  }
  {
    const auto ctx = Context(media::AudioFormat(media::PCM16Fixed, 48000, 2), RtpProtocolMultiPcm);
    // The format stays PCM16; the payload type alone marks the packet as something else.
    auto packet = MakePacket(82, payload);
    RtpAudioDepacketizerPcm d(packet, ctx);
    d.ReadChannelFloat(dst, 0, 2, 0, 0);
  }
  // Both blocks share dst, so one check covers them.
  EXPECT_EQ(dst[0], 7.0f);
}

media::AudioFormat OpusFormat(int32_t frameSize) {
  auto params = std::make_shared<media::OpusAudioCodecParameters>();
  params->FrameSize = frameSize;
  params->Application = media::OpusAppAudio;
  return media::AudioFormat(media::OPUS, 48000, 2, params);
}

// One encoded Opus frame of the given frame size (a sine).
std::vector<uint8_t> EncodeOpus(int32_t frameSize, int64_t frames) {
  auto encoder = media::CreateAudioStreamEncoderSync(media::OPUS);
  EXPECT_TRUE(encoder->Init(OpusFormat(frameSize)));
  std::vector<uint8_t> out;
  encoder->OnEncoded = [&](const uint8_t* data, uint64_t bytes, const media::SampleCounter&) {
    // The assignment replaces earlier content, so out holds a single packet, not a run of them.
    out.assign(data, data + bytes);
  };
  // The frames must be the length that frameSize names: 960 for 20 ms at 48000 Hz, 1920 for 40 ms.
  auto pcm = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), frames);
  std::vector<float> samples(frames * 2);
  for (int64_t i = 0; i < frames * 2; ++i) samples[i] = 0.3f * std::sin(static_cast<float>(i) * 0.01f);
  pcm->WriteFloat(samples.data(), frames, 2, false);
  encoder->Encode(std::make_shared<media::AlignedMemoryBuffer>(), *pcm, 0);
  return out;
}

TEST_F(DepacketizerTest, OpusHeaderOnlyConcealsOneFrame) {
  const auto ctx = Context(OpusFormat(media::OpusFrame20), RtpProtocolCompressedLavx);
  auto decoder = media::CreateAudioStreamDecoderSync(media::OPUS);
  ASSERT_TRUE(decoder->Init(ctx.RtpFormat));
  // Prime the decoder with one real frame so that the concealment has something to continue.
  auto first = MakePacket(81, EncodeOpus(media::OpusFrame20, 960));
  auto out = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 960);
  RtpAudioDepacketizerCompressed real(first, ctx, decoder);
  EXPECT_EQ(real.GetFrameCount(), 960);
  EXPECT_EQ(real.ReadToBuffer(*out, 0, 0, 0), 960);

  auto headerOnly = MakePacket(81, {});
  RtpAudioDepacketizerCompressed d(headerOnly, ctx, decoder);
  // Without a payload the decoder answers from its configuration: two channels and 960 samples.
  EXPECT_EQ(d.GetChannelCount(), 2u);
  EXPECT_EQ(d.GetFrameCount(), 960);
  EXPECT_EQ(d.ReadToBuffer(*out, 0, 0, 0), 960);
  float a[960] = {}, b[960] = {};
  float* arrays[] = {a, b};
  EXPECT_EQ(d.ReadChannels(arrays, 960, 0, 0), 0);  // nothing to decode without a payload
}

TEST_F(DepacketizerTest, OpusFrameOfAnotherLengthGivesNothing) {
  const auto ctx = Context(OpusFormat(media::OpusFrame20), RtpProtocolCompressedLavx);
  auto decoder = media::CreateAudioStreamDecoderSync(media::OPUS);
  ASSERT_TRUE(decoder->Init(ctx.RtpFormat));
  auto packet = MakePacket(81, EncodeOpus(media::OpusFrame40, 1920));
  RtpAudioDepacketizerCompressed d(packet, ctx, decoder);
  // The length is read from the packet, not from the configured 20 ms.
  EXPECT_EQ(d.GetFrameCount(), 1920);
  // Room for 1920 frames, so the 0 below comes from the length check and not from a lack of space.
  auto out = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 1920);
  EXPECT_EQ(d.ReadToBuffer(*out, 0, 0, 0), 0);
}

media::AudioFormat CompressedPcmFormat(uint32_t channels) {
  auto params = std::make_shared<media::CompressedPcmAudioCodecParameters>();
  params->PcmCodecType = media::PCM16Fixed;
  params->FrameLengthMs = 10;
  return media::AudioFormat(media::CompressedPCM, 48000, channels, params);
}

TEST_F(DepacketizerTest, CompressedPcmFramesByChannelCount) {
  const auto ctx = Context(CompressedPcmFormat(2), RtpProtocolCompressedPcm);
  auto decoder = media::CreateAudioStreamDecoderSync(media::CompressedPCM);
  ASSERT_TRUE(decoder->Init(ctx.RtpFormat));
  auto out = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 480);
  {
    // A silence frame of 480 stereo frames: 07 02 01 E0.
    auto packet = MakePacket(82, {0x07, 0x02, 0x01, 0xE0});
    RtpAudioDepacketizerCompressed d(packet, ctx, decoder);
    EXPECT_EQ(d.GetChannelCount(), 2u);
    EXPECT_EQ(d.GetFrameCount(), 480);
    EXPECT_EQ(d.ReadToBuffer(*out, 0, 0, 0), 480);
    // Preset to 1, so the zero at index 479 shows that silence was written up to the last frame.
    std::vector<float> a(480, 1.0f), b(480, 1.0f);
    float* arrays[] = {a.data(), b.data()};
    EXPECT_EQ(d.ReadChannels(arrays, 480, 0, 0), 480);
    EXPECT_EQ(a[479], 0.0f);
  }
  {
    // The same frame claiming three channels.
    auto packet = MakePacket(82, {0x07, 0x03, 0x01, 0xE0});
    RtpAudioDepacketizerCompressed d(packet, ctx, decoder);
    // Three channels against the format's two: refused before decoding.
    EXPECT_EQ(d.ReadToBuffer(*out, 0, 0, 0), 0);
  }
  {
    auto packet = MakePacket(82, {});
    // The decoder has decoded a frame before, yet nothing is continued: concealment is limited to
    // Opus.
    RtpAudioDepacketizerCompressed d(packet, ctx, decoder);
    EXPECT_EQ(d.ReadToBuffer(*out, 0, 0, 0), 0);  // no concealment for compressed PCM
  }
}

}  // namespace
}  // namespace Network
