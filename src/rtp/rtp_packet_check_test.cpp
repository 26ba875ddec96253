/*
 * Checks the two steps that incoming RTP datagrams pass: CheckRtpHeader, which refuses malformed
 * headers or rewrites the packet into a simpler form, and CheckRtpPayload, which compares the
 * payload with the stream's format. Each test walks a table of datagrams written out byte by byte.
 * The first expects refused packets to stay unchanged, the second compares the whole rewritten
 * packet, and the third covers payload lengths. Case names are put in the trace, so a failure
 * names its row.
 */
#include "rtp/rtp_packet_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtp/rtp_header.h"

namespace Network {
namespace {

using Bytes = std::vector<uint8_t>;

// A version 2 header of type 80, sequence 7, SSRC 0x01020304, then the given bytes.
Bytes Rtp(uint8_t byte0, Bytes rest) {
  // The 12 bytes of the fixed header. Only byte0 varies, and it carries the version, the padding
  // and extension bits and the CSRC count.
  Bytes p{byte0, 80, 0, 7, 0, 0, 0, 0, 1, 2, 3, 4};
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

Packet ToPacket(const Bytes& bytes) {
  Packet p;
  p.Append(bytes.data(), bytes.size());
  return p;
}

TEST(RtpPacketCheckTest, MalformedHeadersAreRefusedByField) {
  struct Case {
    const char* name;
    Bytes datagram;
    bool compressed;
    const wchar_t* what;
  };
  // Most rows miss the limit narrowly. Two CSRCs need 12 + 8 = 20 bytes and 19 are there; 15 need
  // 72 and 68 are there. Padding into the CSRC list asks for 6 bytes when 2 lie behind the list.
  // The cut fragment extension has its 4-byte start but not all 8 bytes.
  const Case cases[] = {
      {"shorter than a header", Bytes{0x80, 80, 0, 7, 0, 0, 0, 0, 1, 2, 3}, false, L"shorter than an RTP header"},
      {"version 0", Rtp(0x00, {1, 2, 3, 4}), false, L"RTP version"},
      {"version 1", Rtp(0x40, {1, 2, 3, 4}), false, L"RTP version"},
      {"version 3", Rtp(0xC0, {1, 2, 3, 4}), false, L"RTP version"},
      {"CSRC list past the end", Rtp(0x82, {9, 9, 9, 9, 9, 9, 9}), false, L"CSRC count"},
      {"15 CSRCs in a short datagram", Rtp(0x8F, Bytes(56, 0)), false, L"CSRC count"},
      {"extension header cut", Rtp(0x90, {0xBE, 0xDE, 0}), false, L"extension length"},
      {"extension length past the end", Rtp(0x90, {0xBE, 0xDE, 0, 2, 1, 2, 3, 4}), false, L"extension length"},
      {"extension after CSRCs past the end", Rtp(0x91, {9, 9, 9, 9, 0xBE, 0xDE, 0, 1}), false,
       L"extension length"},
      {"fragment extension cut", Rtp(0x90, {0, 1, 0, 0, 0, 0, 0}), true, L"extension length"},
      {"fragment index not below the count", Rtp(0x90, {0, 1, 0, 0, 0, 3, 0, 3, 5}), true, L"fragment index"},
      {"fragment count 0", Rtp(0x90, {0, 1, 0, 0, 0, 0, 0, 0}), true, L"fragment index"},
      {"padding count 0", Rtp(0xA0, {1, 2, 3, 0}), false, L"padding"},
      {"padding past the payload", Rtp(0xA0, {1, 2, 3, 5}), false, L"padding"},
      {"padding into the CSRC list", Rtp(0xA1, {9, 9, 9, 9, 1, 6}), false, L"padding"},
      {"padding on a bare header", Rtp(0xA0, {}), false, L"padding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packet p = ToPacket(c.datagram);
    const auto fault = CheckRtpHeader(p, c.compressed);
    // An assertion that ends the test, because the lines below dereference the fault.
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->cause, RtpDropCause::Header);
    EXPECT_STREQ(fault->what, c.what);
    // The checks come before the first write, so a refused packet can still be counted or logged
    // as received.
    EXPECT_EQ(p.Vector(), c.datagram);  // left as it came
  }
}

TEST(RtpPacketCheckTest, WellFormedHeadersAreReducedToTheChainsForm) {
  struct Case {
    const char* name;
    Bytes datagram;
    bool compressed;
    Bytes expected;
  };
  // For the row with CSRC, extension and padding the payload starts at 12 + 4 + 8 = 24 of 28
  // bytes; 2 bytes of padding leave {1, 2}, moved to offset 12. The bits of removed parts are
  // cleared as well, so byte 0 goes from B1 to 80. A fragment keeps its extension bit and ends as
  // 90. The bytes 00 01 00 00 mean a fragment just for compressed streams; on PCM they are an
  // extension of length 0, and what follows them is payload.
  const Case cases[] = {
      {"plain", Rtp(0x80, {1, 2, 3, 4}), false, Rtp(0x80, {1, 2, 3, 4})},
      {"bare header", Rtp(0x80, {}), false, Rtp(0x80, {})},
      {"two CSRCs", Rtp(0x82, {9, 9, 9, 9, 8, 8, 8, 8, 1, 2, 3, 4}), false, Rtp(0x80, {1, 2, 3, 4})},
      {"padding", Rtp(0xA0, {1, 2, 3, 4, 0, 0, 3}), false, Rtp(0x80, {1, 2, 3, 4})},
      {"padding that is all the payload", Rtp(0xA0, {0, 2}), false, Rtp(0x80, {})},
      {"CSRC, extension and padding", Rtp(0xB1, {9, 9, 9, 9, 0xBE, 0xDE, 0, 1, 7, 7, 7, 7, 1, 2, 0, 2}), false,
       Rtp(0x80, {1, 2})},
      {"extension on PCM", Rtp(0x90, {0xBE, 0xDE, 0, 1, 7, 7, 7, 7, 1, 2, 3, 4}), false, Rtp(0x80, {1, 2, 3, 4})},
      {"fragment word on PCM is a 4-byte extension", Rtp(0x90, {0, 1, 0, 0, 0, 0, 0, 1, 5}), false,
       Rtp(0x80, {0, 0, 0, 1, 5})},
      {"other extension on a compressed frame", Rtp(0x90, {0xBE, 0xDE, 0, 1, 7, 7, 7, 7, 5}), true, Rtp(0x80, {5})},
      {"fragment", Rtp(0x90, {0, 1, 0, 0, 0, 1, 0, 3, 5, 6}), true, Rtp(0x90, {0, 1, 0, 0, 0, 1, 0, 3, 5, 6})},
      {"empty last fragment", Rtp(0x90, {0, 1, 0, 0, 0, 2, 0, 3}), true, Rtp(0x90, {0, 1, 0, 0, 0, 2, 0, 3})},
      {"fragment behind a CSRC, padded", Rtp(0xB1, {9, 9, 9, 9, 0, 1, 0, 0, 0, 0, 0, 1, 5, 1}), true,
       Rtp(0x90, {0, 1, 0, 0, 0, 0, 0, 1, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packet p = ToPacket(c.datagram);
    const auto fault = CheckRtpHeader(p, c.compressed);
    // The text is read just when there is a fault, since dereferencing an empty optional is
    // undefined.
    EXPECT_FALSE(fault) << (fault ? fault->what : L"");
    EXPECT_EQ(p.Vector(), c.expected);
  }
}

TEST(RtpPacketCheckTest, PayloadMustFitTheStreamsFormat) {
  // The values are the compressed flag, the bytes per PCM frame and the smallest payload of a
  // compressed frame. Stereo 16-bit has 2 * 2 = 4 bytes per frame, so 8 bytes fit and 6 leave a
  // remainder of 2.
  const RtpPacketShape stereo16{false, 4, 1};
  const RtpPacketShape opus{true, 0, 1};
  // The minimum of 4 lets a frame through that is nothing but its header, and refuses one of 3
  // bytes.
  const RtpPacketShape compressedPcm{true, 0, 4};
  struct Case {
    const char* name;
    RtpPacketShape shape;
    Bytes datagram;
    bool fits;
  };
  const Case cases[] = {
      {"PCM of whole frames", stereo16, Rtp(0x80, Bytes(8, 1)), true},
      {"PCM without a frame", stereo16, Rtp(0x80, {}), false},
      {"PCM with half a frame more", stereo16, Rtp(0x80, Bytes(6, 1)), false},
      {"PCM of one byte", stereo16, Rtp(0x80, {1}), false},
      {"Opus frame", opus, Rtp(0x80, {1}), true},
      {"empty Opus frame", opus, Rtp(0x80, {}), false},
      {"empty fragment", opus, Rtp(0x90, {0, 1, 0, 0, 0, 1, 0, 2}), true},
      {"compressed-PCM frame header", compressedPcm, Rtp(0x80, {3, 2, 0, 10}), true},
      {"compressed-PCM frame cut in its header", compressedPcm, Rtp(0x80, {3, 2, 0}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // CheckRtpPayload subtracts the header size without testing for it, so it relies on packets
    // that CheckRtpHeader has passed; Rtp supplies the full 12 bytes here. An empty fragment fits
    // although an empty Opus frame does not, because the extension is looked at before the length.
    const auto fault = CheckRtpPayload(ToPacket(c.datagram), c.shape);
    EXPECT_EQ(!fault, c.fits);
    if (fault) {
      EXPECT_EQ(fault->cause, RtpDropCause::Length);
    }
  }
}

}  // namespace
}  // namespace Network
