#pragma once
// The client's own addresses that face the configured servers, one per network: what "Auto self
// IP" stores, and what voice uses while no own address is set.
#include <array>
#include <functional>
#include <string>

#include "desktop/desktop_config.h"
#include "net/ipv4_adapter_table.h"

namespace CrvDesktop {

struct SelfAddresses {
  // Index 0: network 1 (servers A1, B1); index 1: network 2 (A2, B2). Empty where none faces them.
  std::array<std::wstring, 2> addr;
  std::array<std::wstring, 2> mask;
};

// Per network, the first adapter entry (adapters by name, each one's entries in the system's order)
// whose subnet holds one of that network's server addresses (A before B).
SelfAddresses FindSelfAddresses(const DesktopNetworkSettings& network, const Ipv4AdapterTable& table);

// The own addresses voice uses: each configured one as it is; an empty one is found as above, in
// the table that adapters gives (read only then).
std::array<std::wstring, 2> VoiceAddresses(const DesktopNetworkSettings& network,
                                           const std::function<Ipv4AdapterTable()>& adapters);

}  // namespace CrvDesktop
