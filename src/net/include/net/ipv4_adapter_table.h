#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {
struct NetAdapter;
}

// The four dotted parts of an IPv4 text in text order; all zero when the text is not one.
struct Ipv4Parts {
  std::array<uint16_t, 4> part{};

  // "a.b.c.d" in decimal.
  std::string ToString() const;
  // All four parts are octets and not all of them are zero.
  bool IsAddress() const;
};

// Splits at '.'; four parts that each start with a decimal number (leading white space skipped,
// the rest ignored) keep the low 16 bits of that number. Never throws: any other text, or a part
// without a number or beyond the 32-bit range, gives all zero.
Ipv4Parts ParseIpv4Parts(const std::wstring& text);

// One IPv4 address of an adapter and its netmask, host byte order.
struct Ipv4AddrMask {
  uint32_t addr = 0;
  uint32_t mask = 0;

  std::wstring AddrToString() const;
  std::wstring MaskToString() const;
  // True when the parsed address lies in this address's network (both taken under the mask).
  // Parts that are not an address match nothing.
  bool IsInSubnet(const Ipv4Parts& parts) const;
};

// Adapters that are up, by name: their IPv4 addresses in the order the system lists them and
// their hardware address (empty when there is none). Filled by the constructor.
class Ipv4AdapterTable {
 public:
  struct Entry {
    std::vector<Ipv4AddrMask> addresses;
    std::vector<uint8_t> mac;
    bool loopback = false;
  };
  using Map = std::map<std::wstring, Entry>;

  // Reads the machine's interfaces.
  Ipv4AdapterTable();
  // Builds the table from the given interface list.
  explicit Ipv4AdapterTable(const std::vector<platform::NetAdapter>& adapters);

  const Map& Get() const { return table_; }
  Map::const_iterator begin() const { return table_.begin(); }
  Map::const_iterator end() const { return table_.end(); }

  // Hardware address of the first adapter (in name order) carrying exactly this dotted text.
  static std::optional<std::vector<uint8_t>> FindMacByIp(const std::wstring& ip);
  std::optional<std::vector<uint8_t>> FindMac(const std::wstring& ip) const;

 private:
  Map table_;
};

struct MacAddress {
  // Two lower-case hex digits per byte joined by ':'; "" for no bytes.
  static std::wstring ToString(const std::vector<uint8_t>& bytes);
};
