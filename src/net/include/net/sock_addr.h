#pragma once
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace Network {

// One IPv4 endpoint with exactly the layout of sockaddr_in, so it is passed to the socket calls
// as is. The address 0.255.255.0 marks "not set".
class SockAddr {
 public:
  SockAddr() { Clear(); }
  // Resolves like Set; the result is not kept.
  SockAddr(const std::wstring& host, int port);
  SockAddr(const wchar_t* host, int port);

  void Clear();
  // Resolves the host (name or dotted text, IPv4 only) and stores the low 16 bits of the port.
  // False when the host is empty or cannot be resolved (logged), leaving the address unset.
  bool Set(const wchar_t* host, int port);
  bool Set(const std::wstring& host, int port) { return Set(host.c_str(), port); }
  // "host:port", split at the first ':'; the port is read like wcstol (no digits give 0).
  bool SetFromString(const wchar_t* text);
  bool SetFromString(const std::wstring& text) { return SetFromString(text.c_str()); }

  bool IsAddrSet() const;
  bool IsValid() const { return IsAddrSet() && addr_.sin_port != 0; }
  // Family, address and port; the zero bytes are not compared.
  bool operator==(const SockAddr& other) const;
  bool operator!=(const SockAddr& other) const { return !(*this == other); }

  // "a.b.c.d:port", or "a.b.c.d" alone when the port is 0.
  std::wstring ToString() const;
  std::wstring AddrToString() const;

  uint16_t GetPort() const { return ntohs(addr_.sin_port); }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  sockaddr* Get() { return reinterpret_cast<sockaddr*>(&addr_); }
  static constexpr socklen_t Length() { return sizeof(sockaddr_in); }
  const sockaddr_in& In() const { return addr_; }
  sockaddr_in& In() { return addr_; }

 private:
  sockaddr_in addr_;
};

static_assert(sizeof(SockAddr) == 16, "SockAddr must keep the sockaddr_in layout");

}  // namespace Network
