/*
 * Checks the slow-lock report at two levels, and the mutex itself. BuildLogLine is fed made-up
 * counter readings, which fixes the text and the threshold to the tick. Real guards then run
 * against a fake process log to show what is written, held back or skipped without a log. The last
 * test covers relocking a recursive mutex and exclusion by a plain one.
 */
#include "base/named_mutex.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/time_utils.h"
#include "testing/fake_process_log.h"

namespace {

constexpr uint64_t kMs = 10'000;  // performance ticks per millisecond

// The threshold of 5 ms is 50,000 ticks, so 49,999 give no line. It applies to the whole span: 3
// ms waiting and 3 ms holding make a line, as do 4 ms holding and 2 ms releasing, though no single
// part reaches 5 ms.
TEST(NamedLockGuardTest, LineTextAndThreshold) {
  const struct {
    const char* name;
    uint64_t wait, hold, release;
    const wchar_t* expected;
  } cases[] = {
      {"held 4 ms", 0, 4 * kMs, 0, L""},
      {"just under", 0, 5 * kMs - 1, 0, L""},
      {"waited 3 held 3", 3 * kMs + 5, 3 * kMs + 5, 0,
       L"LOCK: Mx site: Total=6 Waiting=3 Owning=3 Release=0"},
      {"release counted", 0, 4 * kMs, 2 * kMs, L"LOCK: Mx site: Total=6 Waiting=0 Owning=4 Release=2"},
  };
  for (const auto& c : cases) {
    // A start other than 0 shows that only the differences between the readings matter.
    const uint64_t t0 = 1'000'000;
    EXPECT_EQ(NamedLockGuard::BuildLogLine(L"Mx", L"site", nullptr, nullptr, 0, std::chrono::milliseconds(5), t0, t0 + c.wait,
                                           t0 + c.wait + c.hold, t0 + c.wait + c.hold + c.release),
              c.expected)
        << c.name;
  }
  // A null label leaves its place empty, hence the blank before the colon.
  EXPECT_EQ(NamedLockGuard::BuildLogLine(L"Mx", nullptr, "A::B", "x.cpp", 12, std::chrono::milliseconds(5), 0, 0, 6 * kMs, 6 * kMs),
            L"LOCK: Mx : Total=6 Waiting=0 Owning=6 Release=0 Method=A::B File=x.cpp Line=12");
  // The location needs a line above 0.
  EXPECT_EQ(NamedLockGuard::BuildLogLine(L"Mx", L"s", "A::B", "x.cpp", 0, std::chrono::milliseconds(5), 0, 0, 6 * kMs, 6 * kMs),
            L"LOCK: Mx s: Total=6 Waiting=0 Owning=6 Release=0");
}

TEST(NamedLockGuardTest, WritesThroughProcessLogOnlyPastThreshold) {
  testing_support::ScopedFakeLog fake;
  NamedMutex m(L"JsonTcpConnect::RequestsMutex");
  { NamedLockGuard g(m, L"fast", "A::B", "x.cpp", 3, std::chrono::minutes(1)); }
  EXPECT_EQ(fake.log->Count(), 0u);
  {
    NAMED_LOCK_GUARD_HERE(g, m, L"slow", "A::B");
    // Sleeps at least 6 ms, enough to pass the threshold the macro uses.
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
  }
  ASSERT_EQ(fake.log->Count(), 1u);
  const auto line = fake.log->Entries()[0];
  EXPECT_EQ(line.level, -1);
  // rfind from position 0 matches only at the start of the text; the times after it vary from run
  // to run.
  EXPECT_EQ(line.text.rfind(L"LOCK: JsonTcpConnect::RequestsMutex slow: Total=", 0), 0u);
  EXPECT_NE(line.text.find(L" Method=A::B File="), std::wstring::npos);
  EXPECT_TRUE(cmn::IsLockLoggingEnabled());
}

// Slow holds that recur at one site (a busy machine preempting the holder each time) write the
// site's first line; the others are counted, not written. Each site has its first line.
TEST(NamedLockGuardTest, RecurringSlowHoldsAtASiteWriteItsFirstLineOnly) {
  testing_support::ScopedFakeLog fake;
  // The limiter lives as long as the process and remembers sites across tests, so this test needs
  // a mutex name of its own to get a first line.
  NamedMutex m(L"NamedLockGuardTest::RecurringMutex");
  for (const wchar_t* site : {L"again", L"again", L"again", L"elsewhere", L"again"}) {
    // A threshold of 0 makes each of the five holds slow without sleeping.
    NamedLockGuard g(m, site, nullptr, nullptr, 0, std::chrono::milliseconds(0));
  }
  EXPECT_EQ(fake.log->Count(L"LOCK: NamedLockGuardTest::RecurringMutex again: "), 1);
  EXPECT_EQ(fake.log->Count(L"LOCK: NamedLockGuardTest::RecurringMutex elsewhere: "), 1);
}

TEST(NamedLockGuardTest, SilentWithoutLog) {
  cmn::SetProcessLog(nullptr);
  NamedMutex m(L"M");
  // The check is that the destructor gets through with no log set; it returns before it builds a
  // line.
  NamedLockGuard g(m, L"x", nullptr, nullptr, 0, std::chrono::milliseconds(0));
}

// Takes the mutex once more (in a function of its own: the analysis knows no recursive mutex).
bool RelockTry(NamedMutex& m) {
  NamedLockGuard again(m);
  return m.IsRecursive();
}

TEST(NamedMutexTest, RecursiveAllowsRelockPlainExcludes) {
  NamedMutex rec(L"NetManager::ServicedSocketsMutex", true);
  {
    NamedLockGuard a(rec);
    EXPECT_TRUE(RelockTry(rec));  // same thread again
  }
  NamedMutex plain(L"SyncManager::InMutex");
  std::lock_guard<NamedMutex> hold(plain);
  // Starts as true, so that false can only come from try_lock.
  bool got = true;
  // Tries from a second thread, since a thread must not try a plain mutex it already holds. The
  // join comes before got is read, so the two threads do not race on it.
  std::thread([&] { got = plain.try_lock(); }).join();
  EXPECT_FALSE(got);
  EXPECT_EQ(plain.GetName(), L"SyncManager::InMutex");
}

}  // namespace
