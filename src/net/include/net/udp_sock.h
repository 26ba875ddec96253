#pragma once
#include <cstdint>
#include <memory>

#include "base/err_info.h"
#include "net/net_interfaces.h"
#include "net/packet.h"
#include "net/sock_addr.h"

namespace Network {

class IUdpSock;
// Private to the library (GetUdpSock hands it to the library's own code and tests).
class UdpSock;

// The owner of a UDP socket, held weakly by it. Callbacks never come with the socket's lock held:
// on the manager's service thread after the pass that read the datagrams, or on its
// post-processing thread. Once the owner's Close returns (called from a callback or any other
// thread) no callback of that socket runs or follows; a Close from another thread waits for the
// callback in progress, so that callback must not wait for the closing thread.
class IUdpReceiver {
 public:
  virtual ~IUdpReceiver() = default;
  // One datagram; the receiver may take the packet.
  virtual void OnDataReceived(IUdpSock* socket, std::unique_ptr<Packet>&& packet, const SockAddr& sender) = 0;
  virtual void OnError(IUdpSock* socket, ErrInfo err) = 0;
  virtual void OnClose(IUdpSock* socket, ErrInfo err) {}
  // A datagram of `length` bytes, longer than RecvPacketSize, was read and dropped. The socket
  // itself reports such datagrams through OnError at most once a minute.
  virtual void OnDatagramDropped(IUdpSock* socket, const SockAddr& sender, size_t length) {}
};

struct UdpSockParams {
  SockAddr RecvAddr;  // local address to bind; for multicast the group and port
  SockAddr SendAddr;  // default destination
  bool Broadcast = false;
  bool Multicast = false;  // also sets SO_REUSEADDR
  SockAddr MulticastIf;    // 127.0.0.1 when not set
  uint32_t RecvPacketSize = 1472;
  // SO_RCVBUF asked for (the system caps it at its maximum); 0 keeps the system's default.
  uint32_t RecvBufferSize = 0;
  uint32_t LoadWeight = 1000;
  std::weak_ptr<IUdpReceiver> Receiver;
  bool SyncSend = true;          // send on the caller's thread; no queue
  uint32_t SendQueueSize = 100;  // queued mode only
  bool WaitOnBlock = true;
};

class IUdpSock {
 public:
  virtual ~IUdpSock() = default;
  virtual INetManager& GetNetManager() = 0;
  virtual ErrInfo Open(const UdpSockParams& params) = 0;
  virtual void Close() = 0;
  virtual ErrInfo SetSendAddr(const SockAddr& addr) = 0;
  virtual ErrInfo Send(std::unique_ptr<Packet>&& packet, const SockAddr& dest) = 0;
  virtual ErrInfo Send(std::shared_ptr<Packet> packet, const SockAddr& dest) = 0;
  virtual ErrInfo Send(const void* data, size_t length, const SockAddr& dest) = 0;
  virtual const SockAddr& GetRecvAddr() const = 0;
  virtual UdpSock* GetUdpSock() = 0;
};

// Creates a UDP socket on the manager.
std::shared_ptr<IUdpSock> CreateUdpSockOn(INetManager& manager);

}  // namespace Network
