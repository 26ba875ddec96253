/*
 * Checks which positions, rates and log lines a SyncManager produces when time comes from a fake
 * clock instead of the system's. Most tests use sync type 1, where the manager ticks only inside
 * ExternalStep, so a test moves the clock, steps and then reads what the target recorded, all on
 * one thread. The last test lets the manager run its own thread, which is why the recording target
 * locks its data and can be waited on. The fixture installs a recording process log before a
 * manager exists and removes it after the test.
 */
#include "rtp/sync_manager.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base/mutex.h"

namespace Network {
namespace {

using namespace std::chrono_literals;

// Records every tick; an optional action runs inside the tick.
class RecordingTarget : public ISyncTarget {
 public:
  // The action runs before the lock is taken and before the tick is recorded. It may therefore
  // call back into the manager or block without holding up readers, and once WaitForCount(n)
  // succeeds the action of the nth tick has finished.
  void Sync(ISyncSource* source, int64_t position, uint32_t rate) override {
    if (onTick) onTick(position);
    os::MutexLock lock(mutex_);
    ticks_.push_back({position, rate});
    changed_.notify_all();
  }
  std::vector<int64_t> Positions() {
    os::MutexLock lock(mutex_);
    std::vector<int64_t> out;
    for (auto& t : ticks_) out.push_back(t.first);
    return out;
  }
  // The positions since the last call.
  std::vector<int64_t> Take() {
    os::MutexLock lock(mutex_);
    std::vector<int64_t> out;
    // Only the taken_ index moves and no tick is erased, so Positions, Rates and WaitForCount
    // still see the whole history after a Take.
    for (size_t i = taken_; i < ticks_.size(); ++i) out.push_back(ticks_[i].first);
    taken_ = ticks_.size();
    return out;
  }
  // Counts ticks since the target was made, not since the last Take. It returns false when the
  // limit passes first; a limit of 0ms is a plain check.
  bool WaitForCount(size_t n, std::chrono::milliseconds limit = 20s) {
    std::unique_lock<os::Mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return ticks_.size() >= n; });
  }
  std::vector<uint32_t> Rates() {
    os::MutexLock lock(mutex_);
    std::vector<uint32_t> out;
    for (auto& t : ticks_) out.push_back(t.second);
    return out;
  }

  // Read without the lock, so set it before the manager starts.
  std::function<void(int64_t)> onTick;

 private:
  os::Mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<std::pair<int64_t, uint32_t>> ticks_;
  size_t taken_ = 0;
};

// Steps(960, 3) gives 960, 1440, 1920.
std::vector<int64_t> Steps(int64_t first, int count, int64_t step = 480) {
  std::vector<int64_t> out;
  for (int i = 0; i < count; ++i) out.push_back(first + i * step);
  return out;
}

class SyncManagerTest : public ::testing::Test {
 protected:
  SyncManagerTest() {
    log_ = std::make_shared<testing_support::FakeProcessLog>(4);
    cmn::SetProcessLog(log_);
  }
  ~SyncManagerTest() override { cmn::SetProcessLog(nullptr); }

  // A stepped manager at 48000/480 with the target added.
  std::unique_ptr<SyncManager> Stepped(bool statistics = false) {
    auto manager = std::make_unique<SyncManager>(L"Clock", statistics, clock_);
    // The type has to be set before Start, because a running manager refuses to change it.
    EXPECT_TRUE(manager->SetSyncType(1).IsOk());
    manager->AddTarget(&target_);
    EXPECT_TRUE(manager->SetSyncFreq(48000, 480).IsOk());
    EXPECT_TRUE(manager->Start().IsOk());
    return manager;
  }
  // One step may deliver no tick, one tick or several, depending on how many periods the clock has
  // passed.
  void Advance(std::chrono::microseconds by, SyncManager& manager) {
    clock_.Advance(by);
    manager.ExternalStep();
  }

  std::shared_ptr<testing_support::FakeProcessLog> log_;
  testing_support::FakeClock clock_;
  // Managers hold a plain pointer to this target. They are locals of the test bodies, so they are
  // gone before the fixture's members are destroyed.
  RecordingTarget target_;
};

TEST_F(SyncManagerTest, TicksEveryPeriodAndCatchesUpOrResets) {
  auto manager = Stepped();
  manager->ExternalStep();  // the first step after Start ticks at once
  EXPECT_EQ(target_.Take(), (std::vector<int64_t>{0}));
  Advance(5ms, *manager);
  EXPECT_TRUE(target_.Take().empty());
  Advance(5ms, *manager);
  // A period is 480/48000 s = 10 ms, so the two 5 ms moves add up to the second tick.
  EXPECT_EQ(target_.Take(), (std::vector<int64_t>{480}));
  // One second: 100 ticks.
  for (int i = 0; i < 100; ++i) Advance(10ms, *manager);
  EXPECT_EQ(target_.Take(), Steps(960, 100));
  // 21 periods behind: the missed ticks back to back.
  Advance(210ms, *manager);
  // The last tick was 960 + 99 * 480 = 48480, so the burst runs from 48960 to 58560 without a gap
  // in the positions.
  EXPECT_EQ(target_.Take(), Steps(960 + 100 * 480, 21));
  EXPECT_FALSE(log_->Contains(L"Internal sync timeout"));
  // 22 periods behind: the timeline starts over at 0.
  Advance(220ms, *manager);
  // The one step that gives up on the old timeline delivers both 0 and 480; the next position due
  // is 960.
  EXPECT_EQ(target_.Take(), (std::vector<int64_t>{0, 480}));
  EXPECT_EQ(log_->Count(L"Clock: Sync FAIL. Internal sync timeout."), 1);
  // Covers the ticks of the catch-up and of the reset too, since Rates returns the full history.
  for (uint32_t rate : target_.Rates()) ASSERT_EQ(rate, 48000u);

  // The same frequency changes nothing; a new one ticks at the next step.
  Advance(5ms, *manager);
  log_->Clear();
  // Half a period has passed here. Were the unchanged setting to restart the timing, the following
  // step would tick early.
  ASSERT_TRUE(manager->SetSyncFreq(48000, 480).IsOk());
  manager->ExternalStep();
  EXPECT_TRUE(target_.Take().empty());
  EXPECT_FALSE(log_->Contains(L"Clock: Set;"));
  ASSERT_TRUE(manager->SetSyncFreq(48000, 960).IsOk());
  manager->ExternalStep();
  // Only 5 ms after the last tick, yet the position continues at 960 rather than starting over.
  // From here a period is 960/48000 s = 20 ms, so the first 10 ms move below brings nothing.
  EXPECT_EQ(target_.Take(), (std::vector<int64_t>{960}));
  EXPECT_TRUE(log_->Contains(L"Clock: Set; Sync freq = 960/48000"));
  Advance(10ms, *manager);
  EXPECT_TRUE(target_.Take().empty());
  Advance(10ms, *manager);
  EXPECT_EQ(target_.Take(), (std::vector<int64_t>{1920}));
  EXPECT_EQ(manager->GetSyncRate(), 48000u);

  // Stopped, nothing is delivered; a restart ticks at once with the position reached.
  ASSERT_TRUE(manager->Stop().IsOk());
  Advance(100ms, *manager);
  EXPECT_TRUE(target_.Take().empty());
  ASSERT_TRUE(manager->Start().IsOk());
  manager->ExternalStep();
  // 1920 + 960 = 2880: the five periods that passed while stopped are neither delivered nor
  // skipped over in the position.
  EXPECT_EQ(target_.Take(), (std::vector<int64_t>{2880}));
}

TEST_F(SyncManagerTest, ZeroSettingsAndMisuseAreRefused) {
  SyncManager manager(L"", false, clock_);
  // An empty name is replaced by the default one.
  EXPECT_EQ(manager.GetName(), L"SyncManager");
  struct Case {
    std::function<ErrInfo()> call;
    std::wstring error;
  };
  // Only the frequency is unusable, so the refusal can't come from the counter.
  struct ZeroClock : ISyncClock {
    int64_t GetCounter() override { return 5; }
    uint32_t GetFrequency() override { return 0; }
  };
  SyncManagerInfo zeroRate{0, 480, 0, nullptr}, zeroPeriod{48000, 0, 0, nullptr};
  SyncManagerInfo zeroClock{48000, 480, 1, std::make_shared<ZeroClock>()};
  const std::vector<Case> cases = {
      {[&] { return manager.Init(zeroRate); }, L"Sync rate and period must not be 0"},
      {[&] { return manager.Init(zeroPeriod); }, L"Sync rate and period must not be 0"},
      {[&] { return manager.Init(zeroClock); }, L"Sync clock frequency must not be 0"},
      {[&] { return manager.SetSyncFreq(0, 480); }, L"Sync rate and period must not be 0"},
      {[&] { return manager.SetSyncFreq(48000, 0); }, L"Sync rate and period must not be 0"},
      {[&] { return manager.DelTarget(&target_); }, L"Sync target not found"},
  };
  for (const Case& c : cases) {
    ErrInfo result = c.call();
    // Compares just the start of the text, so the error may carry further details behind it.
    EXPECT_EQ(result.GetText().substr(0, c.error.size()), c.error);
    result.SetChecked();
  }
  // Several refused calls carried a valid rate of 48000; that it is still 0 shows that a refused
  // call stores nothing.
  EXPECT_EQ(manager.GetSyncRate(), 0u);

  // Sync type 0 is not stepped from outside; the type changes only while stopped.
  ASSERT_TRUE(manager.SetSyncFreq(48000, 480).IsOk());
  manager.AddTarget(&target_);
  // Ignored because the type is still 0; the second step below is ignored because the manager has
  // not been started.
  manager.ExternalStep();
  ASSERT_TRUE(manager.SetSyncType(1).IsOk());
  manager.ExternalStep();  // stopped
  EXPECT_TRUE(target_.Positions().empty());
  ASSERT_TRUE(manager.Start().IsOk());
  ErrInfo busy = manager.SetSyncType(0);
  EXPECT_EQ(busy.GetText().substr(0, 30), L"Stop before changing sync type");
  busy.SetChecked();
  // The same call failed in the table above, before the target was added. Removal is allowed while
  // running.
  EXPECT_TRUE(manager.DelTarget(&target_).IsOk());
}

TEST_F(SyncManagerTest, LocksToAnUpstreamSourceAndFallsBackToFreeRunning) {
  auto manager = Stepped();
  manager->ExternalStep();
  int lockedAfterCall = 0;
  for (int call = 1; call <= 30; ++call) {
    clock_.Advance(10ms);
    // The upstream positions have another origin (1000) but the same pace, 480 per 10 ms, so
    // locking needs no change of speed.
    manager->Sync(nullptr, 1000 + 480 * call, 48000);
    manager->ExternalStep();
    // Keeps the first call after which the lock was logged; later calls leave it alone.
    if (!lockedAfterCall && log_->Contains(L"Clock: Sync LOCK")) lockedAfterCall = call;
  }
  // The 21st call comes 20 intervals, or 200 ms, after the first.
  EXPECT_EQ(lockedAfterCall, 21);
  EXPECT_EQ(log_->Count(L"Clock: Sync LOCK"), 1);
  // Locked to the same pace: one tick per 10 ms.
  target_.Take();
  for (int i = 0; i < 250; ++i) Advance(10ms, *manager);  // 2.5 s without upstream calls
  EXPECT_EQ(target_.Take().size(), 250u);
  // Silence alone does not end the lock. The age of the record is noticed at the next Sync call,
  // which is made below.
  EXPECT_FALSE(log_->Contains(L"Clock: Sync FAIL"));
  // A call after more than two seconds of silence drops the record: free running again.
  clock_.Advance(10ms);
  manager->Sync(nullptr, 1000 + 480 * 300, 48000);
  manager->ExternalStep();
  EXPECT_EQ(log_->Count(L"Clock: Sync FAIL"), 1);
  for (int i = 0; i < 10; ++i) Advance(10ms, *manager);
  const auto positions = target_.Take();
  // One tick from the step right after the late call and ten from the loop. Their even spacing
  // shows that losing the lock does not restart the timeline.
  ASSERT_EQ(positions.size(), 11u);
  for (size_t i = 1; i < positions.size(); ++i) EXPECT_EQ(positions[i] - positions[i - 1], 480);
  // Position 0 or rate 0 clears a record before it locks.
  for (int call = 1; call <= 30; ++call) {
    clock_.Advance(10ms);
    // Every tenth call sends position 0, so at most nine usable calls follow each other, well
    // short of the 21 that a lock takes.
    manager->Sync(nullptr, call % 10 == 0 ? 0 : 1000 + 480 * call, 48000);
    manager->ExternalStep();
  }
  EXPECT_EQ(log_->Count(L"Clock: Sync LOCK"), 1);
}

TEST_F(SyncManagerTest, StatisticsOnceAMinute) {
  auto manager = Stepped(true);
  // 6100 steps of 10 ms are 61 s: past the first minute and short of the second, so exactly one
  // report is due.
  for (int i = 0; i < 6100; ++i) Advance(10ms, *manager);
  EXPECT_EQ(log_->Count(L"STATISTICS: Clock.OutSyncWait"), 1) << log_->Dump();
  EXPECT_EQ(log_->Count(L"STATISTICS: Clock.OutSyncDur"), 1);
}

TEST_F(SyncManagerTest, OwnThreadTicksOnTheClockAndRefusesToStopItself) {
  SyncManager manager(L"Threaded", false, clock_);
  std::string threadName;
  std::vector<ErrInfo> stopsInside;
  // Runs on the sync thread. The locals it writes are read by the test only after the matching
  // ticks were counted or the thread was stopped.
  target_.onTick = [&](int64_t position) {
    if (position == 0) {
      // Linux limits thread names to 16 bytes including the terminating zero.
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      threadName = name;
    }
    // A thread can't wait for its own end, so this Stop has to come back with an error while the
    // ticking goes on.
    if (position == 480) stopsInside.push_back(manager.Stop());
  };
  manager.AddTarget(&target_);
  ASSERT_TRUE(manager.SetSyncFreq(48000, 480).IsOk());
  ASSERT_TRUE(manager.Start().IsOk());
  // The first tick needs no movement of the clock.
  ASSERT_TRUE(target_.WaitForCount(1));
  // The thread may read the clock just before or after a move: move it in poll-sized steps until
  // the next tick arrives (40 steps per period).
  for (size_t n = 2; n <= 5; ++n) {
    int steps = 0;
    // Waits 2 ms of real time per clock move so the thread can poll. The cap of 4000 steps, 100
    // periods, turns a stuck thread into a failure instead of an endless loop.
    while (!target_.WaitForCount(n, 2ms) && steps < 4000) {
      clock_.Advance(SyncManager::kPollInterval);
      ++steps;
    }
    ASSERT_TRUE(target_.WaitForCount(n, 0ms)) << n;
  }
  ASSERT_TRUE(manager.Stop().IsOk());
  EXPECT_FALSE(manager.IsStarted());
  // The clock stops moving once a tick arrives, so no extra tick is due before Stop and exactly 0
  // to 1920 are recorded.
  EXPECT_EQ(target_.Positions(), Steps(0, 5));
  EXPECT_EQ(threadName, "orv-sync");
  ASSERT_EQ(stopsInside.size(), 1u);
  EXPECT_EQ(stopsInside[0].GetText().substr(0, 41), L"Stop can not be called on the sync thread");
  stopsInside[0].SetChecked();
  EXPECT_TRUE(log_->Contains(L"Threaded: Sync thread started; Sync freq = 480/48000"));
  // Waited for, so the line may also arrive after Stop has returned.
  EXPECT_TRUE(log_->WaitFor(L"Threaded: Sync thread ended"));
}

}  // namespace
}  // namespace Network
