/*
 * Calls a set of targets at a steady rate, each time with a position that moves on by one period.
 * The ticks come from an own thread for sync type 0, or from outside steps for type 1. Both run
 * the same step, which reads a clock in units of the sync rate and sends the ticks that are due.
 * Upstream Sync calls are measured against that clock, and once enough have arrived their ratio
 * scales the timeline. outMutex_ guards targets and timeline, inMutex_ the upstream measurement
 * and clock settings; where both are needed, outMutex_ is taken first.
 */
#include "rtp/sync_manager.h"

#include <algorithm>
#include <utility>

#include "base/string_format.h"
#include "base/thread.h"

namespace Network {

namespace {

// The clock of ClockSource 0 read as a 10 MHz counter.
constexpr int64_t kTicksPerSecond = 10'000'000;

// Whole units of 100 ns, so 1 ms gives 10000; both the timeline and the statistics count in them.
int64_t Ticks(cmn::Clock::SteadyTime t) {
  return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>>(
             t.time_since_epoch())
      .count();
}

// value x num / den exactly, truncated toward zero; 0 for a den of 0.
int64_t MulDiv64(int64_t value, uint32_t num, uint32_t den) {
  if (den == 0) return 0;
  // The product needs 128 bits: at 48000, a 10 MHz count would overflow 64 bits after about 222
  // days.
  return static_cast<int64_t>(static_cast<__int128>(value) * num / den);
}

}  // namespace

SyncManager::SyncManager(const std::wstring& name, bool statistics, cmn::Clock& clock)
    : name_(name.empty() ? L"SyncManager" : name),
      log_(cmn::GetProcessLog()),
      statistics_(statistics),
      clock_(clock),
      outSyncWait_(StringFormat(L"STATISTICS: %ls.OutSyncWait", name_.c_str())),
      outSyncDur_(StringFormat(L"STATISTICS: %ls.OutSyncDur", name_.c_str())),
      minuteGate_(1, &clock),
      thread_(kThreadName, clock) {
  {
    os::MutexLock lock(outMutex_);
    // Counter ticks to milliseconds.
    outSyncWait_.Init(1, 1000.0 / kTicksPerSecond);
    outSyncDur_.Init(1, 1000.0 / kTicksPerSecond);
  }
  Log(1, name_ + L": Object created");
}

SyncManager::~SyncManager() {
  // Joins the thread before the members it uses are destroyed, so the destructor must not run on
  // that thread.
  ErrInfo stopped = Stop();
  Log(1, name_ + L": Object destroyed");
}

void SyncManager::Log(int level, const std::wstring& text) const {
  if (log_) log_->Write(level, text);
}

// The pointer is not owned; the target has to be removed before it is destroyed.
void SyncManager::AddTarget(ISyncTarget* target) {
  os::MutexLock lock(outMutex_);
  targets_.insert(target);
}

ErrInfo SyncManager::DelTarget(ISyncTarget* target) {
  ErrInfo result = ERR_INFO_HERE("Network::SyncManager::DelTarget");
  // A tick holds this mutex while it calls the targets, so once DelTarget returns, no other thread
  // is still inside this target's Sync from here.
  os::MutexLock lock(outMutex_);
  if (targets_.erase(target) == 0) result.SetErrorText(L"Sync target not found");
  return result;
}

ErrInfo SyncManager::Init(const SyncManagerInfo& info) {
  ErrInfo result = ERR_INFO_HERE("Network::SyncManager::Init");
  // Zero would tick endlessly or divide by zero.
  if (info.Rate == 0 || info.Period == 0)
    return result.SetErrorText(L"Sync rate and period must not be 0");
  // A missing clock is accepted: ReadClock then stays at 0, and the timeline gives its first tick
  // and no more.
  if (info.ClockSource == 1 && info.Clock && info.Clock->GetFrequency() == 0)
    return result.SetErrorText(L"Sync clock frequency must not be 0");
  // Same order as in SyncStep; taking the two the other way round could deadlock.
  os::MutexLock out(outMutex_);
  os::MutexLock in(inMutex_);
  // The same value is kept twice so that readers need one lock each: rate_ is read under
  // outMutex_, clockRate_ under inMutex_.
  rate_ = clockRate_ = info.Rate;
  period_ = info.Period;
  clockSource_ = info.ClockSource;
  syncClock_ = info.Clock;
  Log(4, StringFormat(L"%ls: Init; Sync freq = %u/%u, Sync type = %d", name_.c_str(), period_, rate_,
                      clockSource_));
  return result;
}

ErrInfo SyncManager::SetSyncFreq(uint32_t rate, uint32_t period) {
  ErrInfo result = ERR_INFO_HERE("Network::SyncManager::SetSyncFreq");
  if (rate == 0 || period == 0) return result.SetErrorText(L"Sync rate and period must not be 0");
  os::MutexLock out(outMutex_);
  os::MutexLock in(inMutex_);
  // Setting the same values again must not disturb a running timeline or a lock on the upstream.
  if (rate == rate_ && period == period_) return result;
  rate_ = clockRate_ = rate;
  period_ = period;
  // The measurements and the timeline are in units of the old rate and mean nothing in the new
  // one. position_ is kept.
  ClearUpstream();
  ratioNum_ = ratioDen_ = 0;
  lastTick_ = origin_ = -1;
  Log(4, StringFormat(L"%ls: Set; Sync freq = %u/%u", name_.c_str(), period_, rate_));
  return result;
}

ErrInfo SyncManager::SetSyncType(int32_t type) {
  ErrInfo result = ERR_INFO_HERE("Network::SyncManager::SetSyncType");
  // Stop looks at the type to decide whether there is a thread to join, so it must not change
  // while running.
  if (started_.load()) return result.SetErrorText(L"Stop before changing sync type");
  syncType_.store(type);
  return result;
}

uint32_t SyncManager::GetSyncRate() {
  os::MutexLock lock(outMutex_);
  return rate_;
}

ErrInfo SyncManager::SetSpeed(double speed) {
  speed_.store(speed);
  return ERR_INFO_HERE("Network::SyncManager::SetSpeed");
}

ErrInfo SyncManager::Start() {
  ErrInfo result = ERR_INFO_HERE("Network::SyncManager::Start");
  if (started_.load()) return result;
  // Left set from an earlier Stop, this would make the first step return false and end the new
  // thread at once.
  stopRequested_.store(false);
  {
    os::MutexLock out(outMutex_);
    os::MutexLock in(inMutex_);
    ClearUpstream();
    ratioNum_ = ratioDen_ = 0;
    // position_ is not reset, so positions run on over a Stop and Start.
    lastTick_ = origin_ = -1;
  }
  // Set before the thread exists, so that its first step already ticks; taken back if the thread
  // can not start.
  started_.store(true);
  if (syncType_.load() == 0) {
    os::RealtimeThread::Options options;
    options.site = "Network::SyncManager::Process";
    if (!thread_.Start([this] { Process(); }, options)) {
      started_.store(false);
      return result.SetErrorText(L"Can not start the sync thread");
    }
  }
  return result;
}

ErrInfo SyncManager::Stop() {
  ErrInfo result = ERR_INFO_HERE("Network::SyncManager::Stop");
  if (!started_.load()) return result;
  // The thread cannot join itself.
  if (thread_.IsCurrent()) return result.SetErrorText(L"Stop can not be called on the sync thread");
  // Both flags are set before the join, because SyncStep tests them before each tick and so leaves
  // even a long catch-up.
  started_.store(false);
  stopRequested_.store(true);
  if (syncType_.load() == 0) {
    thread_.Stop();
    thread_.Join();
  }
  return result;
}

void SyncManager::ExternalStep() {
  // Does nothing for type 0, so an outside call can not tick alongside the thread. One call may
  // send several ticks when it comes late.
  if (syncType_.load() == 1) SyncStep();
}

void SyncManager::Process() {
  uint32_t rate, period;
  {
    os::MutexLock lock(outMutex_);
    rate = rate_;
    period = period_;
  }
  Log(1, StringFormat(L"%ls: Sync thread started; Sync freq = %u/%u; service thread ID=%ls", name_.c_str(), period,
                      rate, std::to_wstring(os::GetThreadId()).c_str()));
  // The deadline is taken before the step reads the clock: a clock that moves after that reading
  // then ends the wait at once (a fake clock moved just after the step would otherwise be missed).
  for (;;) {
    const cmn::Clock::SteadyTime start = thread_.Now();
    // Remains in force when the step gives no wait of its own, as with an external counter or
    // before the manager is started.
    std::chrono::nanoseconds idle = kPollInterval;
    if (!SyncStep(&idle)) break;
    thread_.WaitUntil(start + idle);
  }
  Log(1, name_ + L": Sync thread ended");
}

// Call with inMutex_ held. An upRate_ of 0 marks that no measurement is running.
void SyncManager::ClearUpstream() {
  upRate_ = upCount_ = 0;
  upFirstPos_ = upLastPos_ = upFirstTime_ = upLastTime_ = 0;
}

// Call with outMutex_ held. The -1 values make the next pass take a new origin and tick at once.
void SyncManager::ResetTimeline() {
  ratioNum_ = ratioDen_ = 0;
  lastTick_ = origin_ = -1;
}

// Call with inMutex_ held. The result is in units of clockRate_: at 48000, one second of 10 MHz
// ticks reads as 48000.
int64_t SyncManager::ReadClock() {
  int64_t count;
  uint32_t frequency;
  if (clockSource_ == 1) {
    if (!syncClock_) return 0;
    count = syncClock_->GetCounter();
    frequency = syncClock_->GetFrequency();
  } else {
    count = Ticks(clock_.SteadyNow());
    frequency = kTicksPerSecond;
  }
  const double speed = speed_.load();
  // At speed 1 the count stays an exact integer; other speeds go through a double.
  if (speed != 1.0) count = static_cast<int64_t>(static_cast<double>(count) * speed);
  return MulDiv64(count, clockRate_, frequency);
}

// Sends every tick that is due and returns true when the next one lies ahead, or false once a stop
// is requested. The locks are taken anew for each tick, so other calls can get in during a
// catch-up. idle is written just when the wait can be worked out.
bool SyncManager::SyncStep(std::chrono::nanoseconds* idle) {
  for (;;) {
    if (stopRequested_.load()) return false;
    if (!started_.load()) return true;
    os::MutexLock out(outMutex_);
    if (period_ == 0) return true;
    int64_t now;
    uint32_t clockRate;
    bool counter;
    {
      os::MutexLock in(inMutex_);
      clockRate = clockRate_;
      counter = clockSource_ == 1;
      if (origin_ >= 0 && lastTick_ >= 0) {
        int64_t span = 0, time = 0;
        // A lock needs at least five upstream calls and a long enough span: with both rates at
        // 48000, 9600 frames or 200 ms. Shorter spans would let the jitter of single calls distort
        // the ratio.
        if (upRate_ != 0 && upCount_ >= 5 && upLastPos_ - upFirstPos_ >= upRate_ / 5) {
          span = upLastPos_ - upFirstPos_;
          time = upLastTime_ - upFirstTime_;
        }
        const bool locked = span > 0 && time > 0;
        const bool wasLocked = ratioNum_ > 0 && ratioDen_ > 0;
        if (locked != wasLocked) {
          // Re-base the timeline at the last tick so that it runs on without a jump.
          if (locked)
            origin_ += lastTick_;
          else
            origin_ += static_cast<int64_t>(static_cast<double>(lastTick_) * ratioDen_ / ratioNum_);
          // The last tick is now the origin itself. On losing the lock it is first scaled back:
          // with a ratio of 1.01, a lastTick_ of 4848 becomes 4800 clock units.
          lastTick_ = 0;
          Log(0, name_ + (locked ? L": Sync LOCK" : L": Sync FAIL"));
        }
        // Stored after the re-base, which still needs the old ratio. A span of 48480 over a time
        // of 48000 gives 1.01, so ticks come about 1% sooner.
        ratioNum_ = span;
        ratioDen_ = time;
      }
      now = ReadClock();
    }
    if (origin_ < 0) origin_ = now;
    int64_t elapsed = now - origin_;
    if (ratioNum_ > 0 && ratioDen_ > 0)
      elapsed = static_cast<int64_t>(static_cast<double>(elapsed) * ratioNum_ / ratioDen_);
    // The origin was taken just above, so elapsed is 0 and the first tick goes out without
    // waiting.
    if (lastTick_ < 0) {
      lastTick_ = elapsed;
    } else if (elapsed < lastTick_ + period_) {
      // An external counter's pace in real time is not known here, so the caller keeps its poll
      // interval for it.
      if (idle && !counter && clockRate != 0) {
        // The timeline units still to run, back in clock units and then in time at the speed.
        double units = double(lastTick_ + period_ - elapsed);
        if (ratioNum_ > 0 && ratioDen_ > 0) units = units * double(ratioDen_) / double(ratioNum_);
        const double speed = speed_.load();
        // With 360 units left at 48000 this is 7.5 ms, or 3.75 ms at speed 2. A speed of 0 or less
        // counts as 1, to avoid a zero or negative divisor.
        const double seconds = units / double(clockRate) / (speed > 0 ? speed : 1.0);
        *idle = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(std::min(seconds, std::chrono::duration<double>(kMaxIdle).count())));
      }
      return true;
    } else if (elapsed - lastTick_ - period_ <= kMaxLagPeriods * period_) {
      // Moves by exactly one period and not to elapsed, so lateness does not add up. With a period
      // of 480, a last tick at 4800 and elapsed 5800, ticks follow at 5280 and 5760 before the
      // loop waits for 6240.
      lastTick_ += period_;
    } else {
      {
        os::MutexLock in(inMutex_);
        ClearUpstream();
      }
      // Too far behind to catch up: the missed ticks are dropped and the tick below goes out with
      // position 0.
      position_ = 0;
      ResetTimeline();
      Log(0, name_ + L": Sync FAIL. Internal sync timeout.");
    }
    Tick();
  }
}

// Runs with outMutex_ held, so targets_ can not be changed by another thread during the calls, and
// a slow target delays the ones after it.
void SyncManager::Tick() {
  if (statistics_) {
    const int64_t t0 = Ticks(clock_.SteadyNow());
    // Ends the wait begun at the close of the previous tick; outSyncDur_ then times the targets
    // alone.
    outSyncWait_.Step(t0);
    outSyncDur_.Start(t0);
  }
  for (ISyncTarget* target : targets_) target->Sync(this, position_, rate_);
  // Advanced after the calls, so targets get the position at which the period starts.
  position_ += period_;
  if (statistics_) {
    const int64_t t1 = Ticks(clock_.SteadyNow());
    outSyncDur_.Step(t1);
    if (minuteGate_.IsNewPeriod()) {
      outSyncWait_.LogAndReset();
      outSyncDur_.LogAndReset();
    }
    outSyncWait_.Start(t1);
  }
}

void SyncManager::Sync(ISyncSource*, int64_t position, uint32_t rate) {
  // Takes inMutex_ alone, so an upstream caller does not wait while targets are being called.
  os::MutexLock lock(inMutex_);
  const int64_t now = ReadClock();
  // A zero rate or a position not above 0 ends the measurement, and the next valid call begins a
  // new one.
  if (rate == 0 || position <= 0) {
    ClearUpstream();
    return;
  }
  if (upRate_ == 0) {
    upRate_ = static_cast<int32_t>(rate);
    // Converted to clock units so that span and time compare directly: position 44100 at rate
    // 44100 becomes 48000 when clockRate_ is 48000.
    upFirstPos_ = MulDiv64(position, clockRate_, rate);
    upFirstTime_ = now;
  } else if (now - upLastTime_ > int64_t{2} * clockRate_) {
    // Silent for more than two seconds: start over.
    ClearUpstream();
    // This call is not counted; the next one becomes the new reference point.
    return;
  }
  ++upCount_;
  upLastPos_ = MulDiv64(position, clockRate_, static_cast<uint32_t>(upRate_));
  upLastTime_ = now;
}

// The manager goes on using the clock after construction, so the clock has to outlive it.
std::unique_ptr<ISyncManager> CreateSyncManager(const std::wstring& name, bool statistics, cmn::Clock& clock) {
  return std::make_unique<SyncManager>(name, statistics, clock);
}

}  // namespace Network
