#pragma once
// PCM packets of the fixed payload types as the RTP channel managers build and read them: 16-bit
// samples little-endian, 24-bit samples most significant byte first, frames interleaved.
#include <cstdint>
#include <memory>

#include "net/packet.h"

namespace Network {

// A zero-filled packet of 12 + frames x channels x bytes bytes with byte 0 = 0x80 (12 bytes for 80
// and 81). A legacy type is written as twice its modern type, which reads as the marker bit over
// the legacy type. Empty for a type outside the known set.
std::unique_ptr<Packet> CreateRtpPcmPacket(uint8_t type, uint32_t frames);

// (size - 12) / frame bytes for a fixed-layout type; 0 for other types or a packet under 12 bytes.
uint32_t GetRtpPacketFrames(const Packet& packet);

// Writes one channel from floats taken every `stride` values into frames first..first+count,
// clipped to the packet; nothing for an unknown type, a channel the type lacks or a first frame at
// or past the end.
void WriteRtpPcmChannel(Packet& packet, const float* samples, uint32_t channel, uint32_t stride,
                        uint32_t firstFrame, uint32_t count);
// The reverse; a count of 0 reads up to the end.
void ReadRtpPcmChannel(const Packet& packet, float* samples, uint32_t channel, uint32_t stride,
                       uint32_t firstFrame, uint32_t count);
void SilenceRtpPcmChannel(Packet& packet, uint32_t channel, uint32_t firstFrame, uint32_t count);

// One shared packet with the channel accessors above; every operation does nothing without one.
class RtpPacket {
 public:
  RtpPacket() = default;
  explicit RtpPacket(std::shared_ptr<Packet> packet) : packet_(std::move(packet)) {}
  virtual ~RtpPacket() = default;

  const std::shared_ptr<Packet>& GetPacket() const { return packet_; }
  void SetPacket(std::shared_ptr<Packet> packet) { packet_ = std::move(packet); }

  uint32_t GetFrames() const { return packet_ ? GetRtpPacketFrames(*packet_) : 0; }
  uint8_t* GetData() const { return packet_ ? packet_->Data() : nullptr; }
  // All frames from frame 0.
  void WriteChannel(const float* samples, uint32_t channel, uint32_t stride);
  void ReadChannel(float* samples, uint32_t channel, uint32_t stride, uint32_t firstFrame,
                   uint32_t count) const;

 private:
  std::shared_ptr<Packet> packet_;
};

}  // namespace Network
