/*
 * Checks the MAC text form, the enum texts, the copying of NetAddress and the JSON form of
 * NetInterfaceInfo. One sample interface is written and read back field by field, while further
 * cases change single members of a record to fix what missing, unknown, malformed and repeated
 * input gives. The cases separate three outcomes: a default value, a false result and a
 * JSON::Exception.
 */
#include "net/net_interface_info.h"

#include <boost/asio/ip/address.hpp>
#include <gtest/gtest.h>

#include "json/value.h"

using namespace Network;

namespace {

NetAddress MakeAddress(const char* ip, const char* bcast, uint8_t prefix) {
  NetAddress a;
  a.SetIp(boost::asio::ip::make_address(ip));
  a.SetBroadcast(boost::asio::ip::make_address(bcast));
  a.family = NetAddressFamily::V4;
  a.scope = NetAddressScope::Global;
  // The top bit is set, so the value does not fit a signed 32-bit integer and must travel as
  // unsigned.
  a.flags = 0x80000001u;
  a.prefixLength = prefix;
  return a;
}

NetInterfaceInfo SampleInterface() {
  NetInterfaceInfo info;
  info.index = 3;
  // Bytes above 0x7F make the name go through the UTF-8 conversions as more than plain ASCII.
  info.name = "eth0 \xD1\x81";
  info.type = NetInterfaceType::Ethernet;
  info.flags = 0x1043;
  info.state = NetInterfaceState::Running;
  info.mtu = 1500;
  info.ethernetAddress = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  info.broadbandAddress = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  // The IPv6 entry shows that its text serves as a key too. MakeAddress labels both as V4, since
  // family is stored and not derived from the address.
  for (auto a : {MakeAddress("192.168.1.10", "192.168.1.255", 24), MakeAddress("fe80::1", "::", 64)})
    info.addresses.emplace(a.ToString(), a);
  return info;
}

}  // namespace

TEST(MacAddr, Texts) {
  const MacAddr mac{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  EXPECT_EQ(MacAddrToString(mac, ':'), "00:1a:2b:3c:4d:5e");
  EXPECT_EQ(MacAddrToString(mac, '-'), "00-1a-2b-3c-4d-5e");
  const MacAddr zero{};
  struct Case {
    const char* text;
    MacAddr expected;
  };
  const Case cases[] = {
      {"00-1A-2B-3C-4D-5E", mac},   {"0:1a:2b:3c:4d:5e", mac},
      {"00:1a:2b:3c:4d:5e", mac},   {"00:1A-2B:3C:4D:5E", zero},  // mixed separators
      {"00:1A:2B:3C:4D", zero},                                   // five bytes
      {"00:1A:2B:3C:4D:5E:", zero},                               // trailing character
      {"00:1A:2B:3C:4D:5G", zero},  {"", zero},
  };
  for (const auto& c : cases) EXPECT_EQ(MacAddrFromString(c.text), c.expected) << c.text;
}

TEST(NetInterfaceInfo, DefaultRecordForm) {
  JSON::Value v;
  NetInterfaceInfo{}.ToJson(v);
  // Index is 0 in a default record, whereas a record read without the member gets -1.
  EXPECT_EQ(v.ToString(),
            L"{\"Addresses\":[],\"BroadbandAddress\":\"00:00:00:00:00:00\","
            L"\"EthernetAddress\":\"00:00:00:00:00:00\",\"Flags\":0,\"Index\":0,\"MTU\":0,"
            L"\"Name\":\"\",\"State\":\"Undefined\",\"Type\":\"Undefined\"}");
}

TEST(NetInterfaceInfo, ReadsBackItsOwnJson) {
  const NetInterfaceInfo info = SampleInterface();
  JSON::Value v;
  info.ToJson(v);
  NetInterfaceInfo back;
  ASSERT_TRUE(back.FromJson(v));
  EXPECT_EQ(back.index, info.index);
  EXPECT_EQ(back.name, info.name);
  EXPECT_EQ(back.type, info.type);
  EXPECT_EQ(back.flags, info.flags);
  EXPECT_EQ(back.state, info.state);
  EXPECT_EQ(back.mtu, info.mtu);
  EXPECT_EQ(back.ethernetAddress, info.ethernetAddress);
  EXPECT_EQ(back.broadbandAddress, info.broadbandAddress);
  ASSERT_EQ(back.addresses.size(), 2u);
  const NetAddress& a = back.addresses.at("192.168.1.10");
  EXPECT_EQ(a.GetBroadcast().to_string(), "192.168.1.255");
  EXPECT_EQ(a.family, NetAddressFamily::V4);
  EXPECT_EQ(a.scope, NetAddressScope::Global);
  EXPECT_EQ(a.flags, 0x80000001u);
  EXPECT_EQ(a.prefixLength, 24);
  EXPECT_EQ(back.addresses.at("fe80::1").prefixLength, 64);
}

TEST(NetInterfaceInfo, MissingAndUnknownMembers) {
  JSON::Value v;
  // The list has to be there even if empty, because its absence throws, as the end of this test
  // shows.
  v[L"Addresses"].MakeArray();
  NetInterfaceInfo r;
  ASSERT_TRUE(r.FromJson(v));
  EXPECT_EQ(r.index, -1);
  EXPECT_EQ(r.type, NetInterfaceType::Undefined);
  EXPECT_EQ(r.state, NetInterfaceState::Undefined);
  v[L"Type"] = L"Wireless";
  v[L"State"] = L"Sleeping";
  ASSERT_TRUE(r.FromJson(v));
  EXPECT_EQ(r.type, NetInterfaceType::Loopback);  // value 0
  EXPECT_EQ(r.state, NetInterfaceState::Down);

  JSON::Value noList;
  noList[L"Index"] = 1;
  EXPECT_THROW(r.FromJson(noList), JSON::Exception);
}

TEST(NetInterfaceInfo, BadAddressElementsFailTheRead) {
  // The empty entry stands for leaving the IP member out.
  for (const wchar_t* ip : {L"x.y", L""}) {
    JSON::Value v;
    NetInterfaceInfo{}.ToJson(v);
    // A valid broadcast leaves the IP as the only cause of failure.
    v[L"Addresses"][0][L"Broadcast"] = L"0.0.0.0";
    if (*ip) v[L"Addresses"][0][L"IP"] = ip;
    NetInterfaceInfo r;
    EXPECT_FALSE(r.FromJson(v)) << (*ip ? "bad IP text" : "no IP");
  }
  JSON::Value v;
  NetInterfaceInfo{}.ToJson(v);
  // A number in place of the array fails inside the try and gives false, unlike a missing member,
  // which throws.
  v[L"Addresses"] = 5;
  NetInterfaceInfo r;
  EXPECT_FALSE(r.FromJson(v));
}

TEST(NetInterfaceInfo, LaterAddressWithTheSameTextWins) {
  JSON::Value v;
  NetInterfaceInfo{}.ToJson(v);
  MakeAddress("10.0.0.1", "10.0.0.255", 24).ToJson(v[L"Addresses"][0]);
  MakeAddress("10.0.0.1", "10.255.255.255", 8).ToJson(v[L"Addresses"][1]);
  NetInterfaceInfo r;
  ASSERT_TRUE(r.FromJson(v));
  ASSERT_EQ(r.addresses.size(), 1u);
  EXPECT_EQ(r.addresses.at("10.0.0.1").prefixLength, 8);
}

TEST(NetAddress, EnumTextsAndCopies) {
  EXPECT_EQ(ToText(static_cast<NetAddressFamily>(2)), L"");
  EXPECT_EQ(ToText(NetAddressScope::Abonent), L"Abonent");
  EXPECT_EQ(FamilyFromText(L"V6"), NetAddressFamily::Unspecified);
  JSON::Value v;
  NetAddress a;
  // A value without a text is written as an empty string; the member is still there.
  a.family = static_cast<NetAddressFamily>(2);
  a.ToJson(v);
  EXPECT_EQ(v[L"Family"].GetWString(), L"");
  EXPECT_EQ(v[L"IP"].GetWString(), L"0.0.0.0");

  NetAddress b = MakeAddress("1.2.3.4", "1.2.3.255", 24);
  NetAddress c = b;
  // Changing b must not reach c, which shows that the copy has addresses of its own.
  b.SetIp(boost::asio::ip::make_address("5.6.7.8"));
  EXPECT_EQ(c.ToString(), "1.2.3.4");
  NetAddress d = std::move(c);
  EXPECT_EQ(d.ToString(), "1.2.3.4");
}
