#pragma once
#include <memory>
#include <mutex>

#include "base/mutex.h"
#include "base/err_info.h"
#include "base_sock.h"
#include "net/peer_log_limiter.h"
#include "net/tcp_listen_sock.h"
#include "tcp_sock.h"

namespace Network {

// Listens on a local TCP address and hands every accepted connection (a TcpSock, or a
// TcpSecureSock once its handshake is done when Secure is set) to its owner.
class TcpListenSock : public ITcpListenSock, public BaseSock {
 public:
  explicit TcpListenSock(INetManagerImpl& manager);
  ~TcpListenSock() override;

  static std::shared_ptr<TcpListenSock> Create(INetManagerImpl& manager);

  // ITcpListenSock
  INetManager& GetNetManager() override { return manager_.GetFace(); }
  // Fails on a socket that is already open (the first handle stays in use).
  ErrInfo Open(const TcpListenSockParams& params) override;
  void Close() override;

  // BaseSock
  std::shared_ptr<BaseSock> SharedFromThis() override;
  int GetSockType() const override { return 5; }
  uint32_t GetEventMask() const override { return SOCK_EV_ACCEPT; }
  bool HandleSocketEvents(uint32_t events) override;
  uint32_t GetLoadWeight() const override;
  // The accept pause is over (the manager's socket timer).
  void OnTlsTimeout() override;

  TcpListenSockParams GetParams() const;
  // The owner, read under a lock of its own: the TLS completion runs on another manager's thread.
  std::shared_ptr<ITcpListenSockManager> LockListenManager() const;

 protected:
  Notification BindError(const ErrInfo& err) override;

 private:
  void AcceptOne();
  // Out of descriptors: ACCEPT stays unarmed for the pause; one line per episode.
  void PauseAccepting(int error);

  mutable os::Mutex ownerMutex_;
  bool acceptPaused_ = false;  // service thread
  PeerLogLimiter acceptLog_;
  TcpListenSockParams params_;
  std::weak_ptr<TcpListenSock> self_;
};

// Sockets made and put into service on a given manager; its Create... operations call them.
std::shared_ptr<ITcpSock> CreateTcpSecureSockOn(INetManagerImpl& manager);
std::shared_ptr<ITcpListenSock> CreateTcpListenSockOn(INetManagerImpl& manager);

}  // namespace Network
