/*
 * Picks the client's own address on each of two networks by matching the subnets of local adapters
 * against the configured servers. VoiceAddresses keeps configured addresses and calls
 * FindSelfAddresses just to fill the empty ones.
 */
#include "self_addresses.h"

namespace CrvDesktop {

SelfAddresses FindSelfAddresses(const DesktopNetworkSettings& network, const Ipv4AdapterTable& table) {
  const Ipv4Parts servers[2][2] = {
      {ParseIpv4Parts(network.ServerIpAddrA1), ParseIpv4Parts(network.ServerIpAddrB1)},
      {ParseIpv4Parts(network.ServerIpAddrA2), ParseIpv4Parts(network.ServerIpAddrB2)}};
  SelfAddresses found;
  bool done[2] = {false, false};
  for (const auto& [name, adapter] : table) {
    for (const Ipv4AddrMask& entry : adapter.addresses) {
      for (int n = 0; n < 2; ++n) {
        // The first match wins, so later entries cannot replace an address already found.
        if (done[n]) continue;
        for (const Ipv4Parts& server : servers[n]) {
          if (!entry.IsInSubnet(server)) continue;
          found.addr[n] = entry.AddrToString();
          found.mask[n] = entry.MaskToString();
          done[n] = true;
          break;
        }
      }
    }
  }
  return found;
}

std::array<std::wstring, 2> VoiceAddresses(const DesktopNetworkSettings& network,
                                           const std::function<Ipv4AdapterTable()>& adapters) {
  std::array<std::wstring, 2> voice = {network.DesktopIpAddr1, network.DesktopIpAddr2};
  if (!voice[0].empty() && !voice[1].empty()) return voice;
  // Reached even when just one address is empty. A null adapters function counts as an empty
  // table, which leaves the gap empty.
  const SelfAddresses found = FindSelfAddresses(network, adapters ? adapters() : Ipv4AdapterTable());
  for (int n = 0; n < 2; ++n)
    if (voice[n].empty()) voice[n] = found.addr[n];
  return voice;
}

}  // namespace CrvDesktop
