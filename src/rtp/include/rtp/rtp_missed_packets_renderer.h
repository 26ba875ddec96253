#pragma once
// Compressed PCM: before a packet whose timestamp leaves a gap after the previous one, passes on
// silence frames of at most one packet each that cover the gap, up to MaxMissedFrames packets.
#include <cstdint>
#include <memory>
#include <optional>

#include "rtp/rtp_audio_packet_renderer.h"

namespace Network {

class RtpMissedPacketsRenderer : public IRtpAudioPacketRenderer {
 public:
  explicit RtpMissedPacketsRenderer(const RtpStretchReceiverParams& params);

  void Reset() override;
  ErrInfo Init(Callback callback) override;
  // Reports a gap that is too large or an unknown packet length, but passes the packet on anyway.
  ErrInfo Process(std::unique_ptr<Packet> packet) override;

  uint32_t GetMaxMissedFrames() const { return maxMissedFrames_; }

 private:
  // 16 bytes: a header with the stream's payload type and a silence frame of `frames`; empty when
  // the format carries no compressed-PCM parameters.
  std::unique_ptr<Packet> MakeSilence(uint32_t frames) const;

  RtpTransportContext context_;
  std::optional<uint32_t> nextTimestamp_;
  Callback callback_;
  uint32_t maxMissedFrames_;
};

}  // namespace Network
