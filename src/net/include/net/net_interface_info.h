#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace boost::asio::ip {
class address;
}
namespace JSON {
class Value;
}

namespace Network {

// Six hardware address bytes in the order they are written.
using MacAddr = std::array<uint8_t, 6>;

// "%02x" bytes joined by the separator: 00:1a:2b:3c:4d:5e.
std::string MacAddrToString(const MacAddr& mac, char separator);
// Six one- or two-digit hex numbers separated by one ':' or '-' used throughout and nothing after;
// anything else gives six zero bytes.
MacAddr MacAddrFromString(const std::string& text);

enum class NetAddressFamily : int32_t { Unspecified = 0, V4 = 1 };
enum class NetAddressScope : int32_t { Abonent = 0, Host = 1, Link = 2, Global = 3 };
enum class NetInterfaceType : int32_t { Undefined = -1, Loopback = 0, Ethernet = 1 };
enum class NetInterfaceState : int32_t { Undefined = -1, Down = 0, NoCarrier = 1, Dormant = 2, Running = 3 };

// Texts of the enumerations; a value without a text gives "", a text not in a table gives 0.
std::wstring ToText(NetAddressFamily v);
std::wstring ToText(NetAddressScope v);
std::wstring ToText(NetInterfaceType v);
std::wstring ToText(NetInterfaceState v);
NetAddressFamily FamilyFromText(const std::wstring& text);
NetAddressScope ScopeFromText(const std::wstring& text);
NetInterfaceType InterfaceTypeFromText(const std::wstring& text);
NetInterfaceState InterfaceStateFromText(const std::wstring& text);

// One address of an interface. JSON: "IP", "Broadcast", "Family", "Scope", "Flags", "PrefixLength".
class NetAddress {
 public:
  NetAddress();  // both addresses 0.0.0.0
  NetAddress(const NetAddress& other);
  NetAddress(NetAddress&& other) noexcept;
  NetAddress& operator=(const NetAddress& other);
  NetAddress& operator=(NetAddress&& other) noexcept;
  virtual ~NetAddress();

  const boost::asio::ip::address& GetIp() const { return *ip_; }
  const boost::asio::ip::address& GetBroadcast() const { return *broadcast_; }
  void SetIp(const boost::asio::ip::address& ip);
  void SetBroadcast(const boost::asio::ip::address& broadcast);

  NetAddressFamily family = NetAddressFamily::Unspecified;
  NetAddressScope scope = NetAddressScope::Abonent;
  uint32_t flags = 0;
  uint8_t prefixLength = 0;

  // The IP text (UTF-8): the key of the address in its interface's map.
  std::string ToString() const;

  void ToJson(JSON::Value& out) const;
  // True, or throws boost::system::system_error for an "IP" or "Broadcast" text that is not an
  // address (the missing member included).
  bool FromJson(const JSON::Value& in);

 private:
  std::unique_ptr<boost::asio::ip::address> ip_;
  std::unique_ptr<boost::asio::ip::address> broadcast_;
};

// One network interface of the machine.
struct NetInterfaceInfo {
  int32_t index = 0;
  std::string name;  // UTF-8
  NetInterfaceType type = NetInterfaceType::Undefined;
  uint32_t flags = 0;
  NetInterfaceState state = NetInterfaceState::Undefined;
  int32_t mtu = 0;
  MacAddr ethernetAddress{};
  MacAddr broadbandAddress{};
  std::unordered_map<std::string, NetAddress> addresses;  // by IP text

  // JSON: "Index", "Name", "Type", "Flags", "State", "MTU", "EthernetAddress", "BroadbandAddress",
  // "Addresses".
  void ToJson(JSON::Value& out) const;
  // The result of reading "Addresses" (false when an element is not a valid address). A missing
  // "Addresses" member throws the JSON access exception.
  bool FromJson(const JSON::Value& in);
};

}  // namespace Network
