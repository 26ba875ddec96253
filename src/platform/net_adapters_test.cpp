/*
 * Compares ListNetAdapters with the fixed loopback values and with what the kernel shows in sysfs.
 */
#include "platform/net_adapters.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The result points into list, so it is valid only while the caller keeps that vector alive and
// unchanged.
const platform::NetAdapter* Find(const std::vector<platform::NetAdapter>& list, const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.name == name; });
  return it == list.end() ? nullptr : &*it;
}

std::string MacText(const std::vector<uint8_t>& b) {
  std::string s;
  // Room for a colon, two digits and the NUL.
  char buf[4];
  for (size_t i = 0; i < b.size(); ++i) {
    // The bytes 0x0a and 0x1b give "0a:1b", in lower case as sysfs writes them.
    std::snprintf(buf, sizeof(buf), i ? ":%02x" : "%02x", b[i]);
    s += buf;
  }
  return s;
}

}  // namespace

TEST(NetAdapters, LoopbackIsUpWithItsAddressAndNoHardwareAddress) {
  auto list = platform::ListNetAdapters();
  const auto* lo = Find(list, "lo");
  ASSERT_NE(lo, nullptr);
  EXPECT_TRUE(lo->up);
  EXPECT_TRUE(lo->hardwareAddress.empty());
  ASSERT_FALSE(lo->ipv4.empty());
  EXPECT_EQ(lo->ipv4[0].addr, 0x7F000001u);
  EXPECT_EQ(lo->ipv4[0].mask, 0xFF000000u);
}

// Every interface the kernel lists in sysfs is reported, with the MAC sysfs shows.
TEST(NetAdapters, MatchesSysfs) {
  auto list = platform::ListNetAdapters();
  DIR* dir = opendir("/sys/class/net");
  if (dir == nullptr) GTEST_SKIP() << "no /sys/class/net";
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const auto* a = Find(list, name);
    ASSERT_NE(a, nullptr) << name;
    std::ifstream f("/sys/class/net/" + name + "/address");
    std::string mac;
    std::getline(f, mac);
    // Six pairs of digits and five colons make 17 characters, so other address lengths are passed
    // over. An all-zero address is too, since the adapter leaves it empty.
    if (mac.empty() || mac == "00:00:00:00:00:00" || mac.size() != 17) continue;
    EXPECT_EQ(MacText(a->hardwareAddress), mac) << name;
  }
  closedir(dir);
}
