/*
 * Fills gaps in a stream of compressed RTP packets so that the receiver of the callback sees
 * continuous time. Process compares each packet's timestamp with the one expected next, sends
 * silence packets for the difference and then passes the packet on. The callback returns how many
 * samples it got from the packet, and that sets the next expected timestamp. Init has to succeed
 * before Process accepts packets.
 */
#include "rtp/rtp_missed_packets_renderer.h"

#include <algorithm>
#include <utility>

#include "base/string_format.h"
#include "media/compressed_pcm_parameters.h"
#include "rtp/compressed_pcm_frame_header.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"

namespace Network {

// The limit counts packets, not samples; Process multiplies it by the samples per packet.
RtpMissedPacketsRenderer::RtpMissedPacketsRenderer(const RtpStretchReceiverParams& params)
    : context_(params), maxMissedFrames_(2 * params.QueueSize) {}

// The next packet is then taken as a new start, with no gap measured before it.
void RtpMissedPacketsRenderer::Reset() { nextTimestamp_.reset(); }

ErrInfo RtpMissedPacketsRenderer::Init(Callback callback) {
  ErrInfo err = ERR_INFO_HERE("Network::RtpMissedPacketsRenderer::Init");
  if (!context_.RtpFormat.IsValid() || !context_.RtpFormat.IsCompressed())
    return err.SetErrorText(StringFormat(L"RtpMissedPacketsRenderer: Can't initialize - invalid audio format (%ls)",
                                         context_.RtpFormat.ToString().c_str()));
  if (!callback) return err.SetErrorText(L"RtpMissedPacketsRenderer: Can't initialize - callback is not set");
  callback_ = std::move(callback);
  return err;
}

// The silence is a frame header with a sample count and no sample data. Formats without compressed
// PCM parameters yield nullptr, which Process hands to the callback, so the callback has to accept
// null as a lost packet.
std::unique_ptr<Packet> RtpMissedPacketsRenderer::MakeSilence(uint32_t frames) const {
  auto base = context_.RtpFormat.GetCodecParameters();
  const auto* params = base ? base->AsCompressedPcm() : nullptr;
  if (!params) return nullptr;
  CompressedPcmFrameHeader header;
  header.SampleKind = CompressedPcmFrameHeader::SampleKindOf(params->PcmCodecType);
  header.Channels = static_cast<uint8_t>(context_.RtpFormat.GetNumChans());
  header.Frames = static_cast<uint16_t>(frames);
  const std::string frame = header.ToBytes();
  auto packet = Packet::Create(kRtpHeaderSize + frame.size());
  packet->Resize(kRtpHeaderSize);
  InitRtpHeader(packet->Data(), 2);
  SetRtpPayloadType(packet->Data(), GetRtpPayloadType(context_.RtpFormat, context_.ProtocolVersion));
  packet->Append(frame.data(), frame.size());
  return packet;
}

ErrInfo RtpMissedPacketsRenderer::Process(std::unique_ptr<Packet> packet) {
  ErrInfo err = ERR_INFO_HERE("Network::RtpMissedPacketsRenderer::Process");
  if (!packet) return err;
  if (!callback_) return err.SetErrorText(L"RtpPacketRenderer: Can't process packet - not initialized yet");
  if (packet->Size() < kRtpHeaderSize) return err;
  const uint32_t ts = GetRtpTimestamp(packet->Data());
  if (nextTimestamp_) {
    const std::optional<uint32_t> f = context_.GetPacketSamples();
    // A packet length of 0 would never cover the gap.
    if (!f || *f == 0) {
      err.SetErrorText(L"Couldn't calculate frame size, RtpContext is corrupted");
    } else {
      // Unsigned subtraction carries over the 32-bit wrap: expected 4294967200 and received 160
      // gives 256. A packet from the past gives a huge gap and ends in the error below.
      uint32_t gap = ts - *nextTimestamp_;
      if (static_cast<uint64_t>(gap) > static_cast<uint64_t>(maxMissedFrames_) * *f) {
        err.SetErrorText(StringFormat(L"Too many missed samples: %u", gap));
      } else {
        // A gap of 1000 samples with 480 per packet becomes 480, 480 and 40.
        while (gap > 0) {
          const uint32_t n = std::min(*f, gap);
          callback_(MakeSilence(n));
          gap -= n;
        }
      }
    }
  }
  // Reached after a gap error too: the packet is still delivered and the expected time starts
  // again from it.
  const media::SampleCounter frames = callback_(std::move(packet));
  nextTimestamp_ = ts + static_cast<uint32_t>(frames.Get());
  return err;
}

}  // namespace Network
