#include "platform/termination_signal.h"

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
  EXPECT_EQ(waiter.Wait(0ms), 0);
}

TEST(TerminationSignalWaiter, ThePreviousDispositionComesBack) {
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
  {
    platform::TerminationSignalWaiter waiter;
    ASSERT_TRUE(waiter.IsValid());
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  platform::TerminationSignalWaiter again;
  EXPECT_TRUE(again.IsValid());
}

}  // namespace
