#include "net/ipv4_adapter_table.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/net_adapters.h"

namespace {

uint32_t Ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  // inet_pton writes network byte order, while Ipv4AddrMask wants a plain number with the first
  // octet in the top byte.
  return ntohl(a.s_addr);
}

}  // namespace

TEST(ParseIpv4Parts, Texts) {
  struct Case {
    const wchar_t* text;
    std::array<uint16_t, 4> parts;
  };
  // One unreadable part or a wrong number of parts clears the whole result: "10.0.0.x" leaves no
  // 10 behind.
  const Case cases[] = {
      {L"10.0.0.1", {10, 0, 0, 1}},
      {L" 10.0.0.1", {10, 0, 0, 1}},
      {L"10.0.0.1x", {10, 0, 0, 1}},        // the rest of a part is ignored
      {L"10.0.0.70000", {10, 0, 0, 4464}},  // low 16 bits
      {L"srv.local", {0, 0, 0, 0}},
      {L"10.0.0.x", {0, 0, 0, 0}},            // no number: never an exception
      {L"10.0.0.99999999999", {0, 0, 0, 0}},  // beyond 32 bits
      {L"1.2.3", {0, 0, 0, 0}},
      {L"1.2.3.4.5", {0, 0, 0, 0}},
      {L"", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIpv4Parts(c.text).part, c.parts) << c.text;
  EXPECT_EQ(ParseIpv4Parts(L"192.168.1.7").ToString(), "192.168.1.7");
}

TEST(Ipv4AddrMask, TextsAndSubnetUnderTheWholeMask) {
  const Ipv4AddrMask slash24{Ip("192.168.1.10"), Ip("255.255.255.0")};
  EXPECT_EQ(slash24.AddrToString(), L"192.168.1.10");
  EXPECT_EQ(slash24.MaskToString(), L"255.255.255.0");
  const Ipv4AddrMask slash16{Ip("172.16.5.4"), Ip("255.255.0.0")};
  const Ipv4AddrMask slash28{Ip("10.1.1.20"), Ip("255.255.255.240")};
  // The same address as its server text below, so that only the missing mask can cause the
  // refusal.
  const Ipv4AddrMask noMask{Ip("10.1.1.20"), 0};
  struct Case {
    const Ipv4AddrMask& entry;
    const wchar_t* server;
    bool expected;
  };
  const Case cases[] = {
      {slash24, L"192.168.1.200", true},  {slash24, L"192.168.2.10", false},
      {slash16, L"172.16.200.1", true},  // the three-octet rule would refuse this
      {slash16, L"172.17.5.4", false},    {slash28, L"10.1.1.17", true},
      {slash28, L"10.1.1.40", false},  // the three-octet rule would accept this
      {slash24, L"server.local", false},  {slash24, L"192.168.1.x", false},
      {slash24, L"192.168.1.300", false}, {noMask, L"10.1.1.20", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.entry.IsInSubnet(ParseIpv4Parts(c.server)), c.expected) << c.server;
}

TEST(MacAddress, ToString) {
  EXPECT_EQ(MacAddress::ToString({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}), L"00:1a:2b:3c:4d:5e");
  EXPECT_EQ(MacAddress::ToString({0x11, 0x22, 0x33, 0x44, 0x55, 0x11}), L"11:22:33:44:55:11");
  EXPECT_EQ(MacAddress::ToString({}), L"");
}

TEST(Ipv4AdapterTable, KeepsUpAdaptersWithAnAddressOrAMac) {
  using platform::NetAdapter;
  std::vector<NetAdapter> list(5);
  list[0] = {"eth1",
             true,
             {{Ip("192.168.1.10"), Ip("255.255.255.0")}, {0, 0}, {Ip("10.0.0.5"), Ip("255.0.0.0")}},
             {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}};
  // Has both an address and a MAC, so only its down state can keep it out.
  list[1] = {"down0", false, {{Ip("192.168.9.9"), Ip("255.255.255.0")}}, {1, 2, 3, 4, 5, 6}};
  // Up but with nothing to list; it must not leave an empty row.
  list[2] = {"bare", true, {}, {}};
  list[3] = {"eth0", true, {}, {0x11, 0x22, 0x33, 0x44, 0x55, 0x11}};
  list[4] = {"lo", true, {{Ip("127.0.0.1"), Ip("255.0.0.0")}}, {}, true};
  const Ipv4AdapterTable table(list);
  ASSERT_EQ(table.Get().size(), 3u);
  auto it = table.begin();
  EXPECT_EQ(it->first, L"eth0");  // name order
  EXPECT_TRUE(it->second.addresses.empty());
  ++it;
  EXPECT_EQ(it->first, L"eth1");
  ASSERT_EQ(it->second.addresses.size(), 2u);  // 0.0.0.0 left out, order kept
  EXPECT_EQ(it->second.addresses[0].AddrToString(), L"192.168.1.10");
  EXPECT_EQ(it->second.addresses[1].MaskToString(), L"255.0.0.0");
  EXPECT_EQ(table.Get().count(L"lo"), 1u);
  EXPECT_TRUE(table.Get().at(L"lo").loopback);
  EXPECT_FALSE(table.Get().at(L"eth1").loopback);

  EXPECT_EQ(MacAddress::ToString(*table.FindMac(L"192.168.1.10")), L"00:1a:2b:3c:4d:5e");
  EXPECT_FALSE(table.FindMac(L"192.168.001.010"));  // a text match, not a numeric one
  EXPECT_FALSE(table.FindMac(L"192.168.9.9"));      // down
  // Found with an empty MAC, which differs from not found; the assert also guards the dereference
  // in the next line.
  ASSERT_TRUE(table.FindMac(L"127.0.0.1"));
  EXPECT_TRUE(table.FindMac(L"127.0.0.1")->empty());
}

// On the real host: the loopback and every interface that is up with an IPv4 address.
TEST(Ipv4AdapterTable, ListsTheMachinesInterfaces) {
  const Ipv4AdapterTable table;
  ASSERT_EQ(table.Get().count(L"lo"), 1u);
  const auto& lo = table.Get().at(L"lo");
  EXPECT_TRUE(lo.loopback);
  ASSERT_FALSE(lo.addresses.empty());
  EXPECT_EQ(lo.addresses[0].AddrToString(), L"127.0.0.1");
  EXPECT_EQ(lo.addresses[0].MaskToString(), L"255.0.0.0");
  ASSERT_TRUE(Ipv4AdapterTable::FindMacByIp(L"127.0.0.1"));

  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // getifaddrs gives one entry per address, and ifa_addr may be null for an interface without
    // one.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    if (!(it->ifa_flags & IFF_UP) || !(it->ifa_flags & IFF_RUNNING)) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof(text));
    // Widening byte by byte matches the table's UTF-8 conversion as long as the name is ASCII.
    std::wstring name(it->ifa_name, it->ifa_name + strlen(it->ifa_name));
    ASSERT_EQ(table.Get().count(name), 1u) << it->ifa_name;
    bool found = false;
    for (const auto& am : table.Get().at(name).addresses)
      found = found || am.AddrToString() == std::wstring(text, text + strlen(text));
    EXPECT_TRUE(found) << text;
    EXPECT_TRUE(Ipv4AdapterTable::FindMacByIp(std::wstring(text, text + strlen(text)))) << text;
  }
  freeifaddrs(list);
}
