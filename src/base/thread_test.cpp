/*
 * Checks how os::MyThread reports results and exceptions, restarts, stops and logs a refused
 * priority, then checks the free thread helpers. FnThread wraps a function so that each test
 * supplies its own thread body. Tests that look at logging install a fake log first and read it
 * only after Wait, because the lines come from the started thread.
 */
#include "base/thread.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "base/event_waiter.h"
#include "testing/fake_process_log.h"

namespace {

class FnThread : public os::MyThread {
 public:
  explicit FnThread(std::function<int()> fn) : fn_(std::move(fn)) {}
  // fn_ is destroyed before the base destructor runs, so the wait has to happen here.
  ~FnThread() override { Wait(std::chrono::milliseconds(1)); }
  using os::MyThread::runFlag;

 protected:
  int Run() override { return fn_(); }

 private:
  std::function<int()> fn_;
};

TEST(MyThreadTest, RunResultAndExceptions) {
  const struct {
    const char* name;
    std::function<int()> fn;
    // The throwing cases expect 0, since Run never returns a value to store.
    int result;
    bool exception;
    const char* text;
  } cases[] = {
      {"plain", [] { return 42; }, 42, false, ""},
      {"std exception", []() -> int { throw std::runtime_error("boom"); }, 0, true, "boom"},
      {"int thrown", []() -> int { throw 7; }, 0, true, "Unrecognized exception"},
  };
  for (const auto& c : cases) {
    FnThread t(c.fn);
    ASSERT_TRUE(t.Start(std::chrono::milliseconds(1))) << c.name;
    // Wait joins the thread, so the checks below read settled values.
    t.Wait(std::chrono::milliseconds(1));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetResult(), c.result) << c.name;
    EXPECT_EQ(t.HasException(), c.exception) << c.name;
    EXPECT_EQ(t.GetExceptionText(), c.text) << c.name;
  }
}

TEST(MyThreadTest, SecondStartWhileRunningStartsNothingAndRestartWorks) {
  std::atomic<int> runs{0};
  EventWaiter release;
  FnThread t([&] {
    ++runs;
    // Keeps the body busy until release is set, so the second Start meets a thread that is still
    // starting or running.
    while (!release.Wait(std::chrono::milliseconds(5))) {
    }
    return 0;
  });
  ASSERT_TRUE(t.Start(std::chrono::milliseconds(0)));
  EXPECT_TRUE(t.Start(std::chrono::milliseconds(0)));  // taken as started
  release.Set();
  t.Wait(std::chrono::milliseconds(1));
  EXPECT_EQ(runs.load(), 1);
  ASSERT_TRUE(t.Start(std::chrono::milliseconds(1)));  // an ended thread object starts again
  release.Set();
  t.Wait(std::chrono::milliseconds(1));
  EXPECT_EQ(runs.load(), 2);
}

TEST(MyThreadTest, WaitOnNeverStartedThreadReturns) {
  FnThread t([] { return 0; });
  // The argument is the polling step, not a time limit; with no run in progress the call returns
  // without sleeping.
  t.Wait(std::chrono::milliseconds(1000));
  EXPECT_FALSE(t.IsRunning());
}

TEST(MyThreadTest, RunFlagStopsTheSubclassLoop) {
  EventWaiter wake, entered;
  // The body needs the thread object it belongs to, so it goes through a pointer that is set
  // before Start.
  FnThread* self = nullptr;
  FnThread t([&] {
    int turns = 0;
    while (self->runFlag) {
      entered.Set();
      wake.Wait(std::chrono::milliseconds(1000));
      ++turns;
    }
    return turns;
  });
  self = &t;
  t.runFlag = true;
  ASSERT_TRUE(t.Start(std::chrono::milliseconds(1)));
  // Without this the flag could drop before the loop begins, and Run would return 0 turns.
  ASSERT_TRUE(entered.Wait(std::chrono::seconds(60)));
  // The flag drops before the wake, so the woken loop sees it and does not begin another turn.
  t.runFlag = false;
  wake.Set();
  t.Wait(std::chrono::milliseconds(1));
  EXPECT_GE(t.GetResult(), 1);
}

TEST(MyThreadTest, RefusedPriorityRunsOnAndIsLoggedOnce) {
  testing_support::ScopedFakeLog fake;
  std::atomic<uint32_t> probe{0};
  {
    // Whether realtime is granted depends on the machine; both ways the thread must run.
    FnThread t([&] {
      // Type 2 maps to class 6, the class Body has just tried on this same thread, so the answer
      // tells whether Body was refused too.
      probe = os::SetCurrentThreadPriority(2);
      return 5;
    });
    t.SetPriorityClass(6);
    ASSERT_TRUE(t.Start(std::chrono::milliseconds(1)));
    t.Wait(std::chrono::milliseconds(1));
    EXPECT_EQ(t.GetResult(), 5);
  }
  const auto lines = fake.log->Entries();
  if (probe != 0) {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find(L"Can not set thread priority class 6"), std::wstring::npos);
    EXPECT_NE(lines[0].text.find(L"ErrType: 1"), std::wstring::npos);
  } else {
    EXPECT_TRUE(lines.empty());
  }
}

// Capabilities are per thread and inherited by threads created afterwards, so dropping
// CAP_SYS_NICE here makes an unprivileged run without touching the rest of the test process.
bool DropSysNiceForThisThread() {
  // Version 3 splits the 64 capability bits over two 32-bit structs, hence the array of two; pid 0
  // means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // CAP_SYS_NICE is 23, so this clears bit 23 of element 0.
  data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
  return syscall(SYS_capset, &header, data) == 0;
}

TEST(MyThreadTest, UnprivilegedRaiseRunsOnAndLogsOncePerThread) {
  testing_support::ScopedFakeLog fake;
  bool refused = false;
  std::thread unprivileged([&] {
    DropSysNiceForThisThread();
    // A raise that succeeds stays on this short-lived thread. It can succeed even without the
    // capability when RLIMIT_NICE permits it.
    std::thread probe([&] {
      const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
      refused = setpriority(PRIO_PROCESS, tid, -10) != 0;
    });
    probe.join();
    // This leaves only the lambda; the test body decides on the skip after the join.
    if (!refused) return;
    FnThread t([] { return 9; });
    t.SetPriorityClass(5);
    for (int run = 0; run < 2; ++run) {
      ASSERT_TRUE(t.Start(std::chrono::milliseconds(1)));
      t.Wait(std::chrono::milliseconds(1));
      EXPECT_EQ(t.GetResult(), 9);
    }
  });
  unprivileged.join();
  if (!refused) GTEST_SKIP() << "raising the priority is permitted here";
  const auto lines = fake.log->Entries();
  ASSERT_EQ(lines.size(), 2u);  // one line for each of the two threads
  for (const auto& line : lines) {
    // The fake log records -1 for WriteAlways, so the message does not depend on the logging
    // level.
    EXPECT_EQ(line.level, -1);
    EXPECT_NE(line.text.find(L"Error: Can not set thread priority class 5"), std::wstring::npos);
    EXPECT_NE(line.text.find(L"Method=os::MyThread::ThreadBody"), std::wstring::npos);
  }
}

TEST(MyThreadTest, LowerClassesAreAlwaysGranted) {
  testing_support::ScopedFakeLog fake;
  // Classes 0 to 2 only lower the priority, which needs no privilege, while 3 and 99 take the
  // default branch and change nothing. Each class gets a new thread, so no setting carries over.
  for (int cls : {0, 1, 2, 3, 99}) {
    FnThread t([] { return 1; });
    t.SetPriorityClass(cls);
    ASSERT_TRUE(t.Start(std::chrono::milliseconds(1)));
    t.Wait(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(fake.log->Count(), 0u);
}

TEST(ThreadHelpersTest, PriorityTypesSleepAndIds) {
  EXPECT_EQ(os::SetCurrentThreadPriority(3), static_cast<uint32_t>(EINVAL));
  EXPECT_EQ(os::SetCurrentThreadPriority(-1), static_cast<uint32_t>(EINVAL));
  // Runs on a thread of its own so that the test thread keeps its priority.
  std::thread([] { EXPECT_EQ(os::SetCurrentThreadPriority(0), 0u); }).join();
  EXPECT_TRUE(os::Sleep(1));
  uint32_t other = 0;
  std::thread([&] { other = os::GetThreadId(); }).join();
  EXPECT_NE(other, os::GetThreadId());
  cmn::SleepMicroseconds(50);
}

}  // namespace
