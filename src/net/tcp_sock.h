#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/concurrent_queue.h"
#include "base/err_info.h"
#include "base_sock.h"
#include "net/packet.h"
#include "net/tcp_sock.h"

namespace Network {

// A TCP stream socket: outgoing ones are connected by Open, incoming ones are made connected by
// the listening socket. All socket input and output runs on the manager's service thread.
class TcpSock : public ITcpSock, public BaseSock {
 public:
  // Outgoing.
  explicit TcpSock(INetManagerImpl& manager);
  // Incoming: an accepted handle, already connected.
  TcpSock(INetManagerImpl& manager, int acceptedHandle, const TcpSockParams& params);
  ~TcpSock() override;

  // Made only through the manager or the listening socket (shared ownership is required).
  static std::shared_ptr<TcpSock> CreateOutgoing(INetManagerImpl& manager);
  static std::shared_ptr<TcpSock> CreateIncoming(INetManagerImpl& manager, int acceptedHandle,
                                                 const TcpSockParams& params);

  // ITcpSock
  INetManager& GetNetManager() override { return manager_.GetFace(); }
  ErrInfo Open(const TcpSockParams& params) override;
  void Close() override;
  ErrInfo Send(std::shared_ptr<Packet> packet) override;
  ErrInfo Send(const std::shared_ptr<Packet>* packets, size_t count) override;
  ErrInfo Send(const void* data, size_t length) override;
  TcpSockParams GetParams() const override;
  int GetState() const override;
  void Log(const std::wstring& text) const override { BaseSock::Log(text); }
  size_t GetPendingOutputCount() const override;
  bool IsOpen() const override { return BaseSock::IsOpen(); }
  std::optional<ErrInfo> GetCloseNotice() const override { return GetFirstNotice(); }
  bool CountReceivedUnits(size_t units) override;
  void PauseReceive() override;
  void ResumeReceive() override;

  // BaseSock
  std::shared_ptr<BaseSock> SharedFromThis() override;
  int GetSockType() const override { return 3; }
  uint32_t GetEventMask() const override;
  bool HandleSocketEvents(uint32_t events) override;
  bool HasPendingOutput() const override;
  bool IsConnecting() const override { return state_.load() == Connecting; }
  uint32_t GetLoadWeight() const override { return loadWeight_.load(); }
  void OnConnectFailed(int error) override;

  // Overridden by the TLS socket.
  virtual ErrInfo OnTcpConnectCompleted();
  virtual ErrInfo ProcessInboundData(std::shared_ptr<Packet> packet);
  virtual ErrInfo PreprocessOutboundData();
  virtual bool StartIncoming() { return true; }
  virtual bool OnConnectEvent();
  virtual bool OnReadEvent();
  virtual bool OnWriteEvent();
  virtual bool OnCloseEvent();

  class CallbackJob;


  // Sets TCP_NODELAY on a stream handle; false (errno set) when refused.
  static bool SetNoDelay(int fd);

 protected:
  // The TCP Send(packet), not the overridable one.
  ErrInfo SendPacket(std::shared_ptr<Packet> packet);
  ErrInfo CheckSendable(const char* method) const;
  // Writes what the send queue holds straight to the socket without waiting (what does not fit
  // is dropped); used just before a close, so that a last message such as a TLS alert leaves.
  void SendQueuedNow();
  std::shared_ptr<ITcpSockManager> LockOwner() const;
  Notification BindError(const ErrInfo& err) override;
  Notification BindClose(const ErrInfo& err) override;
  // Queues OnConnect for the owner set now.
  void QueueConnectNotification();
  // The owner keeps data of an earlier pass: one OnReceiveHeld call is queued (as data is
  // delivered) in place of a read.
  void QueueReceiveHeldCall();
  // Queues OnDataReceived; without an owner yet (a TLS connection whose acceptance is still being
  // delivered) the owner is the one set when it runs.
  void QueueDataNotification(std::shared_ptr<Packet> packet);

  TcpSockParams params_;
  std::atomic<int> state_{Disconnected};
  std::atomic<uint32_t> loadWeight_{1000};
  std::atomic<uint32_t> sendPacketSize_{8192};  // read by senders on any thread
  ConcurrentQueue<std::shared_ptr<Packet>> sendQueue_;
  bool writeReady_ = true;
  bool readReady_ = true;
  // The socket error the next OnCloseEvent reports; 0 for a plain close.
  int closeError_ = 0;
  // Units the owner counted in this pass; the owner keeps data, and its call is queued.
  std::atomic<size_t> unitsThisPass_{0};
  std::atomic<bool> receiveHeld_{false};
  std::atomic<bool> heldCallQueued_{false};
  // The owner waits: no read and no held call until it resumes.
  std::atomic<bool> receivePaused_{false};
  std::weak_ptr<TcpSock> self_;
  std::function<bool()> completion_;  // used by the TLS socket
};

}  // namespace Network
