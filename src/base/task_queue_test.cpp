#include "base/task_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/sequence_checker.h"
#include "testing/fake_clock.h"

namespace {

using namespace std::chrono_literals;

// Collects what the tasks did, in order; the queue thread writes, the test reads after a barrier.
struct Trace {
  std::mutex m;
  std::vector<std::string> items;
  void Add(std::string s) {
    std::lock_guard<std::mutex> lock(m);
    items.push_back(std::move(s));
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m);
    return std::exchange(items, {});
  }
};

TEST(TaskQueueTest, RunsTasksInOrderOnItsOwnNamedThread) {
  os::TaskQueue queue("orv-test-queue-long-name");
  EXPECT_FALSE(queue.IsCurrent());
  EXPECT_EQ(os::TaskQueue::Current(), nullptr);
  Trace trace;
  for (int i = 0; i < 5; ++i) {
    queue.PostTask([&, i] {
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof(name));
      trace.Add(std::to_string(i) + (queue.IsCurrent() ? " on " : " off ") + name +
                (os::TaskQueue::Current() == &queue ? "" : " ?"));
    });
  }
  ASSERT_TRUE(queue.RunSync([] {}));
  EXPECT_EQ(trace.Take(), (std::vector<std::string>{"0 on orv-test-queue-", "1 on orv-test-queue-",
                                                     "2 on orv-test-queue-", "3 on orv-test-queue-",
                                                     "4 on orv-test-queue-"}));
}

TEST(TaskQueueTest, DelayedTasksRunWhenTheFakeClockPassesTheirTime) {
  testing_support::FakeClock clock;
  os::TaskQueue queue("orv-test-delay", clock);
  Trace trace;
  queue.PostDelayedTask([&] { trace.Add("30a"); }, 30ms);
  queue.PostDelayedTask([&] { trace.Add("10a"); }, 10ms);
  queue.PostDelayedTask([&] { trace.Add("20"); }, 20ms);
  queue.PostDelayedTask([&] { trace.Add("10b"); }, 10ms);
  queue.PostDelayedTask([&] { trace.Add("now"); }, 0ms);
  queue.PostTask([&] { trace.Add("plain"); });

  struct Step {
    std::chrono::milliseconds advance;
    std::vector<std::string> ran;
  };
  const Step steps[] = {
      {0ms, {"now", "plain"}},
      {9ms, {}},
      {1ms, {"10a", "10b"}},  // same time: in the order posted
      {15ms, {"20"}},
      {1h, {"30a"}},
  };
  for (const Step& step : steps) {
    clock.Advance(step.advance);
    // Due tasks are queued when Advance returns, so the barrier runs after them.
    ASSERT_TRUE(queue.RunSync([] {}));
    EXPECT_EQ(trace.Take(), step.ran) << "after " << step.advance.count() << " ms";
  }
}

TEST(TaskQueueTest, DelayedTaskOnTheSystemClockRuns) {
  os::TaskQueue queue("orv-test-real");
  std::mutex m;
  std::condition_variable cv;
  bool ran = false;
  const auto posted = std::chrono::steady_clock::now();
  queue.PostDelayedTask(
      [&] {
        std::lock_guard<std::mutex> lock(m);
        ran = true;
        cv.notify_one();
      },
      5ms);
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return ran; });
  EXPECT_GE(std::chrono::steady_clock::now() - posted, 5ms);
}

// A task's captures are destroyed exactly once whether it ran or was dropped.
struct Counted {
  explicit Counted(std::atomic<int>* d) : destroyed(d) {}
  Counted(const Counted&) = delete;
  ~Counted() { destroyed->fetch_add(1); }
  std::atomic<int>* destroyed;
};

TEST(TaskQueueTest, StopRunsOrDropsPendingTasks) {
  for (bool runPending : {true, false}) {
    SCOPED_TRACE(runPending ? "run pending" : "drop pending");
    testing_support::FakeClock clock;
    os::TaskQueue queue("orv-test-stop", clock);
    std::atomic<int> ran{0};
    std::atomic<int> destroyed{0};
    std::mutex gate;
    std::unique_lock<std::mutex> hold(gate);
    std::atomic<bool> blocked{false};
    // The first task holds the queue so that the others are still pending at Stop.
    queue.PostTask([&] {
      blocked = true;
      std::lock_guard<std::mutex> wait(gate);
    });
    for (int i = 0; i < 3; ++i) {
      auto c = std::make_shared<Counted>(&destroyed);
      queue.PostTask([&ran, c] { ran.fetch_add(1); });
    }
    auto late = std::make_shared<Counted>(&destroyed);
    queue.PostDelayedTask([&ran, late] { ran.fetch_add(100); }, 1s);
    late.reset();
    while (!blocked) std::this_thread::yield();
    std::thread stopper([&] { queue.Stop(runPending); });
    // Stop is in effect before the gate opens: later posts are refused.
    while (queue.PostTask([] {})) std::this_thread::yield();
    hold.unlock();
    stopper.join();
    EXPECT_EQ(ran.load(), runPending ? 3 : 0);
    EXPECT_EQ(destroyed.load(), 4);
    auto refused = std::make_shared<Counted>(&destroyed);
    EXPECT_FALSE(queue.PostTask([refused] {}));
    EXPECT_FALSE(queue.PostDelayedTask([refused] {}, 1ms));
    refused.reset();
    EXPECT_EQ(destroyed.load(), 5);
    queue.Stop(true);  // again: nothing left to do
  }
}

TEST(TaskQueueTest, RunSyncRunsInlineOnTheQueueAndFailsOnceStopped) {
  os::TaskQueue queue("orv-test-sync");
  bool inner = false;
  bool nested = false;
  EXPECT_TRUE(queue.RunSync([&] { nested = queue.RunSync([&] { inner = queue.IsCurrent(); }); }));
  EXPECT_TRUE(nested);
  EXPECT_TRUE(inner);

  // A caller waiting on a task that Stop drops is released with false.
  std::mutex gate;
  std::unique_lock<std::mutex> hold(gate);
  std::atomic<bool> blocked{false};
  queue.PostTask([&] {
    blocked = true;
    std::lock_guard<std::mutex> wait(gate);
  });
  while (!blocked) std::this_thread::yield();
  std::atomic<int> result{-1};
  std::atomic<bool> dropped{false};
  std::thread waiter([&] { result = queue.RunSync([&] {}) ? 1 : 0; });
  std::thread stopper([&] { queue.Stop(false); });
  while (queue.PostTask([] {})) std::this_thread::yield();
  hold.unlock();
  stopper.join();
  waiter.join();
  // The waiter either posted before Stop (dropped) or after (refused): false both ways.
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(queue.RunSync([&] { dropped = true; }));
  EXPECT_FALSE(dropped);
}

TEST(TaskQueueTest, StopAndDestroyFromItsOwnTask) {
  std::promise<void> bothPosted, destroyed;
  std::shared_future<void> posted = bothPosted.get_future().share();
  auto* queue = new os::TaskQueue("orv-test-self");
  // The first task stops the queue only once the second is posted: a post after Stop is refused.
  ASSERT_TRUE(queue->PostTask([queue, posted] {
    posted.wait();
    queue->Stop(true);
  }));
  ASSERT_TRUE(queue->PostTask([queue, &destroyed] {
    // Runs: Stop(true) from a task lets the pending ones finish.
    delete queue;
    destroyed.set_value();
  }));
  bothPosted.set_value();
  ASSERT_EQ(destroyed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "waited for the second task to delete its own stopped queue";
}

TEST(SequenceCheckerTest, BindsToTheFirstCallerUntilDetached) {
  os::SequenceChecker checker;
  EXPECT_TRUE(checker.IsCurrent());
  bool other = true;
  std::thread([&] { other = checker.IsCurrent(); }).join();
  EXPECT_FALSE(other);
  checker.Detach();
  std::thread([&] { other = checker.IsCurrent(); }).join();
  EXPECT_TRUE(other);
  EXPECT_FALSE(checker.IsCurrent());

  os::SequenceChecker bound(os::SequenceChecker::BindNow{});
  std::thread([&] { other = bound.IsCurrent(); }).join();
  EXPECT_FALSE(other);
  EXPECT_TRUE(bound.IsCurrent());
}

}  // namespace
