#pragma once
// Joins the fragments (X bit set) of one timestamp into one packet with fragment 0's header and the
// X bit cleared; an incomplete set goes on as a header-only packet, so that an Opus stream conceals
// the frame. Packets without the X bit pass unchanged.
#include <cstdint>
#include <memory>

#include "rtp/rtp_audio_packet_renderer.h"

namespace Network {

class RtpFragmentedPacketRenderer : public IRtpAudioPacketRenderer {
 public:
  // A joined frame's payload is bounded by its fragment count x 1452 bytes and by this.
  static constexpr size_t kMaxFrameBytes = 64 * 1024;

  explicit RtpFragmentedPacketRenderer(const RtpStretchReceiverParams& params);

  void Reset() override;
  ErrInfo Init(Callback callback) override;
  // Fragments shorter than their 20-byte header, packets shorter than 12 bytes and frames past the
  // bound are dropped.
  ErrInfo Process(std::unique_ptr<Packet> packet) override;

 private:
  void DropFrame();

  RtpTransportContext context_;
  std::unique_ptr<Packet> frame_;
  uint32_t lastTimestamp_ = 0;
  uint32_t fragmentSum_ = 0;
  Callback callback_;
};

}  // namespace Network
