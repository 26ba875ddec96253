#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Ipv4AddrMaskRaw {
  uint32_t addr = 0;  // host byte order
  uint32_t mask = 0;  // host byte order
};

// One network interface as getifaddrs reports it.
struct NetAdapter {
  std::string name;
  bool up = false;                       // IFF_UP and IFF_RUNNING
  std::vector<Ipv4AddrMaskRaw> ipv4;     // AF_INET entries in the order listed
  std::vector<uint8_t> hardwareAddress;  // AF_PACKET link address; empty when none or all zero
  bool loopback = false;                 // IFF_LOOPBACK
};

// Every interface, in the order of its first getifaddrs entry; empty on failure.
std::vector<NetAdapter> ListNetAdapters();

}  // namespace platform
