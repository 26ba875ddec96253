#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/clock.h"
#include "base/named_mutex.h"
#include "net/net_manager.h"
#include "net_manager_impl.h"

namespace platform {
class SocketEventSelector;
}
class DurationStatistics;
class MinutePeriodGate;

namespace Network {

class TlsTimerManagerImpl;

// The working part of a network manager (NetManager holds one; a pool's children are these):
// owns the service thread of a set of sockets, waits for their events on one epoll instance and
// calls every socket's handler once per pass. Optionally a post-processing thread runs the
// received-data callbacks. See INetManagerImpl for what the sockets call.
class NetManagerCore : public INetManagerImpl, private cmn::Clock::Listener {
 public:
  static constexpr size_t kJobRingSize = 8193;

  // `face` is what the sockets name as their manager; null: this object.
  NetManagerCore(const wchar_t* name, bool start, bool postProcessing, NetManagerOptions options = {},
                 INetManager* face = nullptr);
  ~NetManagerCore() override;
  NetManagerCore(const NetManagerCore&) = delete;
  NetManagerCore& operator=(const NetManagerCore&) = delete;

  // INetManager
  bool Start() override;
  bool Stop() override;
  bool IsRunning() const override { return running_.load(); }
  std::shared_ptr<IUdpSock> CreateUdpSock() override;
  std::shared_ptr<ITcpSock> CreateTcpSock() override;
  std::shared_ptr<ITcpSock> CreateTcpSecureSock() override;
  std::shared_ptr<ITcpListenSock> CreateTcpListenSock() override;
  bool IsLogging() const override { return logging_; }
  size_t GetNumSockets() const override;
  uint64_t GetLoad() const override;

  // ITLSTimerManager
  bool SetTlsTimeout(BaseSock* socket, uint32_t milliseconds) override;
  bool ClearTlsTimeout(BaseSock* socket) override;

  // INetManagerImpl
  INetManager& GetFace() override { return *face_; }
  const std::wstring& GetName() const override { return name_; }
  std::shared_ptr<cmn::IProcessLog> GetLog() const override { return log_; }
  bool IsLoggingEnabled() const override { return logging_; }
  cmn::Clock& GetClock() const override { return clock_; }
  void AddSocketToService(const std::shared_ptr<BaseSock>& socket) override;
  bool InstallSocketEventHandling(BaseSock* socket) override;
  void UninstallSocketEventHandling(BaseSock* socket) override;
  void NotifyConnectCompleted(BaseSock* socket) override;
  void RequestService(BaseSock* socket) override { Wake(); }
  void NotifySendBlocked(BaseSock* socket) override;
  void SetOwner(INetManagerMulti* owner) override { owner_ = owner; }
  INetManagerMulti* GetOwner() const override { return owner_; }
  void Wake() override;
  void AddDuration(NetStats index, uint64_t start, uint64_t end) override;
  void AddCounter(NetCounter index, uint64_t value) override;
  void PostCallbackJob(std::shared_ptr<ICallbackJob> job) override;
  bool HasPostProcessing() const override { return postProcessing_; }
  bool ClearSocketTlsTimeout(BaseSock* socket) override { return ClearTlsTimeout(socket); }
  void ReenableSocketEvents(BaseSock* socket, uint32_t events) override;
  void PostToServiceThread(std::function<void()> task) override;

  bool IsStatisticsOn() const { return statistics_; }
  // Collection size (occupied and free entries); for diagnostics and tests.
  size_t GetCollectionSize() const;
  // Runs the statistics output step of a service pass (service thread; tests call it directly).
  void OutputStatistics();
  // Removes a socket from the collection (UninstallSocketEventHandling does it on close).
  void RemoveSocketFromService(BaseSock* socket);

 private:
  void Process();
  void RunPostedTasks();
  void PostProcess();
  bool HandleSocketEvents(BaseSock* socket);
  // The socket's events of this pass; the owner notifications they cause stay queued.
  bool ProcessSocketEvents(BaseSock* socket);
  void ClearAll();
  template <class T>
  std::shared_ptr<T> AddNew(std::shared_ptr<T> socket, const wchar_t* kindText);
  void LogAt(int level, const std::wstring& text) const;
  // A hand-moved clock moved: the service thread looks at its timers again.
  void OnClockAdvanced() override;

  std::shared_ptr<cmn::IProcessLog> log_;
  NetManagerOptions options_;
  cmn::Clock& clock_;
  bool statistics_ = true;
  bool logging_ = false;
  std::thread serviceThread_;
  std::thread postThread_;
  std::vector<std::shared_ptr<ICallbackJob>> jobRing_;
  std::atomic<uint64_t> ringRead_{0};
  std::atomic<uint64_t> ringWrite_{0};
  bool postProcessing_ = false;
  os::Mutex ringMutex_;
  os::ConditionVariable ringCondition_;
  std::atomic<bool> ringSignal_{false};
  std::wstring name_;
  std::atomic<bool> running_{false};

  std::vector<std::unique_ptr<DurationStatistics>> durations_ GUARDED_BY(statisticsMutex_);
  std::vector<uint64_t> counters_ GUARDED_BY(statisticsMutex_);
  os::Mutex statisticsMutex_;
  std::unique_ptr<MinutePeriodGate> statisticsPeriod_;
  std::wstring statisticsPrefix_ GUARDED_BY(statisticsMutex_);

  std::unique_ptr<platform::SocketEventSelector> selector_;
  std::atomic<uint32_t> serviceThreadId_{0};
  mutable NamedMutex collectionMutex_;
  std::vector<std::shared_ptr<BaseSock>> collection_;
  size_t lastIndex_ = 0;
  size_t freeCount_ = 0;
  INetManagerMulti* owner_ = nullptr;
  uint64_t load_ = 0;
  os::Mutex postedMutex_;
  std::vector<std::function<void()>> posted_ GUARDED_BY(postedMutex_);
  std::unique_ptr<TlsTimerManagerImpl> tlsTimers_;
  INetManager* face_;
};

}  // namespace Network
