/*
 * Reads and writes the fields of an RTP header, and of the fragment extension behind it, directly
 * in a byte buffer. Multi-byte fields go through the small Put and Get helpers, most significant
 * byte first. No function here checks a length: the caller must supply 12 bytes for the header
 * fields and 20 for the fragment fields.
 */
#include "rtp/rtp_header.h"

#include "rtp/rtp_payload_type.h"

namespace Network {

namespace {
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v >> 16));
  Put16(p + 2, static_cast<uint16_t>(v));
}
// The first half is widened before the shift; as a promoted int, a value of 0x8000 or more would
// overflow when moved up 16 bits.
uint32_t Get32(const uint8_t* p) { return uint32_t{Get16(p)} << 16 | Get16(p + 2); }
}  // namespace

void InitRtpHeader(uint8_t* header, uint8_t version) {
  for (size_t i = 0; i < kRtpHeaderSize; ++i) header[i] = 0;
  // The version sits in the top two bits, so version 2 gives a first byte of 0x80.
  header[0] = static_cast<uint8_t>((version & 0x03) << 6);
}

void SetRtpPayloadType(uint8_t* header, uint8_t type) {
  // The top bit of this byte is the RTP marker, not part of the type, and is kept.
  header[1] = static_cast<uint8_t>((header[1] & 0x80) | (type & 0x7F));
}
uint8_t GetRtpPacketPayloadType(const uint8_t* header) { return header[1] & 0x7F; }

void SetRtpExtension(uint8_t* header, bool on) {
  header[0] = static_cast<uint8_t>(on ? header[0] | 0x10 : header[0] & ~0x10);
}
bool GetRtpExtension(const uint8_t* header) { return (header[0] & 0x10) != 0; }

void SetRtpSequence(uint8_t* header, uint16_t sequence) { Put16(header + 2, sequence); }
uint16_t GetRtpSequence(const uint8_t* header) { return Get16(header + 2); }
void SetRtpTimestamp(uint8_t* header, uint32_t timestamp) { Put32(header + 4, timestamp); }
uint32_t GetRtpTimestamp(const uint8_t* header) { return Get32(header + 4); }
void SetRtpSsrc(uint8_t* header, uint32_t ssrc) { Put32(header + 8, ssrc); }
uint32_t GetRtpSsrc(const uint8_t* header) { return Get32(header + 8); }

bool IsKnownRtpPacket(const uint8_t* header) {
  return IsKnownRtpPayloadType(GetRtpPacketPayloadType(header));
}

uint16_t GetRtpFragmentCountForFrame(size_t frameBytes) {
  // An empty frame gives 1, and a frame of exactly kRtpMaxFragmentPayload bytes gives 2.
  return static_cast<uint16_t>(frameBytes / kRtpMaxFragmentPayload + 1);
}

// Fills bytes 12 to 19 only. The extension bit in byte 0 has to be set separately with
// SetRtpExtension.
void SetRtpFragmentExtension(uint8_t* packet, uint16_t index, uint16_t count) {
  Put32(packet + 12, 0x00010000u);
  Put16(packet + 16, index);
  Put16(packet + 18, count);
}
uint16_t GetRtpFragmentIndex(const uint8_t* packet) { return Get16(packet + 16); }
uint16_t GetRtpFragmentCount(const uint8_t* packet) { return Get16(packet + 18); }

}  // namespace Network
