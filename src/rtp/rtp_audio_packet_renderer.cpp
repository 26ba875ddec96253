/*
 * Chooses the packet renderer for a stream's codec: OPUS, G726 and AC_OTHER get the one that joins
 * fragments, CompressedPCM the one that fills gaps, and other codecs get null.
 */
#include "rtp/rtp_audio_packet_renderer.h"

#include "rtp/rtp_fragmented_packet_renderer.h"
#include "rtp/rtp_missed_packets_renderer.h"

namespace Network {

std::unique_ptr<IRtpAudioPacketRenderer> CreateRtpAudioPacketRenderer(const RtpStretchReceiverParams& params) {
  switch (params.RtpFormat.GetCodecType()) {
    case media::OPUS:
    case media::G726:
    case media::AC_OTHER:
      return std::make_unique<RtpFragmentedPacketRenderer>(params);
    case media::CompressedPCM:
      return std::make_unique<RtpMissedPacketsRenderer>(params);
    default:
      return nullptr;
  }
}

}  // namespace Network
