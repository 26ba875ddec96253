/*
 * Takes a brain through Init, Start, Stop and Deinit against a temporary folder, a fake filer and
 * a captured log. The fixture's parameters and the filer's files have to be set before the brain
 * is made and initialised, since Init reads them. Handlers record what they saw in an event log or
 * in captured locals, and comparing thread ids tells a call run inline from one run on the brain's
 * own thread. Where timing matters, a staged wall clock or a deliberately blocked brain thread
 * forces the order of steps.
 */
#include "base_testing/temp_folder.h"
#include "core/base_brain.h"

#include "base/string_utils.h"
#include "base/thread.h"
#include "base_testing/fake_process_log.h"
#include "testing/fake_filer.h"
#include "testing/test_records.h"
#include "base/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <set>
#include <thread>

namespace {

using namespace CoreTest;
using testing_support::TempFolder;

// Collects events with the thread they arrived on; lets a test wait for a count.
struct EventLog {
  // Guards the three vectors, which grow together: index i in each describes the same event.
  os::Mutex mutex;
  // The _any variant is needed because os::Mutex is not std::mutex, the only mutex
  // std::condition_variable can wait on.
  std::condition_variable_any cv;
  std::vector<int> ids;
  std::vector<std::vector<int>> payloads;
  std::vector<uint32_t> threads;

  // Called from inside a handler, so the recorded id is that of the thread delivering the event,
  // not of the one that posted it.
  void Add(const Sync::Event& e, std::vector<int> payload = {}) {
    os::MutexLock lock(mutex);
    ids.push_back(e.GetId());
    payloads.push_back(std::move(payload));
    threads.push_back(os::GetThreadId());
    cv.notify_all();
  }
  // The count is checked before the first wait, so events that came earlier are not missed. The
  // result is false if n events have not arrived within 20 seconds.
  bool WaitFor(size_t n) {
    std::unique_lock<os::Mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return ids.size() >= n; });
  }
};

class BrainTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the folder and the filer exist when they are put
  // into the parameters.
  BrainTest() {
    params.BaseFolder = folder.wpath();
    params.Filer = filer;
  }

  // Uses the parameters as they stand at the call and leaves Init to the test, because some tests
  // need it to fail and others never call it.
  std::unique_ptr<Core::BaseBrain> MakeBrain() { return std::make_unique<Core::BaseBrain>(params); }

  TempFolder folder;
  std::shared_ptr<FakeFiler> filer = std::make_shared<FakeFiler>();
  Core::BrainParams params;
  testing_support::ScopedFakeLog log;
};

TEST_F(BrainTest, LifeCycleEventsAndStoredConfig) {
  params.InitialValues = {{L"init", Num(5)}};
  auto brain = MakeBrain();
  ASSERT_TRUE(brain->Init().IsOk());
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "/storage/backup"));
  EXPECT_EQ(filer->folder, folder.wpath() + L"/storage");
  EXPECT_EQ(filer->editFolder, folder.wpath() + L"/storage-edit");
  EXPECT_EQ(filer->access, brain->GetStorageProxy());
  // No watch dog time-out is stored here, so the watch dog stays off and says so once.
  EXPECT_EQ(log->CountStartingWith(L"CoreWatchDog: Disabled"), 1u);
  EXPECT_EQ(NumOf(brain->GetStorage()->GetValue(L"init")), 5);
  // The filer held no config, yet Init leaves a record in the storage; its 365 days come from the
  // program default.
  auto config = brain->GetStorage()->GetValue<Core::BaseBrainConfig>(Core::BaseBrainConfigKey);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->GetOperationLogRetentionDays(), 365u);

  EventLog events;
  const uint32_t owner = os::GetThreadId();
  // Both subscriptions precede Start, or the started event could be delivered before anyone
  // listens.
  brain->Subscribe(Sync::EventIdBrainStarted, [&](const Sync::Event& e) { events.Add(e); });
  brain->Subscribe(Sync::EventIdBrainStopping, [&](const Sync::Event& e) { events.Add(e); });
  ASSERT_TRUE(brain->Start().IsOk());
  ASSERT_TRUE(events.WaitFor(1));
  // The started event arrives on the brain's new thread, unlike the stopping event checked further
  // down.
  EXPECT_NE(events.threads[0], owner);
  EXPECT_EQ(events.threads[0], brain->GetBrainThreadId());
  brain->Stop();
  // The stopping event ran on the caller before Stop returned.
  ASSERT_EQ(events.ids.size(), 2u);
  EXPECT_EQ(events.ids[1], Sync::EventIdBrainStopping);
  EXPECT_EQ(events.threads[1], owner);
  // An id of 0 means that no brain thread is running.
  EXPECT_EQ(brain->GetBrainThreadId(), 0u);
  brain->Deinit();
  EXPECT_FALSE(filer->attached);
}

TEST_F(BrainTest, UnreadableStorageFailsInitUnlessIgnored) {
  filer->failLoad = true;
  auto brain = MakeBrain();
  ErrInfo res = brain->Init();
  res.SetChecked();
  EXPECT_EQ(res.GetText(), L"CANNOT READ STORAGE - JSON FILE(S) CORRUPTED");
  EXPECT_STREQ(res.GetMethod(), "Core::BaseBrain::Init");
  // A failed Init must not leave the filer attached.
  EXPECT_FALSE(filer->attached);

  // The stored setting lets Init go on with what was loaded.
  Storage::Value<Core::BaseBrainConfig> stored;
  // failLoad is still set, so the second Init meets the same read failure; only the stored record
  // makes the outcome differ.
  stored.IgnoreStorageReadFailure = true;
  filer->files = {
      {Core::BaseBrainConfigKey, std::make_shared<Storage::Value<Core::BaseBrainConfig>>(stored)}};
  auto second = MakeBrain();
  EXPECT_TRUE(second->Init().IsOk());
}

TEST_F(BrainTest, WatchDogTimeoutFromTheStoredConfig) {
  // A stored 3 is raised to the lower limit of 10, while 10 and 30 pass unchanged. The limit
  // applies to the watch dog only: the config record still reports the stored 3.
  struct Case {
    uint32_t stored;
    uint32_t expected;
  } cases[] = {{3, 10}, {10, 10}, {30, 30}};
  for (const Case& c : cases) {
    Storage::Value<Core::BaseBrainConfig> stored;
    stored.WatchDogTimeoutSec = c.stored;
    filer->files = {
        {Core::BaseBrainConfigKey, std::make_shared<Storage::Value<Core::BaseBrainConfig>>(stored)}};
    auto brain = MakeBrain();
    ASSERT_TRUE(brain->Init().IsOk());
    ASSERT_TRUE(brain->GetWatchDog());
    EXPECT_EQ(brain->GetWatchDog()->GetTimeoutSec(), c.expected);
    // The record written back holds the effective values.
    auto config = brain->GetStorage()->GetValue<Core::BaseBrainConfig>(Core::BaseBrainConfigKey);
    EXPECT_EQ(config->GetWatchDogTimeoutSec(), c.stored);
  }
}

TEST_F(BrainTest, SubscriptionsDuringADelivery) {
  auto brain = MakeBrain();
  // Subscription numbers run across all event ids: the first handler, on 42, gets 1 and the next,
  // on 43, gets 2.
  EXPECT_EQ(brain->Subscribe(42, [](const Sync::Event&) {}).Number, 1u);
  EXPECT_EQ(brain->Subscribe(43, [](const Sync::Event&) {}).Number, 2u);
  // A handle must match in both parts. Number 99 was never given out, and number 1 exists but
  // belongs to event 42, not 7.
  EXPECT_FALSE(brain->Unsubscribe({42, 99}));
  EXPECT_FALSE(brain->Unsubscribe({7, 1}));

  std::vector<std::string> calls;
  // Captured by reference, because the first handler is subscribed before the victim's handle
  // exists; the real handle is in place by the time an event is sent.
  Sync::SubscriptionHandle victim{};
  bool once = true;
  brain->Subscribe(50, [&](const Sync::Event&) {
    calls.push_back("first");
    if (once) {
      once = false;
      brain->Subscribe(50, [&](const Sync::Event&) { calls.push_back("added"); });
      EXPECT_TRUE(brain->Unsubscribe(victim));
    }
  });
  victim = brain->Subscribe(50, [&](const Sync::Event&) { calls.push_back("victim"); });
  // SendEvent runs the handlers on the caller before it returns, so the calls can be compared at
  // once, even without Init or Start.
  brain->SendEvent(Sync::MakeEvent(50));
  // The change takes effect within the running delivery: the victim is skipped although it was
  // subscribed when the delivery began, and the handler added meanwhile already gets this event.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
  calls.clear();
  // The flag is now false, so nothing more is added or removed and the list is the same as before.
  brain->SendEvent(Sync::MakeEvent(50));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST_F(BrainTest, AHandlerRetiringItselfAndOthersKeepsItsCapturesAlive) {
  auto brain = MakeBrain();
  // Holds what the handler needs behind one pointer. The handles are filled in after Subscribe
  // returns, which works because the handler reads them only when an event arrives.
  struct Context {
    Core::BaseBrain* brain;
    Sync::SubscriptionHandle self;
    std::vector<Sync::SubscriptionHandle> others;
    int calls = 0;
  } ctx{brain.get(), {}, {}};
  // One pointer of capture: the handler is stored inside its std::function, not on the heap.
  Context* c = &ctx;
  ctx.self = brain->Subscribe(60, [c](const Sync::Event&) {
    // The handler drops its own entry while it is running. The delivery has to keep the function
    // object alive until it returns, or the later use of c would read freed memory.
    c->brain->Unsubscribe(c->self);
    for (const auto& h : c->others) c->brain->Unsubscribe(h);
    ++c->calls;  // still reads its own capture
  });
  // These come after the retiring handler, so each one must be gone before the delivery reaches
  // it.
  for (int i = 0; i < 20; ++i)
    ctx.others.push_back(
        brain->Subscribe(60, [](const Sync::Event&) { FAIL() << "retired before its turn"; }));
  brain->SendEvent(Sync::MakeEvent(60));
  brain->SendEvent(Sync::MakeEvent(60));
  // The second event finds no handler left, so the count stays at 1.
  EXPECT_EQ(ctx.calls, 1);
}

TEST_F(BrainTest, DoVoidFuncSyncRunsOnTheBrainThreadAndRethrows) {
  auto brain = MakeBrain();
  ASSERT_TRUE(brain->Init().IsOk());
  const uint32_t me = os::GetThreadId();
  uint32_t ranOn = 0;
  EXPECT_TRUE(brain->DoVoidFuncSync([&] { ranOn = os::GetThreadId(); }));
  EXPECT_EQ(ranOn, me);  // before Start: inline

  brain->Start();
  EXPECT_TRUE(brain->DoVoidFuncSync([&] { ranOn = os::GetThreadId(); }));
  EXPECT_EQ(ranOn, brain->GetBrainThreadId());

  uint32_t nested = 0;
  brain->DoVoidFuncSync([&] { brain->DoVoidFuncSync([&] { nested = os::GetThreadId(); }); });
  EXPECT_EQ(nested, brain->GetBrainThreadId());  // inline on the brain thread, no deadlock

  // The exception is raised on the brain thread but has to surface in the waiting caller, with its
  // type kept.
  EXPECT_THROW(brain->DoVoidFuncSync([] { throw std::logic_error("from brain"); }), std::logic_error);

  std::atomic<bool> async{false};
  brain->DoVoidFuncAsync([&] { async = true; });
  // Queued behind the asynchronous call, so its return proves that the earlier one has run.
  brain->DoVoidFuncSync([] {});
  EXPECT_TRUE(async.load());

  brain->Stop();
  EXPECT_TRUE(brain->DoVoidFuncSync([&] { ranOn = os::GetThreadId(); }));
  EXPECT_EQ(ranOn, me);  // after Stop: inline
}

// Holds a post on the calling thread until released, so a test can stop the brain between a
// synchronous caller's check of the brain thread and its post.
class PausingBrain : public Core::BaseBrain {
 public:
  using BaseBrain::BaseBrain;
  void PostEvent(const Sync::EventPtr& event) override {
    // Holds only function calls, and only once the test has set the flag; other events go straight
    // through.
    if (event->GetId() == Sync::EventIdDoVoidFunc && pause) {
      {
        // The inner scope gives up the lock before the base class posts, so the post never runs
        // with m held.
        std::unique_lock<os::Mutex> lock(m);
        paused = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
      }
    }
    BaseBrain::PostEvent(event);
  }
  // Atomic because it is read without the lock, whereas paused and release are guarded by m.
  std::atomic<bool> pause{false};
  os::Mutex m;
  std::condition_variable_any cv;
  bool paused = false;
  bool release = false;
};

TEST_F(BrainTest, StopReleasesASyncCallerWhoseCallWasDiscarded) {
  // Far above the test's time-out: only the discard can end the wait.
  params.Timing.SyncCallLimit = std::chrono::hours(1);
  PausingBrain brain(params);
  ASSERT_TRUE(brain.Init().IsOk());
  brain.Start();
  brain.pause = true;
  std::atomic<int> result{-1};
  std::atomic<bool> ran{false};
  std::thread caller([&] { result = brain.DoVoidFuncSync([&] { ran = true; }) ? 1 : 0; });
  {
    std::unique_lock<os::Mutex> lock(brain.m);
    // From here the caller is known to be inside PostEvent, past its check of the brain thread.
    brain.cv.wait(lock, [&] { return brain.paused; });
  }
  brain.Stop();  // the queue is closed: the caller's post is dropped
  {
    // Set under the mutex, so the change cannot slip in between the waiter's test of the flag and
    // its sleep.
    os::MutexLock lock(brain.m);
    brain.release = true;
  }
  brain.cv.notify_all();
  caller.join();
  // The caller gets false, its function never ran, and no time-out was logged: the wait was ended
  // by the discard, not by the limit.
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(log->CountStartingWith(L"Error: Reply timeout"), 0u);
  brain.Deinit();
}

// The names of the calling process's threads, as ps -L shows them.
std::set<std::string> ThreadNames() {
  // A set merges threads of equal name, so a count of a name is either 0 or 1.
  std::set<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    // A thread may end between the listing and the opening; the read then fails and the thread is
    // left out.
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.insert(name);
  }
  return names;
}

TEST_F(BrainTest, TheBrainsThreadsCarryTheirNames) {
  Storage::Value<Core::BaseBrainConfig> config;
  // Without a stored time-out the watch dog is disabled, and there would be no thread of its name
  // to find.
  config.WatchDogTimeoutSec = 30;
  filer->files = {{Core::BaseBrainConfigKey, std::make_shared<Storage::Value<Core::BaseBrainConfig>>(config)}};
  auto brain = MakeBrain();
  ASSERT_TRUE(brain->Init().IsOk());
  brain->Start();
  // Taken between Start and Stop, while the threads exist.
  const std::set<std::string> names = ThreadNames();
  brain->Stop();
  for (const char* name : {"orv-brain", "orv-timer", "orv-watchdog"}) EXPECT_EQ(names.count(name), 1u) << name;
}

TEST_F(BrainTest, AGivenUpSyncCallNeverTouchesTheCallersStack) {
  params.Timing.SyncCallLimit = std::chrono::milliseconds(50);
  auto brain = MakeBrain();
  ASSERT_TRUE(brain->Init().IsOk());
  brain->GetStorage()->SetValue(L"k", Num(7), nullptr);
  brain->Start();

  os::Mutex m;
  std::condition_variable_any cv;
  bool release = false;
  // Blocks the brain thread until released, so each synchronous call below has to run into the 50
  // ms limit.
  brain->DoVoidFuncAsync([&] {
    std::unique_lock<os::Mutex> lock(m);
    cv.wait(lock, [&] { return release; });
  });
  {
    // Returns the defaults after the limit; the queued calls run later against shared state.
    auto proxy = brain->GetStorageProxy();
    EXPECT_FALSE(proxy->GetValue(L"k"));
    EXPECT_EQ(proxy->GetCount(), 0u);
    // Goes out of scope with this block while its call is still queued. Had the call kept a
    // reference to it, the late run would write to dead stack.
    std::vector<Storage::ValuePtr> out;
    EXPECT_FALSE(proxy->GetValuesOfType(out, NumberRecordTypeId));
    EXPECT_FALSE(brain->DoVoidFuncSync([] {}));
  }
  // One line for each of the four calls given up: GetValue, GetCount, GetValuesOfType and
  // DoVoidFuncSync.
  EXPECT_EQ(log->CountStartingWith(L"Error: Reply timeout"), 4u);
  {
    os::MutexLock lock(m);
    release = true;
  }
  cv.notify_all();
  // The late calls run before this one, whose result nobody has given up on.
  std::atomic<bool> drained{false};
  // The queue keeps its order, so once this has run, the abandoned calls before it have run too.
  brain->DoVoidFuncAsync([&] {
    os::MutexLock lock(m);
    drained = true;
    cv.notify_all();
  });
  {
    std::unique_lock<os::Mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return drained.load(); }));
  }
  brain->Stop();
  // The late calls left the storage intact, and after Stop it can be read directly from this
  // thread.
  EXPECT_EQ(NumOf(brain->GetStorage()->GetValue(L"k")), 7);
}

int64_t MsOf(int hour, int minute, int second, int ms) {
  // The LL keeps the product in 64 bits: 20000 days are 1,728,000,000,000 ms, far beyond a 32-bit
  // int.
  const int64_t day = 20000LL * 86400000;  // some day, 00:00:00 UTC
  return day + ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
}

TEST(SecondTick, RearmDelays) {
  // The delay runs to the next whole second but is at least 10 ms. At 1 ms past, 999 remain; at
  // 995 only 5 remain and are raised to 10; exactly on the second, the full 1000 is used.
  struct {
    int64_t ms;
    uint32_t delay;
  } cases[] = {
      {MsOf(1, 2, 3, 0), 1000}, {MsOf(1, 2, 3, 1), 999}, {MsOf(1, 2, 3, 990), 10}, {MsOf(1, 2, 3, 995), 10}};
  for (const auto& c : cases) EXPECT_EQ(Core::SecondTickDelayMs(c.ms), c.delay) << c.ms % 1000;
}

// A wall clock that reads `first` once, `later` from then on, and counts its readings.
struct SteppedClock : cmn::Clock {
  // Steady time stays real; only the wall clock is staged.
  SteadyTime SteadyNow() const override { return std::chrono::steady_clock::now(); }
  UtcTime UtcNow() const override {
    // UtcNow is const in the interface, but counting a reading changes the object, hence the cast.
    return UtcTime(std::chrono::milliseconds(const_cast<SteppedClock*>(this)->Read()));
  }

  std::atomic<int> reads{0};
  // Both values are plain integers, so they have to be set before the brain starts reading the
  // clock.
  int64_t first = 0;
  int64_t later = 0;
  os::Mutex mutex;
  std::condition_variable_any cv;

  int64_t Read() {
    // The atomic increment gives each reading its own number, so exactly one of them gets the
    // first value, even across threads.
    int n = ++reads;
    cv.notify_all();
    return n == 1 ? first : later;
  }
  bool WaitReads(int n) {
    std::unique_lock<os::Mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return reads.load() >= n; });
  }
};

TEST_F(BrainTest, TimeEventsAtAWholeHourComeAsSecondMinuteHour) {
  SteppedClock clock;
  // The step from 12:59:59 to 13:00:00 changes second, minute and hour at once, so a single tick
  // has to bring all three events.
  clock.first = MsOf(12, 59, 59, 0);
  clock.later = MsOf(13, 0, 0, 0);
  params.Timing.Clock = &clock;
  auto brain = MakeBrain();
  ASSERT_TRUE(brain->Init().IsOk());
  EventLog events;
  brain->Subscribe(Sync::EventIdNewSecond, [&](const Sync::Event& e) {
    const auto& s = Sync::EventCast<Sync::NewSecondEvent>(e);
    events.Add(e, {s.Minute, s.Second});
  });
  brain->Subscribe(Sync::EventIdNewMinute, [&](const Sync::Event& e) {
    events.Add(e, {Sync::EventCast<Sync::NewMinuteEvent>(e).Minute});
  });
  brain->Subscribe(Sync::EventIdNewHour, [&](const Sync::Event& e) {
    events.Add(e, {Sync::EventCast<Sync::NewHourEvent>(e).Hour});
  });
  brain->Start();
  ASSERT_TRUE(events.WaitFor(3));
  brain->Stop();
  // The clock then stands still at 13:00:00, so no fourth event follows. The payloads are minute 0
  // with second 0, then minute 0, then hour 13.
  EXPECT_EQ(events.ids, (std::vector<int>{110007, 110008, 110009}));
  EXPECT_EQ(events.payloads, (std::vector<std::vector<int>>{{0, 0}, {0}, {13}}));
}

TEST_F(BrainTest, SuppressedTimeEventsAreNeverPosted) {
  SteppedClock clock;
  clock.first = MsOf(12, 59, 59, 0);
  clock.later = MsOf(13, 0, 0, 0);
  params.Timing.Clock = &clock;
  params.SuppressTimeEvents = true;
  auto brain = MakeBrain();
  ASSERT_TRUE(brain->Init().IsOk());
  EventLog events;
  for (int id : {Sync::EventIdNewSecond, Sync::EventIdNewMinute, Sync::EventIdNewHour})
    brain->Subscribe(id, [&](const Sync::Event& e) { events.Add(e); });
  brain->Start();
  // The third reading comes a tick after the one that saw the new hour.
  ASSERT_TRUE(clock.WaitReads(3));
  // Drains the queue: a time event posted before this call would have reached its handler by the
  // time it returns.
  brain->DoVoidFuncSync([] {});
  brain->Stop();
  EXPECT_TRUE(events.ids.empty());
}

TEST_F(BrainTest, MinuteEventWritesTheStatisticsLines) {
  auto brain = MakeBrain();
  ASSERT_TRUE(brain->Init().IsOk());
  brain->Start();
  // Posted by hand, second before minute as the clock would bring them, so the test need not wait
  // for a real minute to pass.
  brain->PostEvent(std::make_shared<Sync::NewSecondEvent>(1, 2));
  brain->PostEvent(std::make_shared<Sync::NewMinuteEvent>(2));
  ASSERT_TRUE(log->WaitForStart(L"STATISTICS: PID "));
  // The lines are counted after Stop, when the brain thread can no longer add to them.
  brain->Stop();
  EXPECT_EQ(log->CountStartingWith(L"STATISTICS: BrainEvents (ms): steps="), 1u);
  EXPECT_EQ(log->CountStartingWith(L"STATISTICS: CPU: avg = "), 1u);
  EXPECT_EQ(log->CountStartingWith(L"STATISTICS: Memory: total = "), 1u);
  const std::wstring pid = L"STATISTICS: PID " + std::to_wstring(getpid()) + L" Handles: ";
  EXPECT_EQ(log->CountStartingWith(pid), 1u);
}

TEST_F(BrainTest, ForeignCallsOnTheCheckedStorageAssertOnceEachAndProceed) {
  auto brain = MakeBrain();
  ASSERT_TRUE(brain->Init().IsOk());
  brain->GetStorage()->SetValue(L"k", Num(3), nullptr);
  brain->Start();
  auto storage = brain->GetStorage();
  auto proxy = brain->GetStorageProxy();
  const std::wstring assertPrefix =
      L"ASSERT(_storageQueueThreadId == cur_thread_id) Method=Storage::KeyStorageSelfCheck::SelfCheck File='";

  // A direct read from this thread is reported but still carried out, so the value comes back.
  EXPECT_EQ(NumOf(storage->GetValue(L"k")), 3);
  EXPECT_EQ(log->CountStartingWith(assertPrefix), 1u);
  EXPECT_EQ(NumOf(proxy->GetValue(L"k")), 3);
  EXPECT_EQ(storage->GetCount(), 2u);  // "k" and the brain's config
  // GetCount on the storage itself adds the second assertion; the proxy's GetValue in between
  // added none, because it runs on the brain thread.
  EXPECT_EQ(log->CountStartingWith(assertPrefix), 2u);
  // The expected ending is ten characters long, so both assertions must name the same source line.
  for (const auto& line : log->Lines())
    if (line.rfind(assertPrefix, 0) == 0) { EXPECT_EQ(line.substr(line.size() - 10), L"' Line=124"); }

  // Through the proxy: no assertion, listeners and visitors on the brain thread.
  std::atomic<uint32_t> listenerThread{0};
  // A plain int is enough: it is written on the brain thread and read here only after the
  // synchronous DeleteAllValues has returned.
  int batches = 0;
  proxy->AddChangeListener([&](const Storage::NotifyBatch& b) {
    listenerThread = os::GetThreadId();
    ++batches;
    // Both records, "k" and the brain's config, are reported in one batch.
    EXPECT_EQ(b.size(), 2u);
  });
  proxy->DeleteAllValues();
  EXPECT_EQ(batches, 1);
  EXPECT_EQ(listenerThread.load(), brain->GetBrainThreadId());
  EXPECT_TRUE(proxy->IsEmpty());
  EXPECT_FALSE(proxy->SetCurrentOperation(Storage::MakeOperationInfo(L"X")));
  EXPECT_FALSE(brain->DoVoidFuncSync([&] {}) == false);
  // The operation set through the proxy does not outlast its call, so a later one finds none.
  EXPECT_FALSE(proxy->GetCurrentOperation());
  EXPECT_EQ(log->CountStartingWith(assertPrefix), 2u);

  brain->Stop();
  // Stopped: the check is off again.
  storage->GetCount();
  EXPECT_EQ(log->CountStartingWith(assertPrefix), 2u);
}

}  // namespace
