/*
 * Turns pushed audio into RTP packets of linear PCM. Init checks the format, then both push
 * entries hand Packetize a write function, and its loop opens a packet if there is none, copies
 * frames in and sends the packet once it is full. packet_ and packetizer_ outlive a push, so the
 * tail of one push and the head of the next can share a packet. A packet that never fills is
 * discarded by the next accepted Init or by the destructor.
 */
#include "rtp_audio_sender_pcm.h"

#include <algorithm>

#include "base/string_format.h"
#include "media/audio_codec_type.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"

namespace Network {

RtpAudioSenderPcm::~RtpAudioSenderPcm() { DropPartialPacket(); }

void RtpAudioSenderPcm::DropPartialPacket() {
  // The packetizer views the packet: it goes first.
  packetizer_.reset();
  packet_.reset();
  stalled_ = false;
}

ErrInfo RtpAudioSenderPcm::Init(const RtpAudioSenderParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpAudioSenderPcm::Init");
  if (!media::IsPcmAudioCodecType(params.RtpFormat.GetCodecType()))
    return result.SetErrorText(StringFormat(L"Can't init RtpAudioSenderPcm with the following codec: %ls",
                                            params.RtpFormat.ToString().c_str()));
  // The pipe has no datagram limit, so without a packet length a packet would have no size.
  if (params.UseTcp && !params.RtpAudioDataLength)
    return result.SetErrorText(L"Can't init RtpAudioSenderPcm: a PCM stream over the packet pipe needs a packet length");
  // An open packet is sized and headed for the old params_, so it must go before the base class
  // takes the new ones. A refused Init returns above and leaves it in place.
  DropPartialPacket();
  return RtpAudioSenderBase::Init(params);
}

std::unique_ptr<Packet> RtpAudioSenderPcm::CreatePacket(size_t bytes) {
  auto packet = std::make_unique<Packet>(bytes);
  packet->Resize(bytes);
  // A buffer too short for the header gets none, since these calls would write past its end.
  if (bytes >= kRtpHeaderSize) {
    InitRtpHeader(packet->Data(), 2);
    SetRtpPayloadType(packet->Data(), GetRtpPayloadType(params_.RtpFormat, params_.ProtocolVersion));
  }
  return packet;
}

void RtpAudioSenderPcm::DoPush(const media::AudioBuffer& buffer) {
  Packetize(buffer.GetFrameCount(), [&](RtpAudioPacketizerPcm& packetizer, int64_t frames, int64_t offset) {
    return packetizer.WriteFrom(buffer, frames, offset);
  });
}

void RtpAudioSenderPcm::DoPushChannels(const std::vector<float*>& channels, uint32_t frames) {
  OnProcessBegin();
  const auto count = static_cast<uint32_t>(channels.size());
  Packetize(frames, [&](RtpAudioPacketizerPcm& packetizer, int64_t wanted, int64_t offset) {
    return packetizer.WriteChannels(channels.data(), count, wanted, offset);
  });
  OnProcessEnd(DurationUs(frames));
}

template <class Write>
void RtpAudioSenderPcm::Packetize(int64_t n, Write&& write) {
  const uint32_t channels = params_.RtpFormat.GetNumChans();
  const int64_t sampleBytes = media::GetSampleTypeInfo(params_.RtpFormat.GetCodecType()).bytesPerSample;
  const int64_t frameBytes = int64_t{channels} * sampleBytes;
  if (frameBytes == 0 || n <= 0) return;
  // Without a configured length the size follows this push, but an open packet keeps the size it
  // was created with; only one opened below uses the new value.
  const int64_t packetFrames = PcmPacketFrames(params_, n);
  int64_t consumed = 0;
  while (n > 0) {
    const int64_t g = std::min(packetFrames, n);
    int64_t w = 0;
    if (g > 0) {
      OnEncodeBegin();
      if (!packet_) {
        packet_ = CreatePacket(static_cast<size_t>(frameBytes * packetFrames) + kRtpHeaderSize);
        packetizer_ = std::make_unique<RtpAudioPacketizerPcm>(packet_, params_);
      }
      w = write(*packetizer_, g, consumed);
      OnEncodeEnd();
    }
    if (w <= 0) {
      // Nothing fits or the source does not match the stream: the rest of this push is dropped.
      if (!stalled_)
        Log(0, StringFormat(L"RtpAudioSender \"%ls\": Push: the packetizer took no frames; pushed audio is dropped",
                            name_.c_str()));
      stalled_ = true;
      break;
    }
    stalled_ = false;
    n -= w;
    consumed += w;
    if (packetizer_->IsFull()) {
      // The count is read before the packetizer goes, and the packetizer goes before its packet is
      // moved away. The timestamp advances after the send, so a packet carries the time of its
      // first frame: 355-frame packets carry 0, 355, 710.
      const int64_t frames = packetizer_->GetWritten();
      packetizer_.reset();
      SendPacket(std::move(packet_));
      AdvanceTimestamp(static_cast<uint64_t>(frames));
    }
  }
}

}  // namespace Network
