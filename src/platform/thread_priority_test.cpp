/*
 * Tries the scheduling calls on short-lived threads, so the thread that runs the tests keeps its
 * own priority, and checks the counter, clock and thread id helpers for plausible values.
 */
#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/perf_counter.h"

namespace {

int CurrentNice() {
  errno = 0;
  // On Linux a thread id given to PRIO_PROCESS selects that one thread.
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

TEST(ThreadPriorityTest, RaisingNiceIsPerThread) {
  const int before = CurrentNice();
  int inThread = 0;
  int rc = -1;
  std::thread t([&] {
    // Nice values end at 19: from 16 the target is 19, not 21. The comparison below needs a start
    // under 19.
    rc = platform::SetCurrentThreadNice(before + 5 > 19 ? 19 : before + 5);
    inThread = CurrentNice();
  });
  t.join();
  EXPECT_EQ(rc, 0);
  EXPECT_GT(inThread, before);
  EXPECT_EQ(CurrentNice(), before);
}

TEST(ThreadPriorityTest, RealtimeIsGrantedOrRefusedWithErrno) {
  int rc = -1;
  std::thread t([&] { rc = platform::SetCurrentThreadRealtime(); });
  t.join();
  EXPECT_TRUE(rc == 0 || rc == EPERM || rc == EACCES) << rc;
}

TEST(PerfCounterTest, MonotonicAndNonZero) {
  uint64_t a = platform::ReadPerfCounter();
  uint64_t b = platform::ReadPerfCounter();
  EXPECT_GT(a, 0u);
  EXPECT_GE(b, a);
  EXPECT_GT(platform::ReadUtcTime100ns(), int64_t{16'000'000'000'000'000});  // after 2020
  EXPECT_NE(platform::CurrentThreadId(), 0u);
}

}  // namespace
