/*
 * Folds the flat getifaddrs list, where an interface has one entry per address, into one
 * NetAdapter per name. Each named entry finds or creates its adapter, sets the flags again and
 * then adds an IPv4 pair or the link address; other families add nothing more.
 */
#include "platform/net_adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <algorithm>

namespace platform {

std::vector<NetAdapter> ListNetAdapters() {
  std::vector<NetAdapter> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_name == nullptr) continue;
    auto entry =
        std::find_if(out.begin(), out.end(), [&](const NetAdapter& a) { return a.name == it->ifa_name; });
    if (entry == out.end()) {
      out.push_back(NetAdapter{});
      // push_back may move the elements, so the iterator is taken anew.
      entry = out.end() - 1;
      entry->name = it->ifa_name;
    }
    const unsigned flags = it->ifa_flags;
    entry->up = (flags & IFF_UP) && (flags & IFF_RUNNING);
    entry->loopback = (flags & IFF_LOOPBACK) != 0;
    // An interface without an address is still listed, as its adapter exists by now.
    if (it->ifa_addr == nullptr) continue;
    if (it->ifa_addr->sa_family == AF_INET) {
      Ipv4AddrMaskRaw am;
      am.addr = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
      // Without an IPv4 netmask the mask stays 0.
      if (it->ifa_netmask != nullptr && it->ifa_netmask->sa_family == AF_INET)
        am.mask = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr);
      entry->ipv4.push_back(am);
    } else if (it->ifa_addr->sa_family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
      // A link address can be longer than sll_addr, as InfiniBand's 20 bytes are; the cut keeps
      // the reads inside the array.
      const size_t len = std::min<size_t>(ll->sll_halen, sizeof(ll->sll_addr));
      // The loopback reports six zero bytes: that is no hardware address.
      if (std::any_of(ll->sll_addr, ll->sll_addr + len, [](unsigned char b) { return b != 0; }))
        entry->hardwareAddress.assign(ll->sll_addr, ll->sll_addr + len);
    }
  }
  freeifaddrs(list);
  return out;
}

}  // namespace platform
