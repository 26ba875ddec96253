#include "net/sock_addr.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>
#include <cwchar>

#include "base/err_info.h"
#include "base/string_format.h"
#include "base/string_utils.h"

namespace Network {

namespace {

constexpr uint8_t kUnset[4] = {0x00, 0xFF, 0xFF, 0x00};

void LogResolveFailure(const wchar_t* host, int rc) {
  ErrInfo err = ERR_INFO_HERE("Network::SockAddr::Set");
  err.SetErrorText(StringFormat(L"Can not resolve host name '%ls'", host));
  if (rc != 0) err.AppendText(cmn::Utf8ToWide(gai_strerror(rc)));
  // Dropped unchecked: written to the log.
}

}  // namespace

SockAddr::SockAddr(const std::wstring& host, int port) : SockAddr() { Set(host.c_str(), port); }

SockAddr::SockAddr(const wchar_t* host, int port) : SockAddr() { Set(host, port); }

void SockAddr::Clear() {
  std::memset(&addr_, 0, sizeof addr_);
  addr_.sin_family = AF_INET;
  std::memcpy(&addr_.sin_addr, kUnset, 4);
}

bool SockAddr::IsAddrSet() const { return std::memcmp(&addr_.sin_addr, kUnset, 4) != 0; }

bool SockAddr::operator==(const SockAddr& other) const {
  return addr_.sin_family == other.addr_.sin_family && addr_.sin_port == other.addr_.sin_port &&
         addr_.sin_addr.s_addr == other.addr_.sin_addr.s_addr;
}

// A host that resolves to the marker itself returns false without a log line and keeps its port.
bool SockAddr::Set(const wchar_t* host, int port) {
  Clear();
  if (host == nullptr || *host == 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  std::string name = cmn::WideToUtf8(host);
  int rc = getaddrinfo(name.c_str(), nullptr, &hints, &list);
  if (rc != 0 || list == nullptr) {
    if (list) freeaddrinfo(list);
    LogResolveFailure(host, rc != 0 ? rc : 0);
    return false;
  }
  bool found = false;
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_addr == nullptr || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
    std::memcpy(&addr_, ai->ai_addr, sizeof(sockaddr_in));
    // Just the address is wanted from the lookup; the port is filled in below.
    addr_.sin_port = 0;
    std::memset(addr_.sin_zero, 0, sizeof addr_.sin_zero);
    found = true;
    break;
  }
  freeaddrinfo(list);
  if (!found) {
    LogResolveFailure(host, 0);
    return false;
  }
  // Keeps the low 16 bits: 70000 is 0x11170, so 0x1170 = 4464 is stored.
  addr_.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  return IsAddrSet();
}

bool SockAddr::SetFromString(const wchar_t* text) {
  Clear();
  if (text == nullptr) return false;
  const wchar_t* colon = std::wcschr(text, L':');
  if (colon == nullptr) return false;
  std::wstring host(text, colon);
  // Leading blanks are skipped and parsing stops at the first non-digit: " 80x" gives 80, an empty
  // tail gives 0.
  long port = std::wcstol(colon + 1, nullptr, 10);
  return Set(host.c_str(), static_cast<int>(port));
}

std::wstring SockAddr::AddrToString() const {
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &addr_.sin_addr, buf, sizeof buf);
  return cmn::Utf8ToWide(buf);
}

std::wstring SockAddr::ToString() const {
  std::wstring text = AddrToString();
  if (addr_.sin_port != 0) text += L":" + std::to_wstring(ntohs(addr_.sin_port));
  return text;
}

}  // namespace Network
