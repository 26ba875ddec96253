#pragma once
// Finding the network audio units: one "dev_find" broadcast per IPv4 address of the machine's
// active interfaces, and the "dev_info" answers collected for a while.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audiodev/dravlink_device.h"
#include "base/clock.h"
#include "base/err_info.h"
#include "net/sock_addr.h"

class Ipv4AdapterTable;

namespace Network {
class INetManager;
}

namespace Dravlink {

// A unit that answered, with where it answered.
struct DeviceInfoEx : DeviceInfo {
  Network::SockAddr InterfaceAddress;  // the local interface address, discovery port
  Network::SockAddr DeviceAddress;     // where the answer came from
};

// One IPv4 address of an active adapter, dotted texts.
struct InterfaceAddressRecord {
  std::string address;
  std::string mask;
};

// The IPv4 addresses of the adapters that are up, loopback adapters left out.
std::vector<InterfaceAddressRecord> InterfaceAddressesOf(const Ipv4AdapterTable& table);
// The machine's; false when the adapters cannot be listed.
bool ListInterfaceAddresses(std::vector<InterfaceAddressRecord>& out);

struct DiscoveryParams {
  static constexpr size_t kMaxRecords = 256;  // per run

  uint16_t port = 15001;
  std::chrono::milliseconds wait{2000};
  cmn::Clock* clock = nullptr;  // times the wait; null: the system clock
  // The addresses to search on; unset: the machine's.
  std::optional<std::vector<InterfaceAddressRecord>> interfaces;
  // Runs the connections; null: a manager of the run's own.
  std::shared_ptr<Network::INetManager> netManager;
  // Called with every record kept, on the connection's worker (lets a caller see answers come).
  std::function<void(const DeviceInfoEx&)> onRecord;
};

// Blocks for the wait. Records of interfaces that worked are returned even when others failed;
// each failure adds its text as a line of the error. No record is merged: a unit answering twice
// is listed twice.
ErrInfo FindActiveDevices(std::vector<DeviceInfoEx>& out, const DiscoveryParams& params = {});

}  // namespace Dravlink
