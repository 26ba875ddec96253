#pragma once
#include <chrono>
#include <memory>

#include "base/err_info.h"
#include "net/tcp_sock.h"

namespace Network {

class ITcpListenSock;

// The owner of a listening socket. OnAccept comes from the service thread of the manager the new
// connection joins (for a TLS connection after its handshake), OnError from the listening socket's
// service thread; never with a socket lock held.
class ITcpListenSockManager {
 public:
  virtual ~ITcpListenSockManager() = default;
  // A new connection; the answer owns it from now on, an empty answer refuses (closes) it.
  virtual std::shared_ptr<ITcpSockManager> OnAccept(ITcpListenSock* listener,
                                                    std::shared_ptr<ITcpSock> socket) = 0;
  virtual void OnError(ITcpListenSock* listener, const ErrInfo& err) = 0;
};

// LocalAddr is the listening address; the other fields are the template of accepted sockets.
struct TcpListenSockParams : TcpSockParams {
  std::weak_ptr<ITcpListenSockManager> ListenManager;
  // How long accepting rests when the process has run out of file descriptors.
  std::chrono::milliseconds AcceptPause{100};
};

class ITcpListenSock {
 public:
  virtual ~ITcpListenSock() = default;
  virtual INetManager& GetNetManager() = 0;
  virtual ErrInfo Open(const TcpListenSockParams& params) = 0;
  virtual void Close() = 0;
};

}  // namespace Network
