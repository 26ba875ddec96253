/*
 * Joins the fragments of a compressed audio frame into one RTP packet and hands it to a callback.
 * Init has to store the callback before Process is given a packet. A packet without the extension
 * bit goes straight to the callback; fragments gather in frame_, which keeps the header of the
 * first one to arrive. A running sum of the fragment positions, checked when the last index comes
 * in, decides whether the frame goes out with its payload or as a bare header.
 */
#include "rtp/rtp_fragmented_packet_renderer.h"

#include <algorithm>
#include <utility>

#include "base/string_format.h"
#include "rtp/rtp_header.h"

namespace Network {

RtpFragmentedPacketRenderer::RtpFragmentedPacketRenderer(const RtpStretchReceiverParams& params)
    : context_(params) {}

void RtpFragmentedPacketRenderer::Reset() {
  DropFrame();
  lastTimestamp_ = 0;
}

// The packet and the sum describe the same frame, so they are cleared together; a leftover sum
// would spoil the completeness test of the next frame.
void RtpFragmentedPacketRenderer::DropFrame() {
  frame_.reset();
  fragmentSum_ = 0;
}

ErrInfo RtpFragmentedPacketRenderer::Init(Callback callback) {
  ErrInfo err = ERR_INFO_HERE("Network::RtpFragmentedPacketRenderer::Init");
  if (!context_.RtpFormat.IsValid() || !context_.RtpFormat.IsCompressed())
    return err.SetErrorText(StringFormat(L"RtpFragmentedPacketRenderer: Can't initialize - invalid audio format (%ls)",
                                         context_.RtpFormat.ToString().c_str()));
  if (!callback) return err.SetErrorText(L"RtpFragmentedPacketRenderer: Can't initialize - callback is not set");
  callback_ = std::move(callback);
  return err;
}

ErrInfo RtpFragmentedPacketRenderer::Process(std::unique_ptr<Packet> packet) {
  ErrInfo err = ERR_INFO_HERE("Network::RtpFragmentedPacketRenderer::Process");
  // Null is handled ahead of the callback check, so it returns without an error even before Init.
  if (!packet) {
    DropFrame();
    return err;
  }
  if (!callback_) return err.SetErrorText(L"RtpPacketRenderer: Can't process packet - not initialized yet");
  if (packet->Size() < kRtpHeaderSize) return err;
  const uint8_t* bytes = packet->Data();
  if (!GetRtpExtension(bytes)) {
    callback_(std::move(packet));
    return err;
  }
  if (packet->Size() < kRtpFragmentHeaderSize) return err;

  const uint32_t ts = GetRtpTimestamp(bytes);
  // Serial-number order: a timestamp past the 32-bit wrap is still the newer one.
  if (static_cast<int32_t>(ts - lastTimestamp_) > 0) Reset();
  if (!frame_) {
    frame_ = Packet::Create(context_.GetMaxPayloadSize() + kRtpHeaderSize);
    frame_->Append(bytes, kRtpHeaderSize);
    // The joined packet has no fragment fields after its header, so the extension bit copied from
    // the fragment must go.
    SetRtpExtension(frame_->Data(), false);
    lastTimestamp_ = ts;
  }
  const uint16_t idx = GetRtpFragmentIndex(bytes);
  const uint16_t cnt = GetRtpFragmentCount(bytes);
  // The datagrams must not size the allocation: a frame past what its count can carry is dropped.
  const size_t piece = packet->Size() - kRtpFragmentHeaderSize;
  const size_t bound = std::min(static_cast<size_t>(cnt) * kRtpMaxFragmentPayload, kMaxFrameBytes);
  if (frame_->Size() - kRtpHeaderSize + piece > bound) {
    DropFrame();
    return err;
  }
  frame_->Append(bytes + kRtpFragmentHeaderSize, piece);
  // Counting from 1 makes the loss of index 0 show up in the sum as well.
  fragmentSum_ += static_cast<uint32_t>(idx) + 1;
  if (static_cast<uint32_t>(idx) + 1 < cnt) return err;

  // For a count of 3 the full sum is 1 + 2 + 3 = 6. Without index 1 it is only 4, and the payload
  // is cut off while the header with its timestamp still goes out.
  const uint32_t complete = static_cast<uint32_t>(cnt) * (static_cast<uint32_t>(cnt) + 1) / 2;
  if (fragmentSum_ != complete) frame_->Resize(kRtpHeaderSize);
  fragmentSum_ = 0;
  callback_(std::move(frame_));
  return err;
}

}  // namespace Network
