/*
 * Checks how socket addresses are parsed, printed and compared, and how a packet buffer grows,
 * shrinks and drops bytes from its front. The address tests use numeric hosts where they can, so
 * that most results don't depend on a name server. A failed lookup is observed through a fake
 * process log, which the test has to install and take out again.
 */
#include "net/sock_addr.h"

#include <cstring>

#include <gtest/gtest.h>

#include "net/packet.h"
#include "testing/net_test_log.h"

namespace {

using Network::Packet;
using Network::SockAddr;

TEST(SockAddr, DefaultIsTheUnsetMarker) {
  SockAddr a;
  EXPECT_FALSE(a.IsAddrSet());
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(a.ToString(), L"0.255.255.0");
  EXPECT_EQ(a.AddrToString(), L"0.255.255.0");
  EXPECT_EQ(a.In().sin_family, AF_INET);
}

TEST(SockAddr, ParsesAndPrints) {
  struct Case {
    const wchar_t* text;
    bool result;
    bool set;
    bool valid;
    const wchar_t* printed;
  };
  // The last row resolves, but to the unset marker: the result is false while the port stays in
  // the printed text.
  const Case cases[] = {
      {L"10.0.0.1:15351", true, true, true, L"10.0.0.1:15351"},
      {L"10.0.0.1:", true, true, false, L"10.0.0.1"},
      {L"10.0.0.1: 80x", true, true, true, L"10.0.0.1:80"},     // blanks, stops at a non-digit
      {L"10.0.0.1:70000", true, true, true, L"10.0.0.1:4464"},  // low 16 bits
      {L"10.0.0.1", false, false, false, L"0.255.255.0"},
      {L":80", false, false, false, L"0.255.255.0"},
      {L"0.255.255.0:80", false, false, false, L"0.255.255.0:80"},
  };
  for (const Case& c : cases) {
    SockAddr a(L"192.168.1.1", 1);  // a set address must be reset by every parse
    EXPECT_EQ(a.SetFromString(c.text), c.result) << c.text;
    EXPECT_EQ(a.IsAddrSet(), c.set) << c.text;
    EXPECT_EQ(a.IsValid(), c.valid) << c.text;
    EXPECT_EQ(a.ToString(), c.printed) << c.text;
  }
  SockAddr a;
  ASSERT_TRUE(a.SetFromString(std::wstring(L"10.0.0.1:15351")));
  // Reads the port as raw bytes to check network order: 15351 is 0x3BF7, so 0x3B comes first.
  const auto* port = reinterpret_cast<const uint8_t*>(&a.In().sin_port);
  EXPECT_EQ(port[0], 0x3B);
  EXPECT_EQ(port[1], 0xF7);
  EXPECT_EQ(a.AddrToString(), L"10.0.0.1");
  EXPECT_TRUE(SockAddr(L"localhost", 80) == SockAddr(L"127.0.0.1", 80));
}

TEST(SockAddr, EmptyOrUnknownHostFails) {
  auto log = Network::net_testing::MakeLog(true);
  // SockAddr has no log of its own; its failures go to the process log.
  cmn::SetProcessLog(log);
  SockAddr a;
  EXPECT_FALSE(a.Set(static_cast<const wchar_t*>(nullptr), 80));
  EXPECT_FALSE(a.Set(L"", 80));
  EXPECT_FALSE(a.IsAddrSet());
  // A missing host is refused before any lookup, so nothing is logged for it.
  EXPECT_TRUE(log->Lines().empty());
  EXPECT_FALSE(a.Set(L"no-such-host.invalid", 80));
  EXPECT_FALSE(a.IsAddrSet());
  EXPECT_TRUE(log->Contains(L"Can not resolve host name 'no-such-host.invalid'"));
  EXPECT_TRUE(log->Contains(L"Network::SockAddr::Set"));
  cmn::SetProcessLog(nullptr);
}

TEST(SockAddr, EqualityIgnoresTheZeroBytes) {
  SockAddr a(L"10.1.2.3", 5000);
  SockAddr b = a;
  // Memory comparison of the two structures would now differ; the operator compares family, port
  // and address alone.
  std::memset(b.In().sin_zero, 0xAB, sizeof b.In().sin_zero);
  EXPECT_TRUE(a == b);
  b.In().sin_port = htons(5001);
  EXPECT_FALSE(a == b);
}

TEST(Packet, AppendResizeErase) {
  Packet p(16);
  EXPECT_GE(p.Capacity(), 16u);
  // A null source or a zero length must leave the packet unchanged.
  p.Append(nullptr, 4);
  p.Append("abcd", 0);
  EXPECT_EQ(p.Size(), 0u);
  p.Append("abcd", 4);
  p.Resize(8);
  // Growing fills the new bytes with zeros.
  EXPECT_EQ(p.Vector(), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 0, 0, 0, 0}));
  p.Resize(4);
  EXPECT_EQ(p.Vector(), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));

  Packet q;
  q.Append("0123456789", 10);
  q.EraseFront(3);
  EXPECT_EQ(std::string(q.Vector().begin(), q.Vector().end()), "3456789");
  // Seven bytes are left, so erasing ten must stop at the end and leave the packet empty.
  q.EraseFront(10);
  EXPECT_EQ(q.Size(), 0u);
  auto r = Packet::Create(1472);
  EXPECT_GE(r->Capacity(), 1472u);
  EXPECT_EQ(r->Size(), 0u);
}

}  // namespace
