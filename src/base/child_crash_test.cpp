/*
 * Tests the helpers that run code in a child process and report how it ended. One group runs small
 * bodies through RunInChild and compares the reported end, another checks the printed text. The
 * last two tests work as a pair: one starts this same program again with a filter, and the other
 * is the test that runs in that child and answers through its exit code.
 */
#include "base_testing/child_crash.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

using testing_support::ChildEnd;
using testing_support::RunInChild;
using testing_support::RunSelf;

TEST(ChildCrash, RunInChildTellsHowTheChildEnded) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::chrono::milliseconds limit;
    // The values are Started, Hung, ExitCode and Signal. ExitCode is -1 when the child did not
    // exit by itself, and Signal is 0 unless a signal ended it, so a hung child reads true, true,
    // -1, 0.
    ChildEnd expected;
  } cases[] = {
      {"returns", [] {}, testing_support::kChildLimit, {true, false, 0, 0}},
      {"exits", [] { ::_exit(3); }, testing_support::kChildLimit, {true, false, 3, 0}},
      {"killed",
       [] { ::kill(::getpid(), SIGKILL); },
       testing_support::kChildLimit,
       {true, false, -1, SIGKILL}},
      {"aborts", [] { std::abort(); }, testing_support::kChildLimit, {true, false, -1, SIGABRT}},
      {"hangs", [] { ::pause(); }, std::chrono::milliseconds(50), {true, true, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildEnd end = RunInChild(c.body, c.limit);
    EXPECT_EQ(end.Started, c.expected.Started);
    EXPECT_EQ(end.Hung, c.expected.Hung);
    EXPECT_EQ(end.ExitCode, c.expected.ExitCode);
    EXPECT_EQ(end.Signal, c.expected.Signal);
  }
  EXPECT_TRUE(RunInChild([] { ::kill(::getpid(), SIGKILL); }).KilledBy(SIGKILL));
  EXPECT_FALSE(RunInChild([] {}).KilledBy(SIGKILL));
  EXPECT_TRUE(RunInChild([] { ::_exit(4); }).ExitedWith(4));
  // A hung child also carries ExitCode -1, yet it must not count as having exited with -1.
  EXPECT_FALSE(RunInChild([] { ::pause(); }, std::chrono::milliseconds(10)).ExitedWith(-1));
}

TEST(ChildCrash, DescribesTheEnd) {
  const std::pair<ChildEnd, const char*> cases[] = {
      {{}, "child not started"},
      {{true, true, -1, 0}, "child hung"},
      {{true, false, -1, 6}, "child ended by signal 6"},
      {{true, false, 2, 0}, "child exited with 2"},
  };
  for (const auto& [end, text] : cases) {
    std::ostringstream out;
    out << end;
    EXPECT_EQ(out.str(), text);
  }
}

// Runs only as the child of the test below: the exit code tells what the environment held.
TEST(ChildCrashSelf, ReportsItsEnvironment) {
  // Unset in an ordinary run of the whole program, where this test therefore skips itself.
  const char* replaced = std::getenv("ORV_CHILD_CRASH_REPLACED");
  if (replaced == nullptr)
    GTEST_SKIP() << "child of ChildCrash.RunSelfStartsThisProgramWithTheFilterAndEnvironment";
  const char* kept = std::getenv("ORV_CHILD_CRASH_KEPT");
  const char* added = std::getenv("ORV_CHILD_CRASH_ADDED");
  const bool ok = std::string(replaced) == "new" && kept != nullptr && std::string(kept) == "kept" &&
                  added != nullptr && std::string(added) == "a=b";
  // Ends the process inside the test, so the exit code is this one and not the test runner's. Both
  // codes differ from 0, which a run whose filter matches nothing would return.
  std::quick_exit(ok ? 42 : 43);
}

TEST(ChildCrash, RunSelfStartsThisProgramWithTheFilterAndEnvironment) {
  // The parent holds "old" so that the child can show that the passed "new" wins; the KEPT
  // variable is not passed and must be inherited.
  ASSERT_EQ(::setenv("ORV_CHILD_CRASH_REPLACED", "old", 1), 0);
  ASSERT_EQ(::setenv("ORV_CHILD_CRASH_KEPT", "kept", 1), 0);
  // The value "a=b" contains an equals sign itself, so the entry must be split at the first one
  // only.
  const ChildEnd end = RunSelf("ChildCrashSelf.ReportsItsEnvironment",
                               {"ORV_CHILD_CRASH_REPLACED=new", "ORV_CHILD_CRASH_ADDED=a=b"});
  ::unsetenv("ORV_CHILD_CRASH_REPLACED");
  ::unsetenv("ORV_CHILD_CRASH_KEPT");
  EXPECT_TRUE(end.ExitedWith(42)) << end;
  // A filter that matches nothing runs no test: the program ends normally.
  EXPECT_TRUE(RunSelf("NoSuchSuite.NoSuchTest", {}).ExitedWith(0));
}

}  // namespace
