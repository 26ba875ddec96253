#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "base/err_info.h"
#include "net/net_interfaces.h"
#include "net/packet.h"
#include "net/sock_addr.h"

namespace Network {

class ITcpSock;

// The owner of a TCP socket. Callbacks never come with the socket's lock held: OnConnect, OnError,
// OnClose and direct OnDataReceived on the manager's service thread, in the order of the events,
// deferred OnDataReceived on its post-processing thread. Once the owner's Close returns (called
// from a callback or any other thread) no callback of that socket runs or follows; a Close from
// another thread waits for the callback in progress, so that callback must not wait for the
// closing thread.
class ITcpSockManager {
 public:
  virtual ~ITcpSockManager() = default;
  virtual void OnConnect(ITcpSock* socket) = 0;
  virtual void OnDataReceived(ITcpSock* socket, std::shared_ptr<Packet> packet) = 0;
  virtual void OnError(ITcpSock* socket, const ErrInfo& err) = 0;
  virtual void OnClose(ITcpSock* socket, const ErrInfo& err) { OnError(socket, err); }
  // While the owner keeps received data that the bound of an earlier pass left over (see
  // ITcpSock::CountReceivedUnits) or waits (ITcpSock::PauseReceive), the socket reads nothing and
  // calls this once per pass instead (not while paused), in order with OnDataReceived. True while
  // some data is still kept.
  virtual bool OnReceiveHeld(ITcpSock* socket) { return false; }
};

struct TcpSockParams {
  SockAddr LocalAddr;   // bind before connecting when set; a listening socket's address
  SockAddr RemoteAddr;  // the server; for an accepted socket the peer
  uint32_t SendPacketSize = 8192;
  uint32_t RecvPacketSize = 8192;
  uint32_t LoadWeight = 1000;
  std::weak_ptr<ITcpSockManager> Manager;
  bool Secure = false;  // read by the listening socket only
  // TCP_NODELAY: small writes leave at once instead of waiting for the peer's acknowledgement.
  bool NoDelay = false;
};

class ITcpSock {
 public:
  enum State { Disconnected = 0, Connecting = 1, Connected = 2 };
  // Most bytes one service pass reads from one socket before it serves the others.
  static constexpr size_t kMaxReadBytesPerPass = 64 * 1024;
  // Most units (messages) an owner that counts them hands on from one socket in one pass: a flood
  // of tiny messages holds the thread no longer than a few large ones.
  static constexpr size_t kMaxReceivedUnitsPerPass = 16;

  virtual ~ITcpSock() = default;
  virtual INetManager& GetNetManager() = 0;
  virtual ErrInfo Open(const TcpSockParams& params) = 0;
  virtual void Close() = 0;
  virtual ErrInfo Send(std::shared_ptr<Packet> packet) = 0;
  virtual ErrInfo Send(const std::shared_ptr<Packet>* packets, size_t count) = 0;
  virtual ErrInfo Send(const void* data, size_t length) = 0;
  virtual TcpSockParams GetParams() const = 0;
  virtual int GetState() const = 0;
  virtual void Log(const std::wstring& text) const = 0;
  virtual size_t GetPendingOutputCount() const = 0;
  virtual bool IsOpen() const = 0;
  // The first OnClose or OnError the socket queued for its owner since Open: why it closed itself
  // (a refused connect, a reset, a refused certificate, the peer's close); none when it queued none.
  // For an owner that closes the socket before that notice reached it (its Close drops the notice).
  virtual std::optional<ErrInfo> GetCloseNotice() const { return std::nullopt; }
  // For an owner that bounds one service pass by units of its own as well as by bytes (the
  // messages it hands on): counts units handed on in this pass; false once the pass's bound is
  // reached. The owner then keeps the rest of what it was given and is called on OnReceiveHeld
  // in the next passes until it has handed all of it on; meanwhile the socket reads nothing.
  virtual bool CountReceivedUnits(size_t units) { return true; }
  // For an owner that must wait before it can take more (a memory bound shared with other links):
  // from PauseReceive on the socket reads nothing and makes no OnReceiveHeld call, and costs its
  // thread nothing, until ResumeReceive (any thread); then OnReceiveHeld comes in the next pass.
  virtual void PauseReceive() {}
  virtual void ResumeReceive() {}
};

}  // namespace Network
