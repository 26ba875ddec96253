/*
 * Keeps a snapshot of the host's adapters that are up, keyed by name, and answers which hardware
 * address belongs to an IPv4 text and whether an address lies in an adapter's subnet. Addresses
 * and masks are 32-bit numbers with the first octet in the top byte, while text is parsed into
 * four 16-bit parts that IsInSubnet checks and packs into the same layout. The table is filled
 * once, in its constructor, so later changes on the host show only in a new table.
 */
#include "net/ipv4_adapter_table.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "base/string_utils.h"
#include "platform/net_adapters.h"

namespace {

std::wstring DottedText(uint32_t v) {
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return buf;
}

// The number at the start of the part as std::stoi reads it; empty when there is none or it
// does not fit 32 bits.
std::optional<int32_t> LeadingInt(const std::wstring& part) {
  const wchar_t* begin = part.c_str();
  wchar_t* end = nullptr;
  errno = 0;
  const long long v = std::wcstoll(begin, &end, 10);
  // wcstoll skips leading blanks and stops at the first character that is no digit, so "1x" gives
  // 1. errno was cleared above because a successful call leaves an old ERANGE standing.
  if (end == begin || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

}  // namespace

std::string Ipv4Parts::ToString() const {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%u.%u.%u.%u", part[0], part[1], part[2], part[3]);
  return buf;
}

// All zeros, which ParseIpv4Parts returns for text it cannot read, count as no address.
bool Ipv4Parts::IsAddress() const {
  bool anyNonZero = false;
  for (uint16_t p : part) {
    if (p > 255) return false;
    anyNonZero = anyNonZero || p != 0;
  }
  return anyNonZero;
}

Ipv4Parts ParseIpv4Parts(const std::wstring& text) {
  Ipv4Parts out;
  const std::vector<std::wstring> pieces = cmn::SplitString(text, L'.');
  if (pieces.size() != 4) return out;
  Ipv4Parts parsed;
  for (size_t i = 0; i < 4; ++i) {
    const std::optional<int32_t> v = LeadingInt(pieces[i]);
    if (!v) return out;
    // Only the low 16 bits stay: 70000 becomes 4464, which IsAddress still refuses as above 255.
    parsed.part[i] = static_cast<uint16_t>(static_cast<uint32_t>(*v) & 0xFFFF);
  }
  return parsed;
}

std::wstring Ipv4AddrMask::AddrToString() const { return DottedText(addr); }
std::wstring Ipv4AddrMask::MaskToString() const { return DottedText(mask); }

bool Ipv4AddrMask::IsInSubnet(const Ipv4Parts& parts) const {
  // A mask of 0 stands for an adapter whose mask is unknown: it is nobody's network.
  if (!parts.IsAddress() || mask == 0) return false;
  // IsAddress has limited the parts to 255, so the shifted octets cannot overlap.
  const uint32_t other = (uint32_t{parts.part[0]} << 24) | (uint32_t{parts.part[1]} << 16) |
                         (uint32_t{parts.part[2]} << 8) | uint32_t{parts.part[3]};
  return (other & mask) == (addr & mask);
}

Ipv4AdapterTable::Ipv4AdapterTable() : Ipv4AdapterTable(platform::ListNetAdapters()) {}

Ipv4AdapterTable::Ipv4AdapterTable(const std::vector<platform::NetAdapter>& adapters) {
  for (const platform::NetAdapter& a : adapters) {
    if (!a.up) continue;
    const std::wstring name = cmn::Utf8ToWide(a.name);
    for (const platform::Ipv4AddrMaskRaw& am : a.ipv4) {
      if (am.addr == 0) continue;
      table_[name].addresses.push_back(Ipv4AddrMask{am.addr, am.mask});
    }
    if (!a.hardwareAddress.empty()) table_[name].mac = a.hardwareAddress;
    // Uses find instead of operator[], so that the loopback flag alone adds no row for an adapter
    // with neither address nor MAC.
    if (auto it = table_.find(name); it != table_.end()) it->second.loopback = a.loopback;
  }
}

std::optional<std::vector<uint8_t>> Ipv4AdapterTable::FindMacByIp(const std::wstring& ip) {
  return Ipv4AdapterTable().FindMac(ip);
}

// An adapter without a MAC gives an empty vector; nullopt means that no row has this exact text.
std::optional<std::vector<uint8_t>> Ipv4AdapterTable::FindMac(const std::wstring& ip) const {
  for (const auto& [name, entry] : table_)
    for (const Ipv4AddrMask& am : entry.addresses)
      if (am.AddrToString() == ip) return entry.mac;
  return std::nullopt;
}

std::wstring MacAddress::ToString(const std::vector<uint8_t>& bytes) {
  std::wstring out;
  wchar_t buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::swprintf(buf, 4, i == 0 ? L"%02x" : L":%02x", bytes[i]);
    out += buf;
  }
  return out;
}
