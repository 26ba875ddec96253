/*
 * Turns a PCM codec type into its sample kind code and packs the fields by shifts, so the bytes do
 * not depend on the host's byte order.
 */
#include "rtp/compressed_pcm_frame_header.h"

#include "media/audio_codec_type.h"

namespace Network {

uint8_t CompressedPcmFrameHeader::SampleKindOf(int32_t pcmCodecType) {
  switch (pcmCodecType) {
    case media::PCM16Fixed:
      return 1;
    case media::PCM24Fixed:
      return 2;
    case media::PCM32Fixed:
      return 3;
    case media::PCM32Float:
      return 4;
    default:
      return 0;
  }
}

std::string CompressedPcmFrameHeader::ToBytes() const {
  std::string bytes(4, '\0');
  // FrameKind 3 with SampleKind 2 gives 3 | 8 = 11.
  bytes[0] = static_cast<char>((FrameKind & 3) | ((SampleKind & 7) << 2));
  bytes[1] = static_cast<char>(Channels);
  bytes[2] = static_cast<char>(Frames >> 8);
  bytes[3] = static_cast<char>(Frames & 0xFF);
  return bytes;
}

}  // namespace Network
