#pragma once
#include <chrono>

namespace Network {

// Handshake limit of TLS sockets created from now on (tests lengthen or shorten it).
inline constexpr std::chrono::milliseconds kDefaultTlsHandshakeTimeout{3000};
void SetTlsHandshakeTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds GetTlsHandshakeTimeout();

}  // namespace Network
