#include "platform/termination_signal.h"

#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(TerminationSignalWaiter, EachSignalWakesTheWaiterOnceInsteadOfEndingTheProcess) {
  platform::TerminationSignalWaiter waiter;
  ASSERT_TRUE(waiter.IsValid());
  // Only one waiter may own the handlers.
  platform::TerminationSignalWaiter second;
  EXPECT_FALSE(second.IsValid());
  EXPECT_EQ(second.Wait(0ms), 0);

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
  EXPECT_EQ(second.ReadyHandle(), -1);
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
