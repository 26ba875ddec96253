#include "base_log/usage_counters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/wait_until.h"

namespace {

// Keeps every line; the stream switches are set by hand.
std::shared_ptr<testing_support::FakeProcessLog> MakeLog() {
  return std::make_shared<testing_support::FakeProcessLog>(testing_support::FakeProcessLog::kAllLevels,
                                                           L"\r\n");
}

// Lines that are exactly the text.
size_t CountExact(const testing_support::FakeProcessLog& log, const std::wstring& text) {
  const std::vector<std::wstring> lines = log.Lines();
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

// A class's counter: its count, its index.
struct Slot {
  std::atomic<int32_t> count{0};
  size_t index = 0;
};

struct UsageCounterTest : ::testing::Test {
  std::shared_ptr<testing_support::FakeProcessLog> log = MakeLog();
  // A fake clock the test moves by hand (at the start of a minute); counts the statistics
  // queue's reads of the UTC time (two per look: the next look's delay, then the minute), and
  // those made anywhere but on a minute boundary.
  struct CountingClock final : cmn::Clock {
    testing_support::FakeClock fake{UtcTime(std::chrono::seconds(int64_t{1'700'000'000} / 60 * 60))};
    mutable std::atomic<int> reads{0};
    mutable std::atomic<int> offMinuteReads{0};
    SteadyTime SteadyNow() const override { return fake.SteadyNow(); }
    UtcTime UtcNow() const override {
      ++reads;
      const UtcTime now = fake.UtcNow();
      if (now.time_since_epoch() % std::chrono::minutes(1) != UtcTime::duration::zero()) ++offMinuteReads;
      return now;
    }
    bool IsRealTime() const override { return false; }
    void AddListener(Listener* l) override { fake.AddListener(l); }
    void RemoveListener(Listener* l) override { fake.RemoveListener(l); }
  } clock;
  std::atomic<int>& clockReads = clock.reads;

  std::unique_ptr<cmn::UsageCounterManager> Make() {
    cmn::UsageCounterManagerOptions o;
    o.log = log;
    o.clock = &clock;
    return std::make_unique<cmn::UsageCounterManager>(o);
  }

  void Register(cmn::UsageCounterManager& m, const char* name, Slot& s) {
    m.RegisterCounter(name, &s.count, &s.index);
  }

  // Moves to the next minute and waits until the statistics queue has read it (its next look is
  // queued by then; the lines of this one may still be on their way).
  void NextMinuteSeen() {
    const int reads = clockReads.load();
    clock.fake.Advance(std::chrono::seconds(60));
    ASSERT_TRUE(testing_support::WaitUntil([&] { return clockReads.load() >= reads + 2; }));
  }
};

TEST_F(UsageCounterTest, DuplicateNameSharesTheFirstCount) {
  auto m = Make();
  Slot first, second;
  first.count = 7;
  Register(*m, "AudioBuffer", first);
  EXPECT_EQ(first.index, 1u);
  EXPECT_EQ(first.count.load(), 0);  // a new counter starts at 0
  m->IncrementCounter(first.index);
  Register(*m, "AudioBuffer", second);
  EXPECT_EQ(second.index, 1u);
  m->IncrementCounter(second.index);
  m->IncrementCounter(second.index);
  m->DecrementCounter(first.index);
  EXPECT_EQ(first.count.load(), 2);
  EXPECT_EQ(second.count.load(), 0);
  EXPECT_EQ(log->Lines(), (std::vector<std::wstring>{
                              L"<> RegisterCounter: Create usage counter \"AudioBuffer\" [1] = 0",
                              L"<> RegisterCounter: Duplicate usage counter \"AudioBuffer\" [1] = 1"}));
}

TEST_F(UsageCounterTest, StreamSwitchesRefuseRegistration) {
  struct Case {
    const wchar_t* stream;
    size_t audioIndex;
    size_t sockIndex;
  };
  const Case cases[] = {
      {L"UsageCounters-Stat", cmn::kUsageCounterRefused, cmn::kUsageCounterRefused},
      {L"counter.BaseSock", 1, cmn::kUsageCounterRefused},
      {L"counter.Other", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.stream)));
    log = MakeLog();
    log->SetStreamState(c.stream, 1);
    auto m = Make();
    Slot audio, sock;
    Register(*m, "AudioBuffer", audio);
    Register(*m, "BaseSock", sock);
    EXPECT_EQ(audio.index, c.audioIndex);
    EXPECT_EQ(sock.index, c.sockIndex);
    m->IncrementCounter(sock.index);
    EXPECT_EQ(sock.count.load(), c.sockIndex == cmn::kUsageCounterRefused ? 0 : 1);
  }
  // Switched on counts as not switched off.
  log = MakeLog();
  log->SetStreamState(L"UsageCounters-Stat", 2);
  auto m = Make();
  Slot audio;
  Register(*m, "AudioBuffer", audio);
  EXPECT_EQ(audio.index, 1u);
}

TEST_F(UsageCounterTest, BadIndexesAreReportedAndIgnored) {
  auto m = Make();
  Slot a;
  Register(*m, "A", a);
  m->IncrementCounter(5);
  m->DecrementCounter(2);
  m->IncrementCounter(0);
  m->IncrementCounter(cmn::kUsageCounterRefused);
  EXPECT_EQ(a.count.load(), 0);

  Register(*m, "A", a);  // its index is set already
  Slot wrong;
  wrong.index = 9;
  Register(*m, "B", wrong);
  EXPECT_EQ(wrong.index, 2u);
  EXPECT_EQ(log->Lines(),
            (std::vector<std::wstring>{
                L"<> RegisterCounter: Create usage counter \"A\" [1] = 0",
                L"<> IncrementCounter: Invalid usage counter index [4]; increment ignored",
                L"<> DecrementCounter: Invalid usage counter index [1]; decrement ignored",
                L"<> RegisterCounter: Usage counter exists \"A\" [1] = 0",
                L"<> RegisterCounter: Invalid usage counter index or name mismatch \"B\" [9]; reassign",
                L"<> RegisterCounter: Create usage counter \"B\" [2] = 0"}));
}

TEST_F(UsageCounterTest, MinuteReportListsNonZeroCountersAndSkipsAllZeroMinutes) {
  auto m = Make();
  Slot a, b, c;
  Register(*m, "A", a);
  Register(*m, "B", b);
  Register(*m, "C", c);
  m->IncrementCounter(a.index);
  m->IncrementCounter(a.index);
  m->IncrementCounter(c.index);
  size_t before = log->Lines().size();

  NextMinuteSeen();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return log->Lines().size() >= before + 3; }));
  std::vector<std::wstring> lines = log->Lines();
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(before));
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"<> Usage counter statistics <> ",
                                              L"STATISTICS: <> -- counter \"A\" = 2",
                                              L"STATISTICS: <> -- counter \"C\" = 1"}));

  NextMinuteSeen();  // the same counts again next minute
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] { return CountExact(*log, L"<> Usage counter statistics <> ") == 2u; }));

  m->DecrementCounter(a.index);
  m->DecrementCounter(a.index);
  m->DecrementCounter(c.index);
  NextMinuteSeen();
  m.reset();  // the look at the all-zero minute has ended
  EXPECT_EQ(CountExact(*log, L"<> Usage counter statistics <> "), 2u);
}

// The queue sleeps from one minute boundary to the next: moving the clock in 10 s steps over three
// minutes gives one look per minute, each exactly at its boundary.
TEST_F(UsageCounterTest, LooksOnlyAtMinuteBoundaries) {
  auto m = Make();
  Slot a;
  Register(*m, "A", a);
  m->IncrementCounter(a.index);
  const int reads = clockReads.load();
  for (size_t minute = 1; minute <= 3; ++minute) {
    for (int step = 0; step < 6; ++step) clock.fake.Advance(std::chrono::seconds(10));
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return CountExact(*log, L"<> Usage counter statistics <> ") == minute; }));
  }
  m.reset();
  EXPECT_EQ(clockReads.load() - reads, 2 * 3);
  EXPECT_EQ(clock.offMinuteReads.load(), 0);
}

TEST_F(UsageCounterTest, ReportStreamSwitchedOffLaterEndsTheThreadWithoutWriting) {
  auto m = Make();
  Slot a;
  Register(*m, "A", a);
  m->IncrementCounter(a.index);
  log->SetStreamState(L"UsageCounters-Stat", 1);
  NextMinuteSeen();
  m->IncrementCounter(a.index);  // counting goes on
  EXPECT_EQ(a.count.load(), 2);
  m.reset();  // joins the thread, which has ended by itself or is about to
  EXPECT_EQ(CountExact(*log, L"<> Usage counter statistics <> "), 0u);
}

}  // namespace
