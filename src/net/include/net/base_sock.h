#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/err_info.h"
#include "base/named_mutex.h"
#include "base/string_format.h"
#include "net/net_interfaces.h"

namespace cmn {
class IProcessLog;
}

namespace Network {

// What every socket object shares: the handle, its recursive lock, the identity of its log lines
// and the event contract with the network manager.
class BaseSock {
 public:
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
  // Called with the socket lock held.
  virtual void OnError(const ErrInfo& err) {}
  virtual void OnClose(const ErrInfo& err) {}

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

  // Recursive; owner callbacks run with it held.
  NamedMutex& GetMutex() const { return mutex_; }

  // "<name>: socket <handle> (<identity>): <text>" at level 2.
  void Log(const std::wstring& text) const;
  // Owner notifications, delivered with the socket lock held.
  void ReportError(const ErrInfo& err);
  void ReportClose(const ErrInfo& err);
  // With logging on: "handle events = ..." whatever the logging level.
  void LogEvents(const wchar_t* kindText, uint32_t events) const;
  static std::wstring EventsToText(uint32_t events);

  // Process-wide count of live socket objects ("BaseSock" usage counter). The usage-counter
  // service installs the hook; until then nothing is counted.
  using UsageHook = void (*)(int delta);
  static void SetUsageHook(UsageHook hook);

 protected:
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
  mutable NamedMutex mutex_;
  std::atomic<int> serviceIndex_{-1};
  std::atomic<bool> connectPending_{false};
};

}  // namespace Network
