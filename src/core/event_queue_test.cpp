/*
 * Runs a real EventQueue with its own dispatch thread and checks delivery order, listener changes,
 * restarts, idle events and the start callback. The test thread posts events, a Recorder collects
 * them on the dispatch thread, and WaitFor brings the two back together before results are
 * compared. Expected sequences are exact wherever the queue's order is fixed, and looser where
 * timing decides how many events arrive.
 */
#include "core/event_queue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base_testing/wait_until.h"

namespace {

// Records the ids it receives and lets a test wait for a count.
class Recorder : public Sync::IEventListener {
 public:
  // The hook runs before the mutex is taken, so it may block or call the queue without holding up
  // readers. An id is recorded only after its hook has ended, so a count reached in WaitFor also
  // means those hooks are done.
  void OnEvent(const Sync::EventPtr& event) override {
    if (onEvent) onEvent(event);
    os::MutexLock lock(mutex);
    ids.push_back(event->GetId());
    threads.push_back(std::this_thread::get_id());
    cv.NotifyAll();
  }
  bool WaitFor(size_t count) {
    // Computed once, so 20 seconds is the limit for the whole wait and not for each wake-up. On a
    // timeout the count is tested once more, because the last event may have come in just then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    os::MutexLock lock(mutex);
    while (ids.size() < count) {
      if (!cv.WaitUntil(mutex, deadline)) return ids.size() >= count;
    }
    return true;
  }
  std::vector<int> Ids() {
    os::MutexLock lock(mutex);
    return ids;
  }

  std::function<void(const Sync::EventPtr&)> onEvent;
  os::Mutex mutex;
  os::ConditionVariable cv;
  std::vector<int> ids GUARDED_BY(mutex);
  // Read by the tests once the dispatch thread is done with them.
  std::vector<std::thread::id> threads;
};

TEST(EventQueue, PostsBeforeStartAreDeliveredInOrderOnTheDispatchThread) {
  Sync::EventQueue queue;
  Recorder rec;
  ASSERT_TRUE(queue.AddListener(&rec).IsOk());
  EXPECT_EQ(queue.GetThreadId(), 0u);
  // These five wait in the queue with no thread running, while 6 to 100 are posted alongside the
  // running thread. Both groups pass through the same first-in, first-out queue, so the result
  // must be 1 to 100 without a gap.
  for (int i = 1; i <= 5; ++i) queue.OnEvent(Sync::MakeEvent(i));
  ASSERT_TRUE(queue.Start().IsOk());
  for (int i = 6; i <= 100; ++i) queue.OnEvent(Sync::MakeEvent(i));
  ASSERT_TRUE(rec.WaitFor(100));
  std::vector<int> expected;
  for (int i = 1; i <= 100; ++i) expected.push_back(i);
  EXPECT_EQ(rec.Ids(), expected);
  EXPECT_NE(queue.GetThreadId(), 0u);
  for (auto id : rec.threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_TRUE(queue.Stop(true).IsOk());
  EXPECT_EQ(queue.GetThreadId(), 0u);
}

TEST(EventQueue, ListenerPostsAreDeliveredAfterWhatWasPendingInTheSameDrain) {
  Sync::EventQueue queue;
  Recorder rec;
  rec.onEvent = [&](const Sync::EventPtr& e) {
    // While event 1 is being delivered the queue holds 2 and 3, so 10 goes in behind them and the
    // order is 1, 2, 3, 10. Posting all three before Start makes sure that 2 and 3 are already
    // there.
    if (e->GetId() == 1) queue.OnEvent(Sync::MakeEvent(10));
  };
  queue.AddListener(&rec);
  queue.OnEvent(Sync::MakeEvent(1));
  queue.OnEvent(Sync::MakeEvent(2));
  queue.OnEvent(Sync::MakeEvent(3));
  queue.Start();
  ASSERT_TRUE(rec.WaitFor(4));
  EXPECT_EQ(rec.Ids(), (std::vector<int>{1, 2, 3, 10}));
}

TEST(EventQueue, ListenersRunWithoutTheListLockAndMayChangeTheList) {
  Sync::EventQueue queue;
  Recorder first, second, added;
  // The first listener takes out the second and itself and adds a third, from inside its call.
  first.onEvent = [&](const Sync::EventPtr& e) {
    if (e->GetId() != 1) return;
    EXPECT_TRUE(queue.DelListener(&second).IsOk());
    // On the dispatch thread DelListener does not wait for the running call to end. Here that call
    // is this very one, so waiting would never finish.
    EXPECT_TRUE(queue.DelListener(&first).IsOk());
    EXPECT_TRUE(queue.AddListener(&added).IsOk());
  };
  queue.AddListener(&first);
  queue.AddListener(&second);
  queue.Start();
  queue.OnEvent(Sync::MakeEvent(1));
  queue.OnEvent(Sync::MakeEvent(2));
  ASSERT_TRUE(added.WaitFor(1));
  // Event 1 goes out to a copy of the list holding first and second. The second is skipped because
  // it is no longer registered when its turn comes, and the added one is not in that copy, so it
  // starts with event 2.
  EXPECT_EQ(first.Ids(), (std::vector<int>{1}));
  EXPECT_TRUE(second.Ids().empty());
  EXPECT_EQ(added.Ids(), (std::vector<int>{2}));

  // Another thread's DelListener returns only once the call in progress has ended.
  std::atomic<bool> inside{false}, release{false}, returned{false};
  Recorder blocking;
  blocking.onEvent = [&](const Sync::EventPtr&) {
    inside = true;
    while (!release) std::this_thread::yield();
    returned = true;
  };
  queue.AddListener(&blocking);
  queue.OnEvent(Sync::MakeEvent(3));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return inside.load(); }));
  // The dispatch thread is known to be inside the hook by now, so this removal has to wait. The
  // flag set at the end of the hook must therefore be visible once DelListener returns.
  std::thread remover([&] {
    EXPECT_TRUE(queue.DelListener(&blocking).IsOk());
    EXPECT_TRUE(returned.load());
  });
  // The list lock is free meanwhile: listeners can still be added elsewhere.
  Recorder late;
  EXPECT_TRUE(queue.AddListener(&late).IsOk());
  // Must come before the join: the dispatch thread spins until release, the remover waits for the
  // dispatch thread, and the join waits for the remover.
  release = true;
  remover.join();
  EXPECT_TRUE(queue.DelListener(&late).IsOk());
  queue.Stop(true);
}

TEST(EventQueue, SecondStartFailsAndDeliveryGoesOn) {
  Sync::EventQueue queue;
  Recorder rec;
  queue.AddListener(&rec);
  ASSERT_TRUE(queue.Start().IsOk());
  // Start finds the started flag already set and returns before it touches the thread object.
  // Assigning over a joinable std::thread would end the process.
  ErrInfo second = queue.Start();
  second.SetChecked();
  EXPECT_FALSE(second.IsOk());
  EXPECT_EQ(second.GetText(), L"EventQueue already started");
  EXPECT_STREQ(second.GetMethod(), "Sync::EventQueue::Start");
  queue.OnEvent(Sync::MakeEvent(7));
  ASSERT_TRUE(rec.WaitFor(1));
  EXPECT_EQ(rec.Ids(), std::vector<int>{7});
}

TEST(EventQueue, CloseDropsPostsUntilTheNextStart) {
  Sync::EventQueue queue;
  Recorder rec;
  queue.AddListener(&rec);
  queue.Start();
  queue.OnEvent(Sync::MakeEvent(1));
  ASSERT_TRUE(rec.WaitFor(1));
  queue.Stop(true);
  queue.OnEvent(Sync::MakeEvent(2));  // dropped
  // Start reopens the queue, but event 2 was never stored, so only 3 follows 1.
  queue.Start();
  queue.OnEvent(Sync::MakeEvent(3));
  ASSERT_TRUE(rec.WaitFor(2));
  queue.Stop(true);
  EXPECT_EQ(rec.Ids(), (std::vector<int>{1, 3}));
}

TEST(EventQueue, StopWithoutCloseKeepsLaterPostsForTheNextStart) {
  Sync::EventQueue queue;
  Recorder rec;
  queue.AddListener(&rec);
  EXPECT_TRUE(queue.Stop(false).IsOk());  // never started
  queue.Start();
  queue.Stop(false);
  // Stop(false) discards what is pending at that moment but leaves the queue open. Event 4 is
  // therefore stored with no thread running and delivered after the next Start.
  queue.OnEvent(Sync::MakeEvent(4));
  queue.Start();
  ASSERT_TRUE(rec.WaitFor(1));
  EXPECT_EQ(rec.Ids(), std::vector<int>{4});
}

TEST(EventQueue, ListenerTwiceGetsEveryEventTwiceAndDelRemovesOneRegistration) {
  Sync::EventQueue queue;
  Recorder rec, other;
  queue.AddListener(&rec);
  queue.AddListener(&rec);
  queue.Start();
  queue.OnEvent(Sync::MakeEvent(1));
  ASSERT_TRUE(rec.WaitFor(2));
  // Erases only the first matching entry. Event 1 was recorded twice, event 2 is recorded once by
  // the remaining entry, which makes the three awaited below.
  EXPECT_TRUE(queue.DelListener(&rec).IsOk());
  queue.OnEvent(Sync::MakeEvent(2));
  ASSERT_TRUE(rec.WaitFor(3));
  EXPECT_TRUE(queue.DelListener(&rec).IsOk());
  ErrInfo missing = queue.DelListener(&other);
  missing.SetChecked();
  EXPECT_EQ(missing.GetText(), L"Can`t find listener for delete");
  EXPECT_STREQ(missing.GetMethod(), "Sync::EventQueue::DelListener");
  queue.Stop(true);
  EXPECT_EQ(rec.Ids(), (std::vector<int>{1, 1, 2}));
}

TEST(EventQueue, IdleEventArrivesOnlyWhenNothingIsPosted) {
  Sync::EventQueue queue;
  Recorder rec;
  queue.AddListener(&rec);
  queue.SetIdleEvent(std::chrono::milliseconds(20), Sync::MakeEvent(99));
  queue.Start();
  ASSERT_TRUE(rec.WaitFor(2));
  // More than two idle events may have arrived by now, so each id is checked rather than the exact
  // count.
  for (int id : rec.Ids()) EXPECT_EQ(id, 99);
  queue.SetIdleEvent(std::chrono::milliseconds(0), nullptr);
  queue.Stop(true);
}

TEST(EventQueue, ThreadStartCallbackRunsOnTheDispatchThreadBeforeDelivery) {
  Sync::EventQueue queue;
  Recorder rec;
  std::thread::id callbackThread;
  uint32_t seenId = 0;
  bool current = false;
  // Linux thread names take at most 16 bytes including the terminator, and pthread_getname_np
  // needs a buffer of at least that size.
  char name[16] = {};
  // Writes the test's locals from the dispatch thread. Start returns only after this callback has
  // ended, so they can be read afterwards without a lock.
  queue.SetThreadStartCallback([&] {
    callbackThread = std::this_thread::get_id();
    seenId = queue.GetThreadId();
    current = queue.IsCurrent();
    pthread_getname_np(pthread_self(), name, sizeof(name));
  });
  EXPECT_FALSE(queue.IsCurrent());
  queue.AddListener(&rec);
  queue.OnEvent(Sync::MakeEvent(1));
  queue.Start();
  ASSERT_TRUE(rec.WaitFor(1));
  EXPECT_EQ(callbackThread, rec.threads[0]);
  EXPECT_EQ(seenId, queue.GetThreadId());
  EXPECT_TRUE(current);
  EXPECT_STREQ(name, "orv-brain");
  EXPECT_FALSE(queue.IsCurrent());
  queue.Stop(true);
  EXPECT_FALSE(queue.IsCurrent());
}

}  // namespace
