/*
 * Finds a loopback port by letting the system choose one for a short-lived socket, and tries a
 * caller's listener on a new such port after each failure.
 */
#include "testing/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Network::net_testing {

int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed sin_port asks bind for a free port; getsockname then tells which one.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

int StartOnFreeLoopbackPort(const std::function<ErrInfo(int port)>& start) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = FreeLoopbackPort();
    ErrInfo started = start(port);
    const bool ok = started.IsOk();
    started.SetChecked();
    if (ok) return port;
  }
  return 0;
}

}  // namespace Network::net_testing
