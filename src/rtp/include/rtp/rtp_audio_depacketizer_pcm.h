#pragma once
// Linear PCM payloads, read in place. Under the legacy versions the 24-bit samples are first turned
// into memory order in the packet itself.
#include <memory>

#include "net/packet.h"
#include "rtp/rtp_audio_depacketizer.h"
#include "rtp/rtp_audio_packet_view.h"

namespace Network {

class RtpAudioDepacketizerPcm : public RtpAudioPacketView, public IRtpAudioDepacketizer {
 public:
  RtpAudioDepacketizerPcm(std::unique_ptr<Packet>& packet, const RtpTransportContext& context);

  const RtpTransportContext& GetContext() const override { return context_; }
  // 0 for a header-only packet.
  uint32_t GetChannelCount() const override;
  media::SampleCounter GetFrameCount() const override;
  // 0 unless the payload is PCM of 16 bits or more.
  media::SampleCounter ReadChannels(float* const* dst, media::SampleCounter count, media::SampleCounter srcOffset,
                                    media::SampleCounter dstOffset) override;
  // Converts type, layout and channel count; count 0 = all frames from the offset.
  media::SampleCounter ReadToBuffer(media::AudioBuffer& dst, media::SampleCounter count,
                                    media::SampleCounter srcOffset, media::SampleCounter dstOffset) override;
  // Interleaved payloads of a known payload type only; nothing past the end or for a channel the
  // payload does not have.
  void ReadChannelFloat(float* dst, uint32_t channel, uint32_t channels, media::SampleCounter srcOffset,
                        media::SampleCounter count) override;
};

}  // namespace Network
