/*
 * Exercises os::BackgroundWorker through its public calls: jobs are posted under the address of a
 * local variable as their key, and Wait on that key tells when they are done. Promises and futures
 * hold jobs at chosen points, so most checks do not depend on timing. The fixture gives each
 * worker a recording log and a clock that moves only by hand, which lets the last tests read the
 * written lines and cross a minute without waiting.
 */
#include "base_log/background_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base/mutex.h"

namespace {

// Generous bound for waits that only fail when the worker is broken.
constexpr auto kHang = std::chrono::seconds(30);

// The texts written whatever the level (the statistics blocks).
std::vector<std::wstring> Always(const testing_support::FakeProcessLog& log) {
  // Level -1 marks these texts, so the thread lines written at level 1 stay out of the statistics
  // checks.
  std::vector<std::wstring> out;
  for (const auto& line : log.Entries())
    if (line.level == -1) out.push_back(line.text);
  return out;
}

struct Fixture : ::testing::Test {
  std::shared_ptr<testing_support::FakeProcessLog> log = std::make_shared<testing_support::FakeProcessLog>(
      testing_support::FakeProcessLog::kAllLevels, L"\r\n    ");
  // 1,700,000,000 mod 60 is 20: the clock starts 20 s into a minute, and an advance of 60 s lands
  // 20 s into the next one.
  testing_support::FakeClock clock{cmn::Clock::UtcTime(std::chrono::seconds(1'700'000'000))};
  os::BackgroundWorkerOptions Options() {
    os::BackgroundWorkerOptions o;
    o.log = log;
    o.clock = &clock;
    return o;
  }
};

using BackgroundWorkerTest = Fixture;

TEST_F(BackgroundWorkerTest, JobsOfOneKeyRunInOrderWithoutOverlapWhileKeysShareThePool) {
  os::BackgroundWorker worker(L"order", Options());
  worker.Start(4, 0);
  constexpr int kKeys = 3, kJobs = 200;
  // Only the addresses serve as keys. The values are never read, so they need no initial value.
  int keys[kKeys];
  os::Mutex m;
  std::vector<int> seen[kKeys];
  std::atomic<int> inside[kKeys] = {};
  std::atomic<int> overlaps{0};
  for (int j = 0; j < kJobs; ++j) {
    for (int k = 0; k < kKeys; ++k) {
      // k and j are captured by value because the loops change them before the job runs; the rest
      // outlives the jobs thanks to the Wait calls below.
      worker.Post(&keys[k], [&, k, j] {
        // fetch_add returns the old value: anything but 0 means another job of this key has
        // entered and not yet left. The yield widens that window.
        if (inside[k].fetch_add(1) != 0) ++overlaps;
        std::this_thread::yield();
        {
          os::MutexLock lock(m);
          seen[k].push_back(j);
        }
        inside[k].fetch_sub(1);
      });
    }
  }
  for (int k = 0; k < kKeys; ++k) worker.Wait(&keys[k]);
  EXPECT_EQ(overlaps.load(), 0);
  for (int k = 0; k < kKeys; ++k) {
    // The size is checked first, since is_sorted alone would also pass on an empty vector.
    ASSERT_EQ(seen[k].size(), static_cast<size_t>(kJobs));
    EXPECT_TRUE(std::is_sorted(seen[k].begin(), seen[k].end()));
  }
}

TEST_F(BackgroundWorkerTest, TwoKeysRunInParallelOnTwoThreads) {
  os::BackgroundWorker worker(L"parallel", Options());
  worker.Start(2, 0);
  int a = 0, b = 0;
  std::promise<void> aRunning, bRunning;
  std::atomic<bool> bothSeen{false};
  // Each job waits until the other one runs: only possible when they run at the same time.
  worker.Post(&a, [&] {
    aRunning.set_value();
    // With one thread, b could not start while this job waits: the wait would time out and
    // bothSeen would stay false.
    if (bRunning.get_future().wait_for(kHang) == std::future_status::ready) bothSeen = true;
  });
  // share() keeps the lambda copyable, which a captured std::future would not.
  worker.Post(&b, [&, f = aRunning.get_future().share()] {
    bRunning.set_value();
    f.wait_for(kHang);
  });
  worker.Wait(&a);
  worker.Wait(&b);
  EXPECT_TRUE(bothSeen.load());
}

TEST_F(BackgroundWorkerTest, PostsBeforeStartAndAfterStopAreDropped) {
  os::BackgroundWorker worker(L"drop", Options());
  int key = 0;
  std::atomic<int> runs{0};
  worker.Post(&key, [&] { ++runs; });
  EXPECT_FALSE(worker.IsStarted());
  worker.Start(1, 0);
  EXPECT_TRUE(worker.IsStarted());
  worker.Wait(&key);  // nothing was kept from before Start: returns at once
  worker.Post(&key, [&] { ++runs; });
  worker.Wait(&key);
  EXPECT_EQ(runs.load(), 1);
  worker.Stop();
  EXPECT_FALSE(worker.IsStarted());
  worker.Post(&key, [&] { ++runs; });
  worker.Start(1, 0);
  worker.Post(&key, [&] { ++runs; });
  worker.Wait(&key);
  // Of the four posts, the first (before Start) and the third (after Stop) left no trace, so two
  // runs remain.
  EXPECT_EQ(runs.load(), 2);
}

TEST_F(BackgroundWorkerTest, JobPostedFromItsOwnWorkflowRunsInALaterTurnAndWaitCoversIt) {
  os::BackgroundWorker worker(L"repost", Options());
  worker.Start(2, 0);
  int key = 0;
  os::Mutex m;
  std::vector<std::string> events;
  auto note = [&](const char* e) {
    os::MutexLock lock(m);
    events.push_back(e);
  };
  worker.Post(&key, [&] {
    note("first begins");
    worker.Post(&key, [&] {
      // The sleep gives Wait time to return too early: if it covered only the first job, "second"
      // would be missing below.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      note("second");
    });
    note("first ends");
  });
  worker.Wait(&key);
  os::MutexLock lock(m);
  EXPECT_EQ(events, (std::vector<std::string>{"first begins", "first ends", "second"}));
}

TEST_F(BackgroundWorkerTest, WaitForUnknownKeyAndFromOwnJobReturnsAtOnce) {
  os::BackgroundWorker worker(L"wait", Options());
  worker.Start(1, 0);
  int key = 0, other = 0;
  worker.Wait(&other);
  std::atomic<bool> returned{false};
  worker.Post(&key, [&] {
    // The job would be waiting for its own end here, so this call has to return while the key is
    // still busy.
    worker.Wait(&key);
    returned = true;
  });
  worker.Wait(&key);
  EXPECT_TRUE(returned.load());
}

TEST_F(BackgroundWorkerTest, StopFromOwnJobDoesNotDeadlock) {
  auto worker = std::make_unique<os::BackgroundWorker>(L"self-stop", Options());
  worker->Start(2, 0);
  int key = 0, later = 0;
  std::promise<void> stopped;
  std::atomic<int> laterRuns{0};
  worker->Post(&key, [&] {
    worker->Stop();
    stopped.set_value();
  });
  ASSERT_EQ(stopped.get_future().wait_for(kHang), std::future_status::ready);
  EXPECT_FALSE(worker->IsStarted());
  worker->Post(&later, [&] { ++laterRuns; });
  // The locals used by the job are declared after the worker and would be destroyed before it, so
  // the worker has to go first. After this no thread can change laterRuns.
  worker.reset();  // waits for the thread that ran the job
  EXPECT_EQ(laterRuns.load(), 0);
}

TEST_F(BackgroundWorkerTest, StopReleasesWaitersAndQueuedJobsRunAfterTheNextStart) {
  os::BackgroundWorker worker(L"queued", Options());
  worker.Start(0, 0);  // no thread: posted jobs stay queued
  int key = 0;
  std::atomic<int> runs{0};
  worker.Post(&key, [&] { ++runs; });
  auto waiter = std::async(std::launch::async, [&] { worker.Wait(&key); });
  // The timeout is the expected result: the job is still queued, so Wait must block.
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  worker.Stop();
  EXPECT_EQ(waiter.wait_for(kHang), std::future_status::ready);
  EXPECT_EQ(runs.load(), 0);

  worker.Start(1, 0);
  // The job posted before Stop is still queued and runs now, without a second Post.
  worker.Wait(&key);
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(BackgroundWorkerTest, ThreadsWriteStartedAndEndedLines) {
  {
    os::BackgroundWorker worker(L"W", Options());
    worker.Start(2, 0);
    worker.Stop();
  }
  std::vector<std::wstring> level1;
  for (const auto& line : log->Entries()) {
    if (line.level == 1) level1.push_back(line.text);
  }
  // The two threads write in no fixed order. Sorting also puts Ended before Started.
  std::sort(level1.begin(), level1.end());
  EXPECT_EQ(level1, (std::vector<std::wstring>{
                        L"BgWorker: W: Thread 00: Ended", L"BgWorker: W: Thread 00: Started",
                        L"BgWorker: W: Thread 01: Ended", L"BgWorker: W: Thread 01: Started"}));
}

TEST_F(BackgroundWorkerTest, StatisticsBlockOncePerMinuteWithErrorCounts) {
  os::BackgroundWorker worker(L"stats", Options());
  worker.Start(1, 0);
  int key = 0;
  // Waiting after each post makes every call exactly one finished step.
  auto runOne = [&] {
    worker.Post(&key, [] {});
    worker.Wait(&key);
  };
  runOne();  // arms the gate
  runOne();
  EXPECT_TRUE(Always(*log).empty());

  worker.AddErrorCount(L"BufferProcessingTimeout");
  worker.AddErrorCount(L"Another");
  worker.AddErrorCount(L"BufferProcessingTimeout");
  clock.Advance(std::chrono::seconds(60));
  runOne();
  std::vector<std::wstring> blocks = Always(*log);
  ASSERT_EQ(blocks.size(), 1u);
  // The three steps are the two runs before the advance and the one after it. The comparison stops
  // at max=, as the measured times are not fixed.
  const std::wstring head = L"STATISTICS: BgWorker: stats (mks): steps=3 max=";
  EXPECT_EQ(blocks[0].compare(0, head.size(), head), 0) << blocks[0];
  // The errors come sorted by name, not in the order they were added, and close the block.
  const std::wstring errors = L"\r\n    Error: Another=1\r\n    Error: BufferProcessingTimeout=2";
  ASSERT_GE(blocks[0].size(), errors.size());
  EXPECT_EQ(blocks[0].substr(blocks[0].size() - errors.size()), errors) << blocks[0];

  runOne();  // same minute: nothing
  clock.Advance(std::chrono::seconds(60));
  runOne();  // counters were cleared with the last block
  blocks = Always(*log);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].find(L"Error:"), std::wstring::npos) << blocks[1];
  // Two runs since the last block: the one in the same minute and the one after the advance.
  EXPECT_NE(blocks[1].find(L"steps=2"), std::wstring::npos) << blocks[1];
}

}  // namespace
