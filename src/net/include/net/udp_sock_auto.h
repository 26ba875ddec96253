#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/clock.h"
#include "base/err_info.h"
#include "base/task_queue.h"
#include "base/thread_annotations.h"
#include "net/udp_sock.h"

namespace cmn {
class IProcessLog;
}
class ErrorState;

namespace Network {

class UdpSockAuto;

class IUdpSockAutoOpener {
 public:
  virtual ~IUdpSockAutoOpener() = default;
  virtual void Add(std::weak_ptr<UdpSockAuto> socket) = 0;
};

// A UDP socket whose failed Open is retried in the background (process-wide re-open thread,
// every 5 s) until it succeeds or the socket is destroyed; the owner keeps this one object.
// Only a failed Open starts the retries: a socket that opened and failed later stays closed.
class UdpSockAuto final : public IUdpSock, public std::enable_shared_from_this<UdpSockAuto> {
 public:
  // `log` is the process log unless a test gives another.
  static std::shared_ptr<UdpSockAuto> Create(std::shared_ptr<INetManager> manager,
                                             std::shared_ptr<cmn::IProcessLog> log = {});
  ~UdpSockAuto() override;

  INetManager& GetNetManager() override;
  ErrInfo Open(const UdpSockParams& params) override;
  // Closes the inner socket; a pending re-open stays pending.
  void Close() override;
  ErrInfo SetSendAddr(const SockAddr& addr) override;
  ErrInfo Send(std::unique_ptr<Packet>&& packet, const SockAddr& dest) override;
  ErrInfo Send(std::shared_ptr<Packet> packet, const SockAddr& dest) override;
  ErrInfo Send(const void* data, size_t length, const SockAddr& dest) override;
  const SockAddr& GetRecvAddr() const override { return params_.RecvAddr; }
  // The inner socket; null while not open.
  UdpSock* GetUdpSock() override;

  // Re-open thread: true when the socket is open afterwards.
  bool TryOpen();

 private:
  UdpSockAuto(std::shared_ptr<INetManager> manager, std::shared_ptr<cmn::IProcessLog> log);
  std::shared_ptr<IUdpSock> Inner();
  ErrInfo& CountSend(ErrInfo& result, bool open);
  void Log(const std::wstring& text) const;

  const std::shared_ptr<cmn::IProcessLog> log_;
  const std::shared_ptr<INetManager> manager_;
  const uint32_t identity_;
  bool logging_ = false;
  os::Mutex mutex_;  // against a concurrent (re-)open
  std::wstring prefix_ GUARDED_BY(mutex_);
  std::shared_ptr<IUdpSock> inner_ GUARDED_BY(mutex_);
  UdpSockParams params_ GUARDED_BY(mutex_);
  std::atomic<bool> reopenRequested_{false};
  std::unique_ptr<ErrorState> sendErrState_;
  std::unique_ptr<ErrorState> openErrState_;
};

// The process-wide re-open thread ("udp-reopen", a task queue): tries every waiting socket once
// per period, drops the ones that opened or no longer exist. Lives from the first failed Open to
// the end of the process.
class UdpSockAutoOpener final : public IUdpSockAutoOpener {
 public:
  static constexpr std::chrono::milliseconds kDefaultRetryPeriod{5000};

  // The clock times the passes and must outlive the opener.
  explicit UdpSockAutoOpener(cmn::Clock& clock = cmn::SystemClock());
  ~UdpSockAutoOpener() override;

  // Appends the socket to the list; the next pass tries it. Any thread.
  void Add(std::weak_ptr<UdpSockAuto> socket) override;

  // The process-wide instance, created on first use.
  static UdpSockAutoOpener& Instance();
  // The time between passes; tests shorten it. A changed period counts from the last pass.
  static void SetRetryPeriod(std::chrono::milliseconds period);

 private:
  void Pass(uint64_t generation) RUN_ON(queue_);
  // The next pass one period after the last; passes scheduled earlier are void.
  void ScheduleNext() RUN_ON(queue_);

  std::vector<std::weak_ptr<UdpSockAuto>> sockets_ GUARDED_BY(queue_);
  cmn::Clock::SteadyTime lastPass_ GUARDED_BY(queue_){};
  uint64_t generation_ GUARDED_BY(queue_) = 0;
  os::TaskQueue queue_;  // last: stopped before the members its tasks use go
};

}  // namespace Network
