/*
 * Checks that the view shares memory with the packet, refuses packets without usable payload, and
 * reverses 24-bit samples only for the legacy protocol versions. The helpers build a context and a
 * packet with 12 header bytes, so the payload under test starts at offset 12.
 */
#include "rtp/rtp_audio_packet_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace Network {
namespace {

RtpTransportContext Context(media::AudioCodecType codec, uint32_t channels, uint32_t version) {
  RtpTransportContext c;
  c.RtpFormat = media::AudioFormat(codec, 48000, channels);
  c.ProtocolVersion = version;
  return c;
}

std::unique_ptr<Packet> PacketOf(std::vector<uint8_t> payload) {
  auto p = Packet::Create(12 + payload.size());
  p->Resize(12);
  p->Append(payload.data(), payload.size());
  return p;
}

// Eight payload bytes are two stereo 16-bit frames of four bytes each. The view reads the
// MSB-first codec as its plain form on a copy of the format, so the caller's context must still
// say PCM16FixedM afterwards.
TEST(RtpAudioPacketViewTest, WrapsThePayloadInPlace) {
  const RtpTransportContext ctx = Context(media::PCM16FixedM, 2, RtpProtocolMultiPcm);
  auto packet = PacketOf({1, 0, 2, 0, 3, 0, 4, 0});
  RtpAudioPacketView view(packet, ctx);
  ASSERT_TRUE(view.IsValid());
  EXPECT_EQ(view.GetBuffer()->GetCodecType(), media::PCM16Fixed);  // MSB-first read as its plain form
  EXPECT_EQ(view.GetBuffer()->GetFrameCount(), 2);
  EXPECT_EQ(view.GetBuffer()->GetData(), packet->Data() + 12);
  EXPECT_EQ(&view.GetContext(), &ctx);
  EXPECT_EQ(ctx.RtpFormat.GetCodecType(), media::PCM16FixedM);

  // Writing through the buffer writes the packet.
  const int16_t samples[] = {-1, 2, -3, 4};
  ASSERT_EQ(view.GetBuffer()->Write(samples, 16, false, 2, 2, false), 2);
  // The samples land in little-endian order: -1 is FF FF and -3 is FD FF.
  EXPECT_EQ(std::vector<uint8_t>(packet->Data() + 12, packet->Data() + 20),
            std::vector<uint8_t>({0xFF, 0xFF, 2, 0, 0xFD, 0xFF, 4, 0}));
}

// Covers a null pointer, a packet of exactly the header, one shorter than the header, and a
// payload that ends inside a frame.
TEST(RtpAudioPacketViewTest, NoPayloadNoView) {
  const RtpTransportContext ctx = Context(media::PCM16Fixed, 2, RtpProtocolMultiPcm);
  std::unique_ptr<Packet> none;
  EXPECT_FALSE(RtpAudioPacketView(none, ctx).IsValid());
  auto headerOnly = PacketOf({});
  EXPECT_FALSE(RtpAudioPacketView(headerOnly, ctx).IsValid());
  auto shortPacket = Packet::Create(4);
  shortPacket->Resize(4);
  RtpAudioPacketView shortView(shortPacket, ctx);
  EXPECT_FALSE(shortView.IsValid());
  // Must simply return, as there is no buffer to work on.
  shortView.SwapLegacy24BitSamples();
  auto partialFrame = PacketOf({1, 2, 3});  // not whole stereo 16-bit frames
  EXPECT_FALSE(RtpAudioPacketView(partialFrame, ctx).IsValid());
}

TEST(RtpAudioPacketViewTest, Legacy24BitByteOrder) {
  // A 24-bit sample 0x123456 in memory (56 34 12) travels as 12 34 56 under the two legacy versions.
  struct Row {
    media::AudioCodecType codec;
    uint32_t channels;
    uint32_t version;
    bool swapped;
  } rows[] = {
      {media::PCM24Fixed, 2, RtpProtocolLegacy, true},
      {media::PCM24Fixed, 2, RtpProtocolLegacyCorrection, true},
      {media::PCM24FixedM, 2, RtpProtocolLegacyCorrection, true},
      {media::PCM24Fixed, 1, RtpProtocolLegacyCorrection, true},
      {media::PCM24Fixed, 2, RtpProtocolMultiPcm, false},
      {media::PCM24Fixed, 2, RtpProtocolCompressedLavx, false},
      {media::PCM24FixedP, 2, RtpProtocolLegacyCorrection, false},
      {media::PCM16Fixed, 3, RtpProtocolLegacyCorrection, false},
  };
  for (const Row& r : rows) {
    const RtpTransportContext ctx = Context(r.codec, r.channels, r.version);
    // Six bytes suit each row: one stereo or two mono 24-bit frames, or one three-channel 16-bit
    // frame. That keeps the view valid, so only codec layout and version decide about the swap.
    auto packet = PacketOf({0x56, 0x34, 0x12, 0x56, 0x34, 0x12});
    RtpAudioPacketView view(packet, ctx);
    ASSERT_TRUE(view.IsValid());
    view.SwapLegacy24BitSamples();
    const std::vector<uint8_t> expected = r.swapped
                                              ? std::vector<uint8_t>{0x12, 0x34, 0x56, 0x12, 0x34, 0x56}
                                              : std::vector<uint8_t>{0x56, 0x34, 0x12, 0x56, 0x34, 0x12};
    EXPECT_EQ(std::vector<uint8_t>(packet->Data() + 12, packet->Data() + 18), expected)
        << r.codec << " channels " << r.channels << " version " << r.version;
  }
}

}  // namespace
}  // namespace Network
