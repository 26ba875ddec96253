#include "rtp/rtp_packet_check.h"

#include <cstring>

#include "rtp/rtp_header.h"

namespace Network {

namespace {

constexpr uint8_t kPaddingBit = 0x20;
constexpr uint8_t kExtensionBit = 0x10;
constexpr uint8_t kCsrcCountBits = 0x0F;
constexpr size_t kExtensionHeader = 4;
constexpr size_t kFragmentExtension = kRtpFragmentHeaderSize - kRtpHeaderSize;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

RtpPacketFault HeaderFault(const wchar_t* what) { return {RtpDropCause::Header, what}; }

}  // namespace

std::optional<RtpPacketFault> CheckRtpHeader(Packet& packet, bool compressed) {
  const size_t size = packet.Size();
  if (size < kRtpHeaderSize) return HeaderFault(L"shorter than an RTP header");
  uint8_t* p = packet.Data();
  if ((p[0] >> 6) != 2) return HeaderFault(L"RTP version");
  const size_t csrcEnd = kRtpHeaderSize + 4 * size_t(p[0] & kCsrcCountBits);
  if (csrcEnd > size) return HeaderFault(L"CSRC count");

  size_t extension = 0;
  bool fragment = false;
  if (p[0] & kExtensionBit) {
    if (csrcEnd + kExtensionHeader > size) return HeaderFault(L"extension length");
    extension = kExtensionHeader + 4 * size_t(Get16(p + csrcEnd + 2));
    // The fragment extension of compressed frames: the fixed word 00 01 00 00, then the fragment's
    // index and count, 8 bytes in all.
    fragment = compressed && std::memcmp(p + csrcEnd, "\x00\x01\x00\x00", 4) == 0;
    if (fragment) extension = kFragmentExtension;
    if (csrcEnd + extension > size) return HeaderFault(L"extension length");
    if (fragment) {
      const uint16_t index = Get16(p + csrcEnd + 4);
      const uint16_t count = Get16(p + csrcEnd + 6);
      if (index >= count) return HeaderFault(L"fragment index");
    }
  }
  const size_t payloadStart = csrcEnd + extension;
  size_t padding = 0;
  if (p[0] & kPaddingBit) {
    // The last byte counts the padding, itself included.
    padding = p[size - 1];
    if (padding == 0 || padding > size - payloadStart) return HeaderFault(L"padding");
  }

  if (csrcEnd == kRtpHeaderSize && padding == 0 && (extension == 0 || fragment)) return std::nullopt;
  // A CSRC list, padding or an extension the chain does not read: the payload moves behind the
  // fixed header (and the fragment extension).
  size_t to = kRtpHeaderSize;
  if (fragment) {
    std::memmove(p + to, p + csrcEnd, kFragmentExtension);
    to += kFragmentExtension;
  }
  const size_t payload = size - padding - payloadStart;
  std::memmove(p + to, p + payloadStart, payload);
  p[0] = static_cast<uint8_t>(p[0] & ~(kPaddingBit | kCsrcCountBits | (fragment ? 0 : kExtensionBit)));
  packet.Resize(to + payload);
  return std::nullopt;
}

std::optional<RtpPacketFault> CheckRtpPayload(const Packet& packet, const RtpPacketShape& shape) {
  const uint8_t* p = packet.Data();
  if (shape.compressed) {
    // A fragment may be empty: the last one of a frame whose length is a multiple of a fragment.
    if (GetRtpExtension(p)) return std::nullopt;
    if (packet.Size() < kRtpHeaderSize + shape.minFramePayload)
      return RtpPacketFault{RtpDropCause::Length, L"frame too short"};
    return std::nullopt;
  }
  const size_t payload = packet.Size() - kRtpHeaderSize;
  if (shape.frameBytes != 0 && (payload == 0 || payload % shape.frameBytes != 0))
    return RtpPacketFault{RtpDropCause::Length, L"payload not a whole number of frames"};
  return std::nullopt;
}

}  // namespace Network
