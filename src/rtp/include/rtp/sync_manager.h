#pragma once
// A periodic clock: every Period units of a timeline running at Rate units per second it ticks its
// targets. The timeline comes from the injected clock or an external counter, may run at a speed
// factor and locks to an upstream source when the manager is itself ticked.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "base/realtime_thread.h"
#include "base/thread_annotations.h"
#include "base_log/duration_statistics.h"
#include "base_log/period_gate.h"
#include "rtp/sync_source.h"

namespace Network {

// An outside counter the timeline may follow (ClockSource 1).
class ISyncClock {
 public:
  virtual ~ISyncClock() = default;
  virtual int64_t GetCounter() = 0;
  // Counts per second.
  virtual uint32_t GetFrequency() = 0;
};

struct SyncManagerInfo {
  uint32_t Rate = 0;    // timeline units per second
  uint32_t Period = 0;  // timeline units per tick
  int32_t ClockSource = 0;  // 1: Clock; any other value: the manager's clock
  std::shared_ptr<ISyncClock> Clock;
};

class ISyncManager : public ISyncSource, public ISyncTarget {
 public:
  virtual ErrInfo Init(const SyncManagerInfo& info) = 0;
  virtual ErrInfo SetSyncFreq(uint32_t rate, uint32_t period) = 0;
  // 0: the manager's own thread; 1: stepped by its owner through ExternalStep.
  virtual ErrInfo SetSyncType(int32_t type) = 0;
  virtual uint32_t GetSyncRate() = 0;
  virtual ErrInfo SetSpeed(double speed) = 0;
  virtual double GetSpeed() = 0;
  virtual ErrInfo Start() = 0;
  virtual ErrInfo Stop() = 0;
  virtual bool IsStarted() = 0;
  // SyncType 1: delivers every tick that is due on the calling thread.
  virtual void ExternalStep() = 0;
};

// Targets are ticked with the timeline lock held: a target must not call SetSyncFreq,
// GetSyncRate, AddTarget, DelTarget or Stop of the same manager.
class SyncManager final : public ISyncManager {
 public:
  static constexpr const char* kThreadName = "orv-sync";
  // The thread sleeps until the next tick is due, at most kMaxIdle; an external counter, whose pace
  // the clock cannot tell, is polled every kPollInterval.
  static constexpr std::chrono::microseconds kPollInterval{250};
  static constexpr std::chrono::milliseconds kMaxIdle{10};
  // Ticks this far behind reset the timeline.
  static constexpr int64_t kMaxLagPeriods = 20;

  // The clock is the timeline of ClockSource 0 and times the thread's polls and the statistics;
  // it must outlive the manager.
  SyncManager(const std::wstring& name, bool statistics, cmn::Clock& clock = cmn::SystemClock());
  ~SyncManager() override;
  SyncManager(const SyncManager&) = delete;
  SyncManager& operator=(const SyncManager&) = delete;

  void AddTarget(ISyncTarget* target) override EXCLUDES(outMutex_);
  ErrInfo DelTarget(ISyncTarget* target) override EXCLUDES(outMutex_);
  // Rate and Period must not be 0, nor an external clock's frequency.
  ErrInfo Init(const SyncManagerInfo& info) override EXCLUDES(outMutex_, inMutex_);
  ErrInfo SetSyncFreq(uint32_t rate, uint32_t period) override EXCLUDES(outMutex_, inMutex_);
  ErrInfo SetSyncType(int32_t type) override;
  uint32_t GetSyncRate() override EXCLUDES(outMutex_);
  ErrInfo SetSpeed(double speed) override;
  double GetSpeed() override { return speed_.load(); }
  ErrInfo Start() override EXCLUDES(outMutex_, inMutex_);
  // Not from inside a target's Sync of this manager's own thread: that is refused.
  ErrInfo Stop() override;
  bool IsStarted() override { return started_.load(); }
  void ExternalStep() override;
  // The manager as the target of an upstream source: measures its pace.
  void Sync(ISyncSource* source, int64_t position, uint32_t rate) override EXCLUDES(inMutex_);

  const std::wstring& GetName() const { return name_; }

 private:
  // The thread's loop.
  void Process();
  // Delivers what is due; false when the manager is to stop. `idle`, when given, is set to the time
  // until the next tick is due on the clock.
  bool SyncStep(std::chrono::nanoseconds* idle = nullptr) EXCLUDES(outMutex_, inMutex_);
  void Tick() REQUIRES(outMutex_);
  // The clock value in Rate units.
  int64_t ReadClock() REQUIRES(inMutex_);
  void ClearUpstream() REQUIRES(inMutex_);
  void ResetTimeline() REQUIRES(outMutex_);
  void Log(int level, const std::wstring& text) const;

  const std::wstring name_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  const bool statistics_;
  cmn::Clock& clock_;

  os::Mutex outMutex_ ACQUIRED_BEFORE(inMutex_);
  os::Mutex inMutex_;

  std::set<ISyncTarget*> targets_ GUARDED_BY(outMutex_);
  uint32_t rate_ GUARDED_BY(outMutex_) = 0;
  uint32_t period_ GUARDED_BY(outMutex_) = 0;
  int64_t ratioNum_ GUARDED_BY(outMutex_) = 0;
  int64_t ratioDen_ GUARDED_BY(outMutex_) = 0;
  int64_t position_ GUARDED_BY(outMutex_) = 0;
  int64_t lastTick_ GUARDED_BY(outMutex_) = -1;
  int64_t origin_ GUARDED_BY(outMutex_) = -1;
  DurationStatistics outSyncWait_ GUARDED_BY(outMutex_);
  DurationStatistics outSyncDur_ GUARDED_BY(outMutex_);
  MinutePeriodGate minuteGate_ GUARDED_BY(outMutex_);

  // The clock reading's settings (Rate mirrored from the timeline) and the upstream record.
  uint32_t clockRate_ GUARDED_BY(inMutex_) = 0;
  int32_t clockSource_ GUARDED_BY(inMutex_) = 0;
  std::shared_ptr<ISyncClock> syncClock_ GUARDED_BY(inMutex_);
  int32_t upRate_ GUARDED_BY(inMutex_) = 0;
  int32_t upCount_ GUARDED_BY(inMutex_) = 0;
  int64_t upFirstPos_ GUARDED_BY(inMutex_) = 0;
  int64_t upLastPos_ GUARDED_BY(inMutex_) = 0;
  int64_t upFirstTime_ GUARDED_BY(inMutex_) = 0;
  int64_t upLastTime_ GUARDED_BY(inMutex_) = 0;

  std::atomic<double> speed_{1.0};
  std::atomic<int32_t> syncType_{0};
  std::atomic<bool> started_{false};
  std::atomic<bool> stopRequested_{false};
  os::RealtimeThread thread_;  // last: joined before the members its body uses go
};

// A new manager; "SyncManager" for an empty name.
std::unique_ptr<ISyncManager> CreateSyncManager(const std::wstring& name, bool statistics,
                                                cmn::Clock& clock = cmn::SystemClock());

}  // namespace Network
