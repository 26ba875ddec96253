/*
 * Presents the payload behind a packet's RTP header as an audio buffer without copying it, so
 * writes to the buffer change the packet. The view refers to the caller's packet pointer, which
 * must outlive it; without payload there is no buffer and IsValid() is false.
 */
#include "rtp/rtp_audio_packet_view.h"

#include <utility>

#include "rtp/rtp_header.h"

namespace Network {

RtpAudioPacketView::RtpAudioPacketView(std::unique_ptr<Packet>& packet, const RtpTransportContext& context)
    : packet_(packet), context_(context) {
  auto format = std::make_shared<media::AudioFormat>(context.RtpFormat);
  format->SetCodecType(media::ToLsbFirstType(format->GetCodecType()));
  if (packet_ && packet_->Size() > kRtpHeaderSize) {
    const uint64_t bytes = packet_->Size() - kRtpHeaderSize;
    buffer_ = media::AudioBuffer::Wrap(std::move(format), packet_->Data() + kRtpHeaderSize, bytes, bytes);
  }
}

RtpAudioPacketView::~RtpAudioPacketView() = default;

bool RtpAudioPacketView::IsValid() const { return buffer_ && buffer_->IsValid(); }

// Swaps the outer bytes of each interleaved 24-bit sample, in place. A second call would undo the
// first.
void RtpAudioPacketView::SwapLegacy24BitSamples() {
  if (context_.ProtocolVersion > RtpProtocolLegacyCorrection || !buffer_) return;
  const media::SampleTypeInfo& info = media::GetSampleTypeInfo(buffer_->GetCodecType());
  if (info.bytesPerSample != 3 || info.isPlanar) return;
  uint8_t* p = buffer_->GetData();
  const uint64_t groups = buffer_->GetDataSize() / 3;
  for (uint64_t i = 0; i < groups; ++i, p += 3) std::swap(p[0], p[2]);
}

}  // namespace Network
