#pragma once
// The 12-byte RTP fixed header (big-endian fields) and the 8-byte fragment extension that follows
// it when the X bit is set. The accessors work on raw bytes; the caller guarantees the length.
#include <cstddef>
#include <cstdint>

namespace Network {

constexpr size_t kRtpHeaderSize = 12;
constexpr size_t kRtpFragmentHeaderSize = 20;  // header plus the extension
constexpr size_t kRtpMaxDatagramSize = 1472;   // what the sender's sockets are opened for
// The receive sockets' buffer: the system's default (about 200 KB) holds a few milliseconds of a
// datagram flood, so any pause of the receiving thread would lose the server's packets with it.
constexpr uint32_t kRtpRecvBufferSize = 4u << 20;
constexpr size_t kRtpMaxFragmentPayload = kRtpMaxDatagramSize - kRtpFragmentHeaderSize;  // 1452
constexpr size_t kRtpMaxUnfragmentedFrame = kRtpMaxDatagramSize - kRtpHeaderSize;        // 1460

// Zeroes the 12 header bytes and puts the version into bits 7-6 of byte 0.
void InitRtpHeader(uint8_t* header, uint8_t version);

// Bits 6-0 of byte 1; the marker bit is kept.
void SetRtpPayloadType(uint8_t* header, uint8_t type);
uint8_t GetRtpPacketPayloadType(const uint8_t* header);

// Bit 4 of byte 0.
void SetRtpExtension(uint8_t* header, bool on);
bool GetRtpExtension(const uint8_t* header);

void SetRtpSequence(uint8_t* header, uint16_t sequence);
uint16_t GetRtpSequence(const uint8_t* header);
void SetRtpTimestamp(uint8_t* header, uint32_t timestamp);
uint32_t GetRtpTimestamp(const uint8_t* header);
void SetRtpSsrc(uint8_t* header, uint32_t ssrc);
uint32_t GetRtpSsrc(const uint8_t* header);

bool IsKnownRtpPacket(const uint8_t* header);

// Fragments of an encoded frame of `frameBytes` bytes sent over UDP: floor(len / 1452) + 1 as a
// 16-bit number, so an exact multiple ends with an empty fragment; 0 means the frame is not sent.
uint16_t GetRtpFragmentCountForFrame(size_t frameBytes);
// Writes 00 01 00 00, the index and the count into bytes 12..19 (the packet holds at least 20).
void SetRtpFragmentExtension(uint8_t* packet, uint16_t index, uint16_t count);
uint16_t GetRtpFragmentIndex(const uint8_t* packet);
uint16_t GetRtpFragmentCount(const uint8_t* packet);

}  // namespace Network
