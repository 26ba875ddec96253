/*
 * Tests the watchdog at three depths: the limit arithmetic alone, the kicks and checks on a fake
 * clock, and a real brain whose handler hangs. The last one needs a process that may die, so the
 * test starts this same program again, running only the WatchDogChild test. An environment
 * variable carries the log path to that child, and the parent judges the child by its end signal
 * and the log file left behind.
 */
#include "core/watchdog.h"

#include "base/string_utils.h"
#include "core/base_brain.h"
#include "base_testing/fake_process_log.h"
#include "testing/fake_filer.h"

#include "base_testing/child_crash.h"
#include "base_testing/fake_clock.h"
#include "base_testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

namespace {

using namespace CoreTest;

// The last case multiplies about 4.3e9 seconds by about 4.3e15 ns each, far beyond 64 bits, so the
// limit has to stop at the maximum.
TEST(WatchDog, LimitIsTimeoutPlusOneSecondIn64BitsAndSaturates) {
  EXPECT_EQ(Core::WatchDog(nullptr, 10).GetLimit(), std::chrono::seconds(11));
  EXPECT_EQ(Core::WatchDog(nullptr, 0xFFFFFFFFu).GetLimit(), std::chrono::seconds(4294967296LL));
  Core::WatchDogTiming huge;
  huge.Second = std::chrono::milliseconds(0xFFFFFFFFu);
  EXPECT_EQ(Core::WatchDog(nullptr, 0xFFFFFFFFu, huge).GetLimit(), std::chrono::nanoseconds::max());
}

// Kicks and checks driven by a FakeClock: the process survives as long as no gap exceeds the limit
// (an abort would end the test program).
TEST(WatchDog, KicksWithinTheLimitKeepItQuiet) {
  // One row is a watchdog timeout, the fake time between two kicks, and how many kicks to give.
  struct Case {
    uint32_t timeoutSec;
    std::chrono::seconds kickEvery;
    int steps;
  };
  const Case cases[] = {
      {10, std::chrono::seconds(1), 30},
      {10, std::chrono::seconds(11), 5},  // exactly timeout + 1: not more than the limit
      {0xFFFFFFFFu, std::chrono::hours(24 * 365), 3},
  };
  for (const Case& c : cases) {
    testing_support::FakeClock clock;
    Core::WatchDogTiming timing;
    timing.Clock = &clock;
    Core::WatchDog dog(nullptr, c.timeoutSec, timing);
    dog.Start();
    for (int i = 0; i < c.steps; ++i) {
      // The queue runs on its own thread, so a check may fall between the advance and the kick;
      // even then it sees a gap of at most kickEvery, which is within the limit in each row.
      clock.Advance(c.kickEvery);
      dog.Kick();
    }
    dog.Stop();  // runs the checks already due
  }
}

TEST(WatchDog, AGapBeyondTheLimitAborts) {
  // The threadsafe style runs the program anew for the death test instead of continuing from a
  // bare fork, which matters because the watchdog starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The kick at 5 s restarts the count, and the following gap of 11.001 s is 1 ms over the 11 s
  // limit. Without that gap being checked during Stop, the statement would end normally and the
  // test would fail.
  EXPECT_DEATH(
      {
        testing_support::FakeClock clock;
        Core::WatchDogTiming timing;
        timing.Clock = &clock;
        Core::WatchDog dog(nullptr, 10, timing);
        dog.Start();
        clock.Advance(std::chrono::seconds(5));
        dog.Kick();
        clock.Advance(std::chrono::seconds(11) + std::chrono::milliseconds(1));
        dog.Stop();  // the due check runs first
      },
      "");
}

TEST(WatchDog, StopRightAfterStartEndsTheThread) {
  testing_support::ScopedFakeLog log;
  // Both expected lines are written at level 1.
  log->loggingLevel = 1;
  {
    Core::WatchDog dog(nullptr, 10);
    dog.Start();
    dog.Start();  // already running: nothing
    dog.Stop();
    dog.Stop();
  }
  // Exactly one line of each kind shows that the second Start and the second Stop had no effect.
  EXPECT_EQ(log->Lines(),
            (std::vector<std::wstring>{L"CoreWatchDog: Started. TimeoutSec = 10", L"CoreWatchDog: Stopped"}));
}

// Writes every line to a file as it comes, so the lines survive the abort.
class FileLog : public cmn::IProcessLog {
 public:
  explicit FileLog(const char* path) : _fd(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600)) {}
  void WriteAlways(const std::wstring& text) override { Put(text); }
  void Write(int level, const std::wstring& text) override {
    if (level <= 2) Put(text);
  }
  std::wstring GetContinuationSeparator() const override { return L"\r\n"; }

 private:
  // Each wide character is cut to one byte, which suits the ASCII lines compared here. The direct
  // write call leaves nothing in a user-space buffer that abort would lose.
  void Put(const std::wstring& text) {
    std::string line(text.begin(), text.end());
    line += '\n';
    [[maybe_unused]] ssize_t n = write(_fd, line.data(), line.size());
  }
  int _fd;
};

const char* const kChildLogVar = "ORV_WATCHDOG_CHILD_LOG";

// Runs only as the child process of the test below.
TEST(WatchDogChild, BlockedBrainHandler) {
  const char* logPath = std::getenv(kChildLogVar);
  // In an ordinary run of all tests the variable is unset, and the test skips instead of hanging
  // and aborting.
  if (!logPath) GTEST_SKIP() << "child of WatchDog.AbortsWhenABrainHandlerBlocks";
  cmn::SetProcessLog(std::make_shared<FileLog>(logPath));

  auto filer = std::make_shared<FakeFiler>();
  Storage::Value<Core::BaseBrainConfig> config;
  config.WatchDogTimeoutSec = 3;  // raised to 10
  filer->files = {
      {Core::BaseBrainConfigKey, std::make_shared<Storage::Value<Core::BaseBrainConfig>>(config)}};
  Core::BrainParams params;
  // The brain's base folder is the one holding the log, which the parent's TempFolder owns.
  params.BaseFolder = cmn::Utf8ToWide(std::filesystem::path(logPath).parent_path().string());
  params.Filer = filer;
  // The raised timeout gives a limit of 11 units, and 11 times 20 ms is 220 ms.
  params.Timing.WatchDog.Second = std::chrono::milliseconds(20);  // abort 220 ms after the last kick
  params.Timing.WatchDog.CheckPeriod = std::chrono::milliseconds(20);
  Core::BaseBrain brain(params);
  ASSERT_TRUE(brain.Init().IsOk());
  // The handler never returns, which blocks the thread that delivers the event.
  brain.Subscribe(Sync::EventIdNewSecond, [](const Sync::Event&) {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  brain.Start();
  // Bounds the wait: if no abort comes, the child fails as an ordinary test, and the parent then
  // misses the expected SIGABRT.
  std::this_thread::sleep_for(std::chrono::seconds(60));
  FAIL() << "the watchdog did not abort";
}

TEST(WatchDog, AbortsWhenABrainHandlerBlocks) {
  testing_support::TempFolder dir;
  const std::string logPath = dir.File("child.log");
  const testing_support::ChildEnd end = testing_support::RunSelf("WatchDogChild.BlockedBrainHandler",
                                                                 {std::string(kChildLogVar) + "=" + logPath});
  ASSERT_TRUE(end.KilledBy(SIGABRT)) << end;

  std::ifstream in(logPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  // The child configured 3, so finding 10 here also proves that the timeout was raised.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CoreWatchDog: Started. TimeoutSec = 10"), lines.end());
  // The message has to be last, since the abort follows it directly.
  EXPECT_EQ(lines.back(), "CoreWatchDog: Main thread activity timeout detected. abort()");
}

}  // namespace
