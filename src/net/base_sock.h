#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/mutex.h"
#include "base/err_info.h"
#include "base/named_mutex.h"
#include "base/string_format.h"
#include "net_manager_impl.h"

namespace cmn {
class IProcessLog;
}

namespace Network {

// What every socket object shares: the handle, its recursive lock, the identity of its log lines,
// the event contract with the network manager and the queue of notifications to its owner.
//
// The owner is never called with the socket's lock held: a notification is queued under the lock
// (binding the owner of that moment) and run by DeliverNotifications once the lock is released,
// so that an owner may send, close, or wait for another thread that uses this socket.
class BaseSock {
 public:
  using Notification = std::function<void()>;

  // kindName names the lock ("<kind>::_SockMutex").
  BaseSock(INetManagerImpl& manager, const wchar_t* kindName);
  virtual ~BaseSock();
  BaseSock(const BaseSock&) = delete;
  BaseSock& operator=(const BaseSock&) = delete;

  virtual std::shared_ptr<BaseSock> SharedFromThis() = 0;
  virtual void Close() = 0;
  // 1 UDP, 3 TCP, 4 TLS, 5 listening TCP.
  virtual int GetSockType() const { return 0; }
  virtual uint32_t GetEventMask() const { return 0; }
  // Service thread. The result is informational.
  virtual bool HandleSocketEvents(uint32_t events) = 0;
  virtual bool HasPendingOutput() const { return false; }
  virtual bool IsConnecting() const { return false; }
  virtual uint32_t GetLoadWeight() const = 0;
  virtual void OnTlsTimeout() {}
  // Service thread, lock held: the connect ended with the socket error `error` (what the kernel
  // reports for the connect also covers a reset that came before the connect was seen).
  virtual void OnConnectFailed(int error) { HandleSocketEvents(SOCK_EV_CLOSE); }

  int GetSocket() const { return handle_.load(); }
  bool IsOpen() const { return handle_.load() >= 0; }
  // Low 32 bits of this base part's address, the "%08X" of the log lines.
  uint32_t GetIdentity() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }
  const std::wstring& GetLogName() const { return name_; }
  bool IsLoggingOn() const { return logging_; }
  INetManagerImpl& GetManagerImpl() const { return manager_; }

  // Kept by the manager only.
  int GetServiceIndex() const { return serviceIndex_.load(); }
  void SetServiceIndex(int index) { serviceIndex_.store(index); }
  bool IsConnectPending() const { return connectPending_.load(); }
  void SetConnectPending(bool pending) { connectPending_.store(pending); }

  // Recursive. No owner callback runs while it is held.
  NamedMutex& GetMutex() const { return mutex_; }

  // "<name>: socket <handle> (<identity>): <text>" at level 2.
  void Log(const std::wstring& text) const;
  // Queue the owner's OnError / OnClose (any thread, lock held or not).
  void ReportError(const ErrInfo& err);
  void ReportClose(const ErrInfo& err);
  // The first close or error notice queued for the owner since the socket was opened (checked: the
  // notice itself carries the duty to report). An owner that closes the socket drops what is still
  // queued; this tells it why the socket had closed itself.
  std::optional<ErrInfo> GetFirstNotice() const;
  // Queues a call to the owner; an empty one is ignored, as is every one after StopNotifications.
  void QueueNotification(Notification notification) { Queue(std::move(notification)); }
  // The manager marks the thread that handles this socket's events while it does.
  void SetEventThread(bool handling);
  // Runs the queued notifications in order on the calling thread, which must hold no lock of this
  // socket. While one thread delivers, another call leaves the queue to it (one at a time, in order).
  void DeliverNotifications();
  // True on the thread that runs this socket's notifications at this moment.
  bool IsDeliveringHere() const;
  // With logging on: "handle events = ..." whatever the logging level.
  void LogEvents(const wchar_t* kindText, uint32_t events) const;
  static std::wstring EventsToText(uint32_t events);

  // Process-wide count of live socket objects ("BaseSock" usage counter). The usage-counter
  // service installs the hook; until then nothing is counted.
  using UsageHook = void (*)(int delta);
  static void SetUsageHook(UsageHook hook);

 protected:
  // An error carried by a notification. The owner it reaches takes the duty to report it; one that
  // reaches nobody (the owner closed the socket or let go of it first) writes no line.
  class BoundError {
   public:
    explicit BoundError(const ErrInfo& err) : err_(err) {}
    BoundError(const BoundError&) = default;
    BoundError& operator=(const BoundError&) = default;
    ~BoundError() { err_.SetChecked(); }
    ErrInfo Take() const { return err_; }

   private:
    ErrInfo err_;
  };

  // The owner's OnError / OnClose bound to the owner set now; empty without one. Lock held.
  virtual Notification BindError(const ErrInfo& err) { return {}; }
  virtual Notification BindClose(const ErrInfo& err) { return {}; }
  // First step of every Close, before the socket's lock is taken. A close by the owner (or any
  // thread but the one handling this socket's events) wants no further callback: what is queued is
  // dropped, and one running on another thread is waited for. The socket's own close after it
  // reported a failure leaves the queue to be delivered.
  void StopNotifications();
  // An Open after a Close: notifications flow again, the first notice is to come.
  void ResumeNotifications();
  // True once a Close wants no further callback; a notification that calls out several times
  // looks before each call.
  bool NotificationsStopped() const;
  // Stops the service and closes the handle; false when there was none.
  bool CloseSocket();
  // Written only with the manager's logging switch on; formatted only then.
  void LogAt(int level, const std::wstring& text) const;
  template <class... Args>
  void LogF(int level, const wchar_t* format, Args... args) const {
    if (logging_ && log_) LogAt(level, StringFormat(format, args...));
  }
  // Written whatever the logging switch (still subject to the level).
  void LogAnyway(int level, const std::wstring& text) const;

  std::shared_ptr<cmn::IProcessLog> log_;
  INetManagerImpl& manager_;
  std::wstring name_;
  std::atomic<int> handle_{-1};
  bool logging_ = false;

 private:
  void Queue(Notification notification);
  // Queues the owner's OnError / OnClose bound to err, keeping the first. Lock held.
  void QueueNotice(Notification bound, const ErrInfo& err) REQUIRES(mutex_);

  mutable NamedMutex mutex_;
  std::optional<ErrInfo> firstNotice_ GUARDED_BY(mutex_);
  // Never held while a notification runs or while the socket's lock is taken.
  mutable os::Mutex notifyMutex_;
  std::deque<Notification> notifications_ GUARDED_BY(notifyMutex_);
  std::thread::id deliverer_ GUARDED_BY(notifyMutex_);
  std::thread::id eventThread_ GUARDED_BY(notifyMutex_);
  bool stopped_ GUARDED_BY(notifyMutex_) = false;
  os::ConditionVariable delivered_;
  std::atomic<int> serviceIndex_{-1};
  std::atomic<bool> connectPending_{false};
};

}  // namespace Network
