#pragma once
// Encoded payloads (Opus, compressed PCM, G.726) decoded by the stream's synchronous decoder. A
// header-only packet of an Opus stream conceals one lost frame.
#include <memory>

#include "media/audio_codec_sync.h"
#include "net/packet.h"
#include "rtp/rtp_audio_depacketizer.h"
#include "rtp/rtp_audio_packet_view.h"

namespace Network {

class RtpAudioDepacketizerCompressed : public RtpAudioPacketView, public IRtpAudioDepacketizer {
 public:
  RtpAudioDepacketizerCompressed(std::unique_ptr<Packet>& packet, const RtpTransportContext& context,
                                 std::shared_ptr<media::IAudioStreamDecoderSync> decoder);

  const RtpTransportContext& GetContext() const override { return context_; }
  // The decoder's reading of the payload; without a payload its configured values.
  uint32_t GetChannelCount() const override;
  media::SampleCounter GetFrameCount() const override;
  // Decodes the frame into float, then copies the asked range.
  media::SampleCounter ReadChannels(float* const* dst, media::SampleCounter count, media::SampleCounter srcOffset,
                                    media::SampleCounter dstOffset) override;
  // Decodes the whole frame at dstOffset (count and srcOffset are not used); 0 for a frame of
  // another channel count, an Opus frame of another length, or a short decode.
  media::SampleCounter ReadToBuffer(media::AudioBuffer& dst, media::SampleCounter count,
                                    media::SampleCounter srcOffset, media::SampleCounter dstOffset) override;
  void ReadChannelFloat(float*, uint32_t, uint32_t, media::SampleCounter, media::SampleCounter) override {}

 private:
  const uint8_t* PayloadData() const;
  uint64_t PayloadBytes() const;

  std::shared_ptr<media::IAudioStreamDecoderSync> decoder_;
};

}  // namespace Network
