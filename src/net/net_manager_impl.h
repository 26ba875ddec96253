#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "net/net_interfaces.h"

namespace cmn {
class IProcessLog;
}

namespace Network {

class BaseSock;

// Network events shared by the manager and every socket class.
enum SockEvents : uint32_t {
  SOCK_EV_IDLE = 0x01,  // the socket has output waiting
  SOCK_EV_READ = 0x02,
  SOCK_EV_WRITE = 0x04,
  SOCK_EV_OOB = 0x08,
  SOCK_EV_CLOSE = 0x10,  // also a failed connect
  SOCK_EV_ACCEPT = 0x20,
  SOCK_EV_CONNECT = 0x40,
};

// Duration statistics of a manager, in index order.
enum class NetStats : int {
  Total = 0,
  Wait,
  UdpRecv,
  UdpRecvCallback,
  UdpSendSleep,
  UdpSendSync,
  UdpSendAsync,
  TcpRecv,
  TcpRecvCallback,
  TcpSend,
  TlsHandshake,
  NetStatCount
};

// Byte and drop counters of a manager, in index order.
enum class NetCounter : int {
  UdpRecvBytes = 0,
  UdpSentSyncBytes,
  UdpSentAsyncBytes,
  UdpSendSyncDrops,
  UdpSendAsyncDrops,
  UdpSendSyncBlocks,
  UdpSendAsyncBlocks,
  TcpRecvBytes,
  TcpSendBytes,
  NetCounterCount
};

// A deferred received-data callback, run by the manager's post-processing thread.
class ICallbackJob {
 public:
  enum Kind : int32_t { kUdpRecv = 1, kTcpRecv = 3 };
  explicit ICallbackJob(int32_t kind) : kind_(kind) {}
  virtual ~ICallbackJob() = default;
  virtual void Execute() = 0;
  int32_t GetKind() const { return kind_; }

 private:
  int32_t kind_;
};

class ITLSTimerManager {
 public:
  virtual ~ITLSTimerManager() = default;
  virtual bool SetTlsTimeout(BaseSock* socket, uint32_t milliseconds) = 0;
  virtual bool ClearTlsTimeout(BaseSock* socket) = 0;
};

// What the sockets hold of their manager.
class INetManagerImpl : public INetManager, public ITLSTimerManager {
 public:
  // The manager object its user holds, which the sockets' GetNetManager returns.
  virtual INetManager& GetFace() = 0;
  virtual const std::wstring& GetName() const = 0;
  // The log the manager and its sockets write to (the process log unless a test gave another).
  virtual std::shared_ptr<cmn::IProcessLog> GetLog() const = 0;
  virtual bool IsLoggingEnabled() const = 0;
  // The clock of the manager's timers and statistics (a test's hand-moved one).
  virtual cmn::Clock& GetClock() const = 0;
  virtual void AddSocketToService(const std::shared_ptr<BaseSock>& socket) = 0;
  virtual bool InstallSocketEventHandling(BaseSock* socket) = 0;
  virtual void UninstallSocketEventHandling(BaseSock* socket) = 0;
  virtual void NotifyConnectCompleted(BaseSock* socket) = 0;
  virtual void RequestService(BaseSock* socket) = 0;
  // A send would block: WRITE is reported again once the socket can take more.
  virtual void NotifySendBlocked(BaseSock* socket) = 0;
  virtual void SetOwner(INetManagerMulti* owner) = 0;
  virtual INetManagerMulti* GetOwner() const = 0;
  virtual void Wake() = 0;
  virtual void AddDuration(NetStats index, uint64_t start, uint64_t end) = 0;
  virtual void AddCounter(NetCounter index, uint64_t value) = 0;
  virtual void PostCallbackJob(std::shared_ptr<ICallbackJob> job) = 0;
  virtual bool HasPostProcessing() const = 0;
  virtual bool ClearSocketTlsTimeout(BaseSock* socket) = 0;
  // A receive (READ) or accept (ACCEPT) loop has ended: the event is reported again while data
  // or connections remain. Event selection on this platform re-arms READ/ACCEPT only this way.
  virtual void ReenableSocketEvents(BaseSock* socket, uint32_t events) = 0;
  // Runs the task on the service thread at the start of its next pass; a manager that stops first
  // drops it. Any thread.
  virtual void PostToServiceThread(std::function<void()> task) = 0;
};

}  // namespace Network
