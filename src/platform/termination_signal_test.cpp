#include "platform/termination_signal.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(TerminationSignalWaiter, EachSignalWakesTheWaiterOnceInsteadOfEndingTheProcess) {
  platform::TerminationSignalWaiter waiter;
  ASSERT_TRUE(waiter.IsValid());
  EXPECT_EQ(waiter.Wait(0ms), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(waiter.Wait(), SIGTERM);
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_EQ(waiter.Wait(), SIGINT);
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_EQ(waiter.Wait(), SIGHUP);
  EXPECT_EQ(waiter.Wait(0ms), 0);
  // An event loop watches the handle instead of waiting.
  const int handle = waiter.ReadyHandle();
  ASSERT_GE(handle, 0);
  pollfd fd{handle, POLLIN, 0};
  EXPECT_EQ(::poll(&fd, 1, 0), 0);
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_EQ(::poll(&fd, 1, 0), 1);
  EXPECT_EQ(waiter.Wait(0ms), SIGHUP);
}

// The program's own waiter lives from its first line; the event loop's, made later, takes what came
// in between, and the signals stay caught until the last waiter is gone.
TEST(TerminationSignalWaiter, AnInnerWaiterTakesTheSignalsThatCameBeforeIt) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
  {
    platform::TerminationSignalWaiter outer;
    ASSERT_TRUE(outer.IsValid());
    ASSERT_EQ(::raise(SIGTERM), 0);
    {
      platform::TerminationSignalWaiter inner;
      ASSERT_TRUE(inner.IsValid());
      EXPECT_EQ(inner.ReadyHandle(), outer.ReadyHandle());
      EXPECT_EQ(inner.Wait(0ms), SIGTERM);
      EXPECT_EQ(inner.Wait(0ms), 0);
    }
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(outer.Wait(0ms), SIGINT);
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// Held before any waiter exists (a program's earliest code), a signal neither ends the process nor
// is lost: the first waiter takes it.
TEST(TerminationSignalWaiter, AHeldSignalReachesTheFirstWaiter) {
  platform::HoldTerminationSignals();
  ASSERT_EQ(::raise(SIGHUP), 0);
  sigset_t pending;
  ASSERT_EQ(::sigpending(&pending), 0);
  EXPECT_EQ(::sigismember(&pending, SIGHUP), 1);
  platform::TerminationSignalWaiter waiter;
  ASSERT_TRUE(waiter.IsValid());
  EXPECT_EQ(waiter.Wait(0ms), SIGHUP);
  sigset_t blocked;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &blocked), 0);
  EXPECT_EQ(::sigismember(&blocked, SIGTERM), 0);
}

TEST(TerminationSignalWaiter, ThePreviousDispositionComesBack) {
  struct sigaction before[2] {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before[0]), 0);
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &before[1]), 0);
  {
    platform::TerminationSignalWaiter waiter;
    ASSERT_TRUE(waiter.IsValid());
  }
  struct sigaction after[2] {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after[0]), 0);
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &after[1]), 0);
  EXPECT_EQ(after[0].sa_handler, before[0].sa_handler);
  EXPECT_EQ(after[1].sa_handler, before[1].sa_handler);
  platform::TerminationSignalWaiter again;
  EXPECT_TRUE(again.IsValid());
}

}  // namespace
