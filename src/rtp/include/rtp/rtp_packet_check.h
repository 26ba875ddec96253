#pragma once
// The receiver's check of one datagram against the RTP header rules and its stream's format. A
// datagram that passes is brought into the form the receive chain reads: the fixed header, the
// fragment extension only on a compressed stream, then the payload (no CSRC list, no padding).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "net/packet.h"

namespace Network {

// Why the receiver refused a datagram.
enum class RtpDropCause : uint8_t {
  Source,       // from a host that is not the server's
  Header,       // not RTP version 2, or its CSRC list, extension or padding does not fit
  PayloadType,  // not the stream's payload type
  Length,       // the payload does not fit the stream's format
  Ssrc,         // another stream while the current one plays
  Oversize,     // longer than the socket's datagrams
};
constexpr size_t kRtpDropCauseCount = 6;

// What a stream's datagrams must look like; built once per stream.
struct RtpPacketShape {
  bool compressed = false;
  // PCM: the payload is a whole, non-zero number of frames of this many bytes.
  uint32_t frameBytes = 0;
  // Compressed: the smallest payload of a frame that is not split into fragments.
  uint32_t minFramePayload = 1;
};

struct RtpPacketFault {
  RtpDropCause cause;
  const wchar_t* what;  // a static text naming the broken field
};

// Checks the datagram's header (version 2, CSRC list, extension and padding inside the datagram).
// On success the packet is reduced in place to the receive chain's form and nothing is returned.
// The payload is checked separately, once the payload type has been accepted.
std::optional<RtpPacketFault> CheckRtpHeader(Packet& packet, bool compressed);
// The payload of a datagram that passed CheckRtpHeader, against the stream's shape.
std::optional<RtpPacketFault> CheckRtpPayload(const Packet& packet, const RtpPacketShape& shape);

}  // namespace Network
