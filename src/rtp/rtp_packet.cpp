/*
 * Builds PCM packets with an RTP header and copies single channels between their interleaved
 * samples and float buffers. The layout is worked out again from the payload type and size on each
 * call, so nothing has to be kept in step with the packet. Reading, writing and silencing share
 * one path: find the layout, clip the frame range, then step through the payload one frame at a
 * time.
 */
#include "rtp/rtp_packet.h"

#include <cstring>

#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"

namespace Network {

namespace {

// The fixed layout of a packet, or bytes 0 when it has none.
struct PcmLayout {
  uint32_t bytes = 0;
  uint32_t channels = 0;
  uint32_t frames = 0;
};

// Short packets and unknown types give bytes 0, which Clip refuses. A partial frame at the end is
// not counted: 2885 payload bytes at 6 per frame are 480 frames.
PcmLayout LayoutOf(const Packet& packet) {
  PcmLayout l;
  if (packet.Size() < kRtpHeaderSize) return l;
  const uint8_t type = GetRtpPacketPayloadType(packet.Data());
  if (!IsKnownRtpPayloadType(type)) return l;
  l.bytes = GetRtpPayloadSampleBytes(type);
  l.channels = GetRtpPayloadChannels(type);
  if (l.bytes == 0 || l.channels == 0) return PcmLayout{};
  l.frames = static_cast<uint32_t>((packet.Size() - kRtpHeaderSize) / (l.bytes * l.channels));
  return l;
}

// Frames [first, first + count) clipped to the packet; false when nothing is left.
bool Clip(const PcmLayout& l, uint32_t channel, uint32_t first, uint32_t& count) {
  if (l.bytes == 0 || channel >= l.channels || first >= l.frames) return false;
  // Compares with the frames left instead of adding first and count, which could overflow. With
  // 480 frames, first 470 and count 20 leave 10.
  if (count > l.frames - first) count = l.frames - first;
  return count > 0;
}

// 3-byte samples are written high byte first, 2-byte samples low byte first. Values beyond full
// scale are clamped before the cast, which would be undefined for them, and NaN fails x == x and
// becomes 0.
void Store(uint8_t* p, uint32_t bytes, float sample) {
  const double x = sample;
  if (bytes == 3) {
    int32_t v = 0;
    if (x >= 1.0)
      v = 8388607;
    else if (x <= -1.0)
      v = -8388608;
    else if (x == x)
      v = static_cast<int32_t>(x * 8388607.0);
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u >> 16);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u);
  } else {
    int32_t v = 0;
    if (x >= 1.0)
      v = 32767;
    else if (x <= -1.0)
      v = -32767;
    else if (x == x)
      v = static_cast<int32_t>(x * 32767.0);
    const uint16_t u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
  }
}

float Load(const uint8_t* p, uint32_t bytes) {
  if (bytes == 3) {
    // The three bytes go to the top of the word so that the shift back extends the sign: FF FF FF
    // becomes -1.
    const int32_t v =
        static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8) >> 8;
    return static_cast<float>(v) * static_cast<float>(1.0 / 8388607.0);
  }
  const int16_t v = static_cast<int16_t>(uint16_t{p[0]} | uint16_t{p[1]} << 8);
  return static_cast<float>(v) * static_cast<float>(1.0 / 32767.0);
}

}  // namespace

// Returns nullptr for an unknown type. With 0 frames the packet is a bare header.
std::unique_ptr<Packet> CreateRtpPcmPacket(uint8_t type, uint32_t frames) {
  if (!IsKnownRtpPayloadType(type)) return nullptr;
  const uint64_t frameBytes = uint64_t{GetRtpPayloadSampleBytes(type)} * GetRtpPayloadChannels(type);
  const size_t size = kRtpHeaderSize + static_cast<size_t>(frameBytes * frames);
  auto packet = Packet::Create(size);
  packet->Resize(size);
  uint8_t* h = packet->Data();
  // RTP version 2, with no padding, extension or CSRC entries.
  h[0] = 0x80;
  const uint8_t modern = FromLegacyRtpPayloadType(type);
  // A type that has a modern number is stored as twice that number, any other as it is.
  h[1] = modern != type ? static_cast<uint8_t>(modern * 2) : type;
  return packet;
}

uint32_t GetRtpPacketFrames(const Packet& packet) { return LayoutOf(packet).frames; }

// The stride counts floats in samples: with 2, frames 0, 1 and 2 come from samples 0, 2 and 4. A
// count of 0 writes nothing here.
void WriteRtpPcmChannel(Packet& packet, const float* samples, uint32_t channel, uint32_t stride,
                        uint32_t firstFrame, uint32_t count) {
  const PcmLayout l = LayoutOf(packet);
  if (!samples || !Clip(l, channel, firstFrame, count)) return;
  const size_t frameBytes = size_t{l.bytes} * l.channels;
  // For 24-bit stereo, frame 10 of channel 1 starts at byte 12 + 60 + 3 = 75.
  uint8_t* p = packet.Data() + kRtpHeaderSize + firstFrame * frameBytes + channel * l.bytes;
  for (uint32_t i = 0; i < count; ++i, p += frameBytes) Store(p, l.bytes, samples[size_t{i} * stride]);
}

void ReadRtpPcmChannel(const Packet& packet, float* samples, uint32_t channel, uint32_t stride,
                       uint32_t firstFrame, uint32_t count) {
  const PcmLayout l = LayoutOf(packet);
  // Here 0 asks for the rest of the packet; Clip cuts the huge count down to the frames that
  // exist. The caller's buffer needs room for that many samples at the given stride.
  if (count == 0) count = UINT32_MAX;
  if (!samples || !Clip(l, channel, firstFrame, count)) return;
  const size_t frameBytes = size_t{l.bytes} * l.channels;
  const uint8_t* p = packet.Data() + kRtpHeaderSize + firstFrame * frameBytes + channel * l.bytes;
  for (uint32_t i = 0; i < count; ++i, p += frameBytes) samples[size_t{i} * stride] = Load(p, l.bytes);
}

void SilenceRtpPcmChannel(Packet& packet, uint32_t channel, uint32_t firstFrame, uint32_t count) {
  const PcmLayout l = LayoutOf(packet);
  if (!Clip(l, channel, firstFrame, count)) return;
  const size_t frameBytes = size_t{l.bytes} * l.channels;
  uint8_t* p = packet.Data() + kRtpHeaderSize + firstFrame * frameBytes + channel * l.bytes;
  // All-zero bytes are sample value 0 in both byte orders, so the two sample sizes need no
  // separate case.
  for (uint32_t i = 0; i < count; ++i, p += frameBytes) std::memset(p, 0, l.bytes);
}

void RtpPacket::WriteChannel(const float* samples, uint32_t channel, uint32_t stride) {
  if (packet_) WriteRtpPcmChannel(*packet_, samples, channel, stride, 0, GetFrames());
}

void RtpPacket::ReadChannel(float* samples, uint32_t channel, uint32_t stride, uint32_t firstFrame,
                            uint32_t count) const {
  if (packet_) ReadRtpPcmChannel(*packet_, samples, channel, stride, firstFrame, count);
}

}  // namespace Network
