/*
 * Checks the PCM packet functions and the RTP header accessors at byte level. Packets are built
 * with CreateRtpPcmPacket, filled or read one channel at a time, and compared with expected sizes
 * and raw bytes; samples start at byte 12, frame after frame, with the channels of a frame side by
 * side. The channel accessors are called both directly on a Packet and through the RtpPacket
 * wrapper. The header test works on a plain byte array, so it needs no packet.
 */
#include "rtp/rtp_packet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "rtp/rtp_header.h"

namespace Network {
namespace {

// Nothing checks the range: from + n must not exceed the packet size, or the copy reads past the
// buffer.
std::vector<uint8_t> Bytes(const Packet& p, size_t from, size_t n) {
  return std::vector<uint8_t>(p.Data() + from, p.Data() + from + n);
}

TEST(RtpPacketTest, CreatedPcmPackets) {
  // The size is 12 header bytes plus frames * channels * sample bytes: type 84 with 2 frames gives
  // 12 + 2 * 17 * 2 = 80. For 72, 74, 84, 86 and 88 byte 1 also carries the top bit (72 | 0x80 =
  // 0xC8), which GetRtpPacketPayloadType strips.
  struct Row {
    uint8_t type;
    uint32_t frames;
    size_t size;
    uint8_t byte1;
  } rows[] = {
      {72, 10, 72, 0xC8}, {74, 1, 18, 0xCA}, {84, 2, 80, 0xD4}, {86, 3, 18, 0xD6}, {88, 1, 46, 0xD8},
      {95, 10, 52, 0x5F}, {100, 2, 24, 100}, {125, 1, 76, 125}, {80, 10, 12, 80},  {81, 10, 12, 81},
  };
  for (const Row& r : rows) {
    const auto p = CreateRtpPcmPacket(r.type, r.frames);
    ASSERT_TRUE(p) << int{r.type};
    EXPECT_EQ(p->Size(), r.size) << int{r.type};
    EXPECT_EQ(p->Data()[0], 0x80);
    EXPECT_EQ(p->Data()[1], r.byte1) << int{r.type};
    EXPECT_EQ(GetRtpPacketPayloadType(p->Data()), r.type);
    for (size_t i = 2; i < p->Size(); ++i) ASSERT_EQ(p->Data()[i], 0) << i;
    // Types 80 and 81 imply no sample size or channel count, so no frame count can be derived from
    // the size; their packets are a bare 12-byte header.
    const bool fixed = r.type != 80 && r.type != 81;
    EXPECT_EQ(GetRtpPacketFrames(*p), fixed ? r.frames : 0u) << int{r.type};
  }
  for (uint8_t t : {0, 82, 89, 126, 127}) EXPECT_FALSE(CreateRtpPcmPacket(t, 4)) << int{t};

  // Under 12 bytes there is no header to read: no frames, and the accessors leave it alone.
  Packet shortPacket;
  shortPacket.Resize(5);
  EXPECT_EQ(GetRtpPacketFrames(shortPacket), 0u);
  float sample = 0.5f;
  WriteRtpPcmChannel(shortPacket, &sample, 0, 1, 0, 1);
  EXPECT_EQ(Bytes(shortPacket, 0, 5), std::vector<uint8_t>(5, 0));
}

TEST(RtpPacketTest, SampleBytesAndRoundTrip) {
  // 16-bit samples are stored low byte first, 24-bit ones high byte first. Values are clipped to
  // [-1, 1], and fractions are cut towards zero: 0.5 * 32767 = 16383.5 becomes 0x3FFF, stored as
  // FF 3F. NaN is stored as zero.
  struct Row {
    uint8_t type;  // 16-bit: 95, 24-bit: 100
    float sample;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {95, -1.0f, {0x01, 0x80}},        {95, -2.0f, {0x01, 0x80}},
      {95, 1.0f, {0xFF, 0x7F}},         {95, 0.5f, {0xFF, 0x3F}},
      {95, 0.0f, {0x00, 0x00}},         {95, -0.5f, {0x01, 0xC0}},
      {100, -1.0f, {0x80, 0x00, 0x00}}, {100, 0.5f, {0x3F, 0xFF, 0xFF}},
      {100, 1.5f, {0x7F, 0xFF, 0xFF}},  {100, -0.5f, {0xC0, 0x00, 0x01}},
      {72, 0.5f, {0x3F, 0xFF, 0xFF}},   {95, std::numeric_limits<float>::quiet_NaN(), {0x00, 0x00}},
  };
  for (const Row& r : rows) {
    auto p = CreateRtpPcmPacket(r.type, 2);
    const float samples[2] = {r.sample, r.sample};
    WriteRtpPcmChannel(*p, samples, 1, 1, 1, 1);  // channel 1 of frame 1 only
    const size_t n = r.bytes.size();
    // Skips the header, both samples of frame 0 and channel 0 of frame 1: 18 for 2-byte samples,
    // 21 for 3-byte ones.
    const size_t offset = 12 + 2 * n + n;
    EXPECT_EQ(Bytes(*p, offset, n), r.bytes) << int{r.type} << " " << r.sample;
    EXPECT_EQ(Bytes(*p, 12, 3 * n), std::vector<uint8_t>(3 * n, 0)) << "other samples untouched";

    // Starting from 9 shows that the read really stored the zero of frame 0. A count of 0 reads up
    // to the last frame.
    float back[2] = {9, 9};
    ReadRtpPcmChannel(*p, back, 1, 1, 0, 0);
    EXPECT_EQ(back[0], 0.0f);
    // fmin and fmax ignore a NaN operand, so the clipped value would be 1 while the packet holds
    // 0.
    if (std::isnan(r.sample)) continue;
    const float clipped = std::fmax(-1.0f, std::fmin(1.0f, r.sample));
    EXPECT_NEAR(back[1], clipped, n == 2 ? 1.0 / 32767 : 1.0 / 8388607) << int{r.type} << " " << r.sample;
  }
}

TEST(RtpPacketTest, ChannelAccessorsClipToThePacket) {
  auto p = CreateRtpPcmPacket(97, 3);  // 4 channels, 16-bit
  RtpPacket packet(std::shared_ptr<Packet>(std::move(p)));
  ASSERT_EQ(packet.GetFrames(), 3u);
  const float interleaved[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f, 1.0f};
  packet.WriteChannel(interleaved + 1, 2, 4);  // values 0.2, 0.6, 1.0 into channel 2

  float out[8] = {};
  packet.ReadChannel(out, 2, 2, 0, 0);  // every second slot, up to the end
  EXPECT_NEAR(out[0], 0.2f, 1e-4);
  EXPECT_NEAR(out[2], 0.6f, 1e-4);
  EXPECT_NEAR(out[4], 1.0f, 1e-4);
  EXPECT_EQ(out[1], 0.0f);

  // Counts beyond the end are cut; a first frame at the end, an absent channel: nothing.
  const float ones[] = {1, 1, 1, 1, 1, 1};
  // Frame 2 is the last of three, so one of the six requested samples is written.
  WriteRtpPcmChannel(*packet.GetPacket(), ones, 0, 1, 2, 6);
  WriteRtpPcmChannel(*packet.GetPacket(), ones, 1, 1, 3, 1);
  WriteRtpPcmChannel(*packet.GetPacket(), ones, 4, 1, 0, 3);
  float col[3] = {};
  packet.ReadChannel(col, 0, 1, 0, 3);
  EXPECT_EQ(col[0], 0.0f);
  EXPECT_EQ(col[2], 1.0f);
  packet.ReadChannel(col, 1, 1, 0, 0);
  EXPECT_EQ(col[0] + col[1] + col[2], 0.0f);
  // The writes aimed beyond the end must not have grown the packet.
  EXPECT_EQ(packet.GetPacket()->Size(), 12u + 3 * 4 * 2);

  // Starts at frame 1, and the count of 10 is cut to the two frames left; frame 0 keeps its 0.2.
  SilenceRtpPcmChannel(*packet.GetPacket(), 2, 1, 10);
  float ch2[3] = {};
  packet.ReadChannel(ch2, 2, 1, 0, 0);
  EXPECT_NEAR(ch2[0], 0.2f, 1e-4);
  EXPECT_EQ(ch2[1], 0.0f);
  EXPECT_EQ(ch2[2], 0.0f);

  float untouched = 7;
  packet.ReadChannel(&untouched, 0, 1, 3, 1);
  EXPECT_EQ(untouched, 7);
  RtpPacket empty;
  EXPECT_EQ(empty.GetFrames(), 0u);
  EXPECT_EQ(empty.GetData(), nullptr);
  empty.WriteChannel(ones, 0, 1);
}

TEST(RtpPacketTest, HeaderFields) {
  uint8_t h[20];
  // The filler shows that InitRtpHeader sets all 12 header bytes and leaves byte 12, where the
  // extension starts, alone.
  std::fill(std::begin(h), std::end(h), 0xEE);
  InitRtpHeader(h, 2);
  EXPECT_EQ(std::vector<uint8_t>(h, h + 12), std::vector<uint8_t>({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(h[12], 0xEE);

  h[1] = 0x80;  // marker
  SetRtpPayloadType(h, 0xFF);
  EXPECT_EQ(h[1], 0xFF);
  // The low seven bits are replaced and the marker set above survives: 0x80 | 95 = 0xDF.
  SetRtpPayloadType(h, 95);
  EXPECT_EQ(h[1], 0x80 | 95);
  EXPECT_EQ(GetRtpPacketPayloadType(h), 95);
  EXPECT_TRUE(IsKnownRtpPacket(h));
  SetRtpPayloadType(h, 82);
  EXPECT_FALSE(IsKnownRtpPacket(h));

  SetRtpExtension(h, true);
  EXPECT_EQ(h[0], 0x90);
  EXPECT_TRUE(GetRtpExtension(h));
  SetRtpExtension(h, false);
  EXPECT_EQ(h[0], 0x80);

  SetRtpSequence(h, 0xABCD);
  SetRtpTimestamp(h, 0x01020304);
  SetRtpSsrc(h, 0xA1B2C3D4);
  EXPECT_EQ(std::vector<uint8_t>(h + 2, h + 12),
            std::vector<uint8_t>({0xAB, 0xCD, 1, 2, 3, 4, 0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_EQ(GetRtpSequence(h), 0xABCD);
  EXPECT_EQ(GetRtpTimestamp(h), 0x01020304u);
  EXPECT_EQ(GetRtpSsrc(h), 0xA1B2C3D4u);

  // The extension fills the 8 bytes after the header, hence the 20-byte array; the count 0x0203
  // lands in bytes 18 and 19, high byte first.
  SetRtpFragmentExtension(h, 1, 0x0203);
  EXPECT_EQ(std::vector<uint8_t>(h + 12, h + 20), std::vector<uint8_t>({0, 1, 0, 0, 0, 1, 2, 3}));
  EXPECT_EQ(GetRtpFragmentIndex(h), 1);
  EXPECT_EQ(GetRtpFragmentCount(h), 0x0203);

  // floor(len / 1452) + 1: an exact multiple ends with an empty fragment; too long a frame gives 0.
  EXPECT_EQ(GetRtpFragmentCountForFrame(1461), 2);
  EXPECT_EQ(GetRtpFragmentCountForFrame(2904), 3);
  EXPECT_EQ(GetRtpFragmentCountForFrame(1452), 2);
  EXPECT_EQ(GetRtpFragmentCountForFrame(1451), 1);
  // 65535 full fragments plus the empty last one make 65536, which does not fit the 16-bit count.
  EXPECT_EQ(GetRtpFragmentCountForFrame(size_t{65535} * 1452), 0);
}

}  // namespace
}  // namespace Network
