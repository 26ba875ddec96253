/*
 * Turns the description of a network interface and its addresses into JSON and back, with text
 * tables for the enums and a text form for MAC addresses. NetInterfaceInfo::ToJson lets each
 * NetAddress write its own array element; FromJson reads the elements into a temporary vector and
 * then rebuilds the map, keyed by the IP text. Missing scalar members take defaults, while an
 * unreadable IP or broadcast text throws inside NetAddress::FromJson and becomes a false result
 * one level up.
 */
#include "net/net_interface_info.h"

#include <boost/asio/ip/address.hpp>
#include <cstdio>
#include <map>
#include <vector>

#include "base/string_utils.h"
#include "json/value.h"

namespace Network {
namespace {

// Value-to-text table with its reverse; a value without a text gives "", a text without a value 0.
template <typename E>
class TextTable {
 public:
  TextTable(std::initializer_list<std::pair<E, const wchar_t*>> items) {
    for (const auto& [value, text] : items) {
      toText_[value] = text;
      toValue_[text] = value;
    }
  }
  std::wstring Text(E v) const {
    auto it = toText_.find(v);
    return it == toText_.end() ? std::wstring() : it->second;
  }
  // The fallback 0 can be a real enumerator, so an unknown text is not reported: "Wireless" reads
  // as NetInterfaceType::Loopback, not as Undefined.
  E Value(const std::wstring& text) const {
    auto it = toValue_.find(text);
    return it == toValue_.end() ? static_cast<E>(0) : it->second;
  }

 private:
  std::map<E, std::wstring> toText_;
  std::map<std::wstring, E> toValue_;
};

const TextTable<NetAddressFamily>& Families() {
  // Built on the first call; the language lets only one thread initialize a local static, and the
  // table is read-only afterwards.
  static const TextTable<NetAddressFamily> t{{NetAddressFamily::Unspecified, L"Unspecified"},
                                             {NetAddressFamily::V4, L"V4"}};
  return t;
}
const TextTable<NetAddressScope>& Scopes() {
  static const TextTable<NetAddressScope> t{{NetAddressScope::Abonent, L"Abonent"},
                                            {NetAddressScope::Host, L"Host"},
                                            {NetAddressScope::Link, L"Link"},
                                            {NetAddressScope::Global, L"Global"}};
  return t;
}
const TextTable<NetInterfaceType>& Types() {
  static const TextTable<NetInterfaceType> t{{NetInterfaceType::Undefined, L"Undefined"},
                                             {NetInterfaceType::Loopback, L"Loopback"},
                                             {NetInterfaceType::Ethernet, L"Ethernet"}};
  return t;
}
const TextTable<NetInterfaceState>& States() {
  static const TextTable<NetInterfaceState> t{{NetInterfaceState::Undefined, L"Undefined"},
                                              {NetInterfaceState::Down, L"Down"},
                                              {NetInterfaceState::NoCarrier, L"NoCarrier"},
                                              {NetInterfaceState::Dormant, L"Dormant"},
                                              {NetInterfaceState::Running, L"Running"}};
  return t;
}

// A missing key gives an empty text, which make_address rejects with an exception just like a
// malformed one.
boost::asio::ip::address ParseAddress(const JSON::Value& in, const wchar_t* key) {
  return boost::asio::ip::make_address(cmn::WideToUtf8(in.GetWStringOr(key, std::wstring())));
}

}  // namespace

std::wstring ToText(NetAddressFamily v) { return Families().Text(v); }
std::wstring ToText(NetAddressScope v) { return Scopes().Text(v); }
std::wstring ToText(NetInterfaceType v) { return Types().Text(v); }
std::wstring ToText(NetInterfaceState v) { return States().Text(v); }
NetAddressFamily FamilyFromText(const std::wstring& text) { return Families().Value(text); }
NetAddressScope ScopeFromText(const std::wstring& text) { return Scopes().Value(text); }
NetInterfaceType InterfaceTypeFromText(const std::wstring& text) { return Types().Value(text); }
NetInterfaceState InterfaceStateFromText(const std::wstring& text) { return States().Value(text); }

std::string MacAddrToString(const MacAddr& mac, char separator) {
  // Twelve hex digits, five separators and the terminator make 18.
  char buf[18];
  std::snprintf(buf, sizeof(buf), "%02x%c%02x%c%02x%c%02x%c%02x%c%02x", mac[0], separator, mac[1], separator,
                mac[2], separator, mac[3], separator, mac[4], separator, mac[5]);
  return buf;
}

// A text that does not match gives the all-zero address, which a caller cannot tell from a real
// "00:00:00:00:00:00".
MacAddr MacAddrFromString(const std::string& text) {
  unsigned short b[6] = {};
  char sep[5][2] = {};
  int consumed = -1;
  // %2hx takes one or two hex digits and %1[:-] a single separator; %n stores the number of
  // characters used and does not count as a field.
  const int fields =
      std::sscanf(text.c_str(), "%2hx%1[:-]%2hx%1[:-]%2hx%1[:-]%2hx%1[:-]%2hx%1[:-]%2hx%n", &b[0], sep[0],
                  &b[1], sep[1], &b[2], sep[2], &b[3], sep[3], &b[4], sep[4], &b[5], &consumed);
  MacAddr mac{};
  // Six bytes and five separators make 11 fields. The length check refuses a tail: in
  // "00:1A:2B:3C:4D:5G" the last byte reads as 5 and consumed is 16 of 17.
  if (fields != 11 || consumed < 0 || static_cast<size_t>(consumed) != text.size()) return mac;
  for (const auto& s : sep)
    if (s[0] != sep[0][0]) return mac;
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
  return mac;
}

NetAddress::NetAddress()
    : ip_(std::make_unique<boost::asio::ip::address>(boost::asio::ip::address_v4())),
      broadcast_(std::make_unique<boost::asio::ip::address>(boost::asio::ip::address_v4())) {}

NetAddress::NetAddress(const NetAddress& other)
    : family(other.family),
      scope(other.scope),
      flags(other.flags),
      prefixLength(other.prefixLength),
      ip_(std::make_unique<boost::asio::ip::address>(*other.ip_)),
      broadcast_(std::make_unique<boost::asio::ip::address>(*other.broadcast_)) {}

// A moved-from address keeps valid storage, so every accessor stays usable.
NetAddress::NetAddress(NetAddress&& other) noexcept : NetAddress(other) {}

NetAddress& NetAddress::operator=(const NetAddress& other) {
  if (this != &other) {
    *ip_ = *other.ip_;
    *broadcast_ = *other.broadcast_;
    family = other.family;
    scope = other.scope;
    flags = other.flags;
    prefixLength = other.prefixLength;
  }
  return *this;
}

// The parameter has a name and so is an lvalue here: this calls the copying operator, and the
// source keeps its value.
NetAddress& NetAddress::operator=(NetAddress&& other) noexcept { return *this = other; }

NetAddress::~NetAddress() = default;

void NetAddress::SetIp(const boost::asio::ip::address& ip) { *ip_ = ip; }
void NetAddress::SetBroadcast(const boost::asio::ip::address& broadcast) { *broadcast_ = broadcast; }

std::string NetAddress::ToString() const { return ip_->to_string(); }

void NetAddress::ToJson(JSON::Value& out) const {
  out[L"IP"] = cmn::Utf8ToWide(ip_->to_string());
  out[L"Broadcast"] = cmn::Utf8ToWide(broadcast_->to_string());
  out[L"Scope"] = ToText(scope);
  out[L"Family"] = ToText(family);
  out[L"Flags"] = static_cast<unsigned int>(flags);
  out[L"PrefixLength"] = static_cast<int>(prefixLength);
}

// Returns true whenever it returns. A bad address text throws and may leave a new IP beside old
// other fields, so NetInterfaceInfo::FromJson reads into a fresh object.
bool NetAddress::FromJson(const JSON::Value& in) {
  *ip_ = ParseAddress(in, L"IP");
  *broadcast_ = ParseAddress(in, L"Broadcast");
  // The default goes through its own text, so a missing scope becomes Abonent, while a present but
  // unknown text becomes value 0.
  scope = ScopeFromText(in.GetWStringOr(L"Scope", ToText(NetAddressScope::Abonent)));
  family = FamilyFromText(in.GetWStringOr(L"Family", ToText(NetAddressFamily::Unspecified)));
  flags = in.GetUInt32Or(L"Flags", 0);
  prefixLength = static_cast<uint8_t>(in.GetUInt32Or(L"PrefixLength", 0));
  return true;
}

void NetInterfaceInfo::ToJson(JSON::Value& out) const {
  out[L"Index"] = static_cast<int>(index);
  out[L"Name"] = cmn::Utf8ToWide(name);
  out[L"Flags"] = static_cast<unsigned int>(flags);
  out[L"Type"] = ToText(type);
  out[L"State"] = ToText(state);
  out[L"MTU"] = static_cast<unsigned int>(mtu);
  out[L"EthernetAddress"] = cmn::Utf8ToWide(MacAddrToString(ethernetAddress, ':'));
  out[L"BroadbandAddress"] = cmn::Utf8ToWide(MacAddrToString(broadbandAddress, ':'));
  JSON::Value& list = out[L"Addresses"];
  list.Clear();
  list.MakeArray();
  list.ResizeArray(addresses.size());
  size_t i = 0;
  // The map key is not written, since reading derives it from the IP again.
  for (const auto& [key, addr] : addresses) addr.ToJson(list[i++]);
}

bool NetInterfaceInfo::FromJson(const JSON::Value& in) {
  index = in.GetInt32Or(L"Index", -1);
  name = cmn::WideToUtf8(in.GetWStringOr(L"Name", std::wstring()));
  flags = in.GetUInt32Or(L"Flags", 0);
  type = InterfaceTypeFromText(in.GetWStringOr(L"Type", ToText(NetInterfaceType::Undefined)));
  state = InterfaceStateFromText(in.GetWStringOr(L"State", ToText(NetInterfaceState::Undefined)));
  mtu = in.GetInt32Or(L"MTU", 0);
  ethernetAddress = MacAddrFromString(cmn::WideToUtf8(in.GetWStringOr(L"EthernetAddress", std::wstring())));
  broadbandAddress = MacAddrFromString(cmn::WideToUtf8(in.GetWStringOr(L"BroadbandAddress", std::wstring())));

  // Stands outside the try: a record without this member throws to the caller, after the scalar
  // fields have already been replaced.
  const JSON::Value& list = in[L"Addresses"];
  std::vector<NetAddress> read;
  bool ok = true;
  try {
    const size_t n = list.ArraySize();
    for (size_t i = 0; i < n; ++i) {
      NetAddress a;
      a.FromJson(list[i]);
      read.push_back(std::move(a));
    }
  } catch (...) {
    // The first bad element ends the loop, but those read before it are kept: with the second of
    // three bad, the result is false and one address stays.
    ok = false;
  }
  addresses.clear();
  // std::move is only a cast, so ToString still sees the value before insert_or_assign takes it.
  // On equal IP texts the later element replaces the earlier one.
  for (auto& a : read) addresses.insert_or_assign(a.ToString(), std::move(a));
  return ok;
}

}  // namespace Network
