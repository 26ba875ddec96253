/*
 * Follows records from the writing calls through the log's queue to its sinks, and checks the form
 * of a finished line. The logs here write nothing to disk and name an application folder that does
 * not exist, so records are seen through sniffers and the primary sink. Unless the log is
 * synchronous, its sinks run on another thread, so a test releases the log or waits on a sniffer
 * before it looks at the results. Where minutes matter, a FakeClock is passed in through
 * DebugLogTiming and moved by hand.
 */
#include "base_log/debug_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "base_testing/fake_clock.h"
#include "base_testing/wait_until.h"
#include "testing/recording_sniffer.h"

namespace {

using testing_support::RecordingSniffer;

DebugLogParams MemoryOnly() {
  DebugLogParams p;
  p.writeToDisk = false;
  p.debugLogName = L"memlog";
  return p;
}

// A log kept in memory with a recording sniffer; destroying the log drains its queue.
struct MemoryLog {
  explicit MemoryLog(DebugLogParams p = MemoryOnly(), DebugLogTiming t = {}) {
    log = CreateDebugLog(p, L"/nonexistent-app-folder", t);
    log->AddSniffer(&sniffer);
  }
  // Ends the log for good: log is null afterwards, so a test calls this once, after its last
  // write. It relies on this being the only reference, since another holder would keep the log
  // alive and the queue undrained.
  std::vector<IDebugLog::LogItem> Drain() {
    log.reset();
    return sniffer.Items();
  }
  // Declared before log, so it is destroyed after it; the drain in the log's destructor can still
  // call the sniffer.
  RecordingSniffer sniffer;
  std::shared_ptr<IDebugLog> log;
};

// The default limit lets levels 0 to 2 pass and drops 3; the two WriteAlways records bring the
// total to five. Those carry level -1 and pass even with the limit at -5, where level 0 is
// dropped.
TEST(DebugLogRecords, LevelFilterAndUnconditionalWrites) {
  MemoryLog m;
  for (int level = 0; level <= 3; ++level) m.log->Write(L"level " + std::to_wstring(level), level);
  m.log->WriteAlways(L"always");
  m.log->SetLoggingLevel(-5);
  m.log->WriteAlways(std::string_view("always utf8 \xc3\xa9"));
  m.log->Write(L"dropped", 0);
  auto items = m.Drain();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].level, 0);
  EXPECT_EQ(items[2].text, L"level 2");
  EXPECT_EQ(items[3].level, -1);
  EXPECT_EQ(items[4].text, L"always utf8 \u00e9");
  // An item carries the id of the thread that wrote it, although the sniffer is called on another
  // one.
  EXPECT_EQ(items[0].threadId, static_cast<uint32_t>(::gettid()));
}

// Seven calls give four records: WriteRaw with null, WriteAux and WriteLog without a log leave
// nothing behind.
TEST(DebugLogRecords, OtherWriteFormsAndRawNull) {
  MemoryLog m;
  m.log->Write(std::string_view("utf8 \xe2\x82\xac"), 1);
  m.log->WriteIdMessage(L"id", L"sub", L"msg");
  m.log->WriteRaw(nullptr);
  m.log->WriteAux(L"aux goes nowhere");
  std::wstring text = L"by reference";
  m.log->Write(text, 2);
  WriteLog(m.log, 0, L"free function");
  WriteLog(nullptr, 0, L"no log");
  auto items = m.Drain();
  std::vector<std::wstring> texts;
  for (auto& i : items) texts.push_back(i.text);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"utf8 \u20ac", L"ID=id SUB_ID=sub MSG=msg", L"by reference",
                                              L"free function"}));
}

TEST(DebugLogRecords, EntriesPerMinuteDropsTheExcessOfAWallMinute) {
  // Rounded down to a full minute, 1699999980, so the first six writes share one wall minute and
  // the advance lands exactly on the next.
  testing_support::FakeClock clock{cmn::Clock::UtcTime(std::chrono::seconds(int64_t{1700000000} / 60 * 60))};
  DebugLogTiming t;
  t.clock = &clock;
  DebugLogParams p = MemoryOnly();
  p.entriesPerMinute = 3;
  MemoryLog m(p, t);
  // With a limit of 3, a0 to a2 pass and a3 to a5 are dropped.
  for (int i = 0; i < 6; ++i) m.log->Write(L"a" + std::to_wstring(i), 0);
  clock.Advance(std::chrono::minutes(1));
  m.log->Write(L"next minute", 0);
  // Without the restart, "next minute" would take one of the three places and b3 would be dropped.
  m.log->SetEntriesPerMinute(3);  // restarts the count
  m.log->Write(L"b1", 0);
  m.log->Write(L"b2", 0);
  m.log->Write(L"b3", 0);
  // Returns the limit that was in force; 0 turns the limit off.
  EXPECT_EQ(m.log->SetEntriesPerMinute(0), 3u);
  for (int i = 0; i < 20; ++i) m.log->Write(L"unlimited", 0);
  std::vector<std::wstring> texts;
  auto items = m.Drain();
  for (auto& i : items) texts.push_back(i.text);
  // The record that reaches the limit is followed by a marker record.
  ASSERT_EQ(texts.size(), 3u + 1 + 1 + 3 + 1 + 20);
  EXPECT_EQ(texts[2], L"a2");
  EXPECT_NE(texts[3].find(L"limit of 3 per minute reached"), std::wstring::npos);
  EXPECT_EQ(texts[4], L"next minute");
  EXPECT_EQ(texts[5], L"b1");
  EXPECT_EQ(texts[6], L"b2");
  EXPECT_NE(texts[8].find(L"limit"), std::wstring::npos);  // b3 reached the restarted limit
  EXPECT_EQ(texts[9], L"unlimited");
}

// The seconds in a count run from the last line written for that source. The idle block of net is
// written at minute 0, repeated at 1 and 2 and replaced at 3, which gives 2 more times in 180 s.
// Each source is counted apart, so blocks of files in between do not end a run of net.
TEST(DebugLogRecords, UnchangedStatisticsBlocksAreCountedAndTheCountWrittenOnce) {
  testing_support::FakeClock clock;
  DebugLogTiming t;
  t.clock = &clock;
  MemoryLog m(MemoryOnly(), t);
  const std::wstring sep = m.log->GetContinuationSeparator();
  const std::wstring idle = L"STATISTICS: Net: IoStat: Sockets=0";
  const std::wstring busy = L"STATISTICS: Net: IoStat: Sockets=1" + sep + L"STATISTICS: Net: Send N=4";
  const std::wstring files = L"STATISTICS: Files: No events";
  // A step: minutes pass, then the source writes its block.
  const struct {
    int minutes;
    const wchar_t* source;
    std::wstring block;
  } steps[] = {
      {0, L"net", idle},  {0, L"files", files}, {1, L"net", idle},  {0, L"files", files},
      {1, L"net", idle},  {1, L"net", busy},    {1, L"net", busy},  {1, L"net", idle},
      {0, L"files", files}, {60, L"net", idle}, {1, L"net", idle},
  };
  // The clock reaches minute 5 with the eighth step, then 65 and 66. At 65 the idle block of net
  // has stood for an hour, so its count is written and starts again. The source files last writes
  // at minute 5, so its two repeats wait for the end: 66 * 60 = 3960 s.
  for (const auto& step : steps) {
    clock.Advance(std::chrono::minutes(step.minutes));
    m.log->WriteStatistics(step.source, step.block);
  }
  m.log->WriteAlways(L"the end");
  std::vector<std::wstring> texts;
  for (auto& item : m.Drain()) {
    EXPECT_EQ(item.level, -1) << item.text;
    texts.push_back(item.text);
  }
  EXPECT_EQ(texts, (std::vector<std::wstring>{
                       idle,
                       files,
                       L"STATISTICS: Net: IoStat: Sockets=0 [the same 2 more times in 180 s]",
                       busy,
                       // a multi-line block's count names its first line
                       L"STATISTICS: Net: IoStat: Sockets=1 [the same 1 more times in 120 s]",
                       idle,
                       // once an hour while nothing changes
                       L"STATISTICS: Net: IoStat: Sockets=0 [the same 1 more times in 3600 s]",
                       L"the end",
                       // at the end, whatever is still counted
                       L"STATISTICS: Files: No events [the same 2 more times in 3960 s]",
                       L"STATISTICS: Net: IoStat: Sockets=0 [the same 1 more times in 60 s]",
                   }));
}

TEST(DebugLogSwitches, FirstQueryOfAnIdWritesOneLine) {
  MemoryLog m;
  EXPECT_FALSE(m.log->IsLogEnabled(L"Unknown"));
  EXPECT_FALSE(m.log->IsLogEnabled(L"Unknown"));
  // The states are 0 for not set, 1 for off and 2 for on. IsLogEnabled has already asked about
  // this id, so no second line is written: both calls share the memory of queried ids.
  EXPECT_EQ(m.log->GetLogStreamState(L"Unknown"), 0);
  EXPECT_EQ(m.log->GetLogStreamState(L"Other"), 0);

  // Returns whether the id was on before, hence false first and true for the repeat.
  EXPECT_FALSE(m.log->SetLogStreamState(L"On", true));
  EXPECT_TRUE(m.log->SetLogStreamState(L"On", true));
  EXPECT_FALSE(m.log->SetLogStreamState(L"Off", false));
  EXPECT_EQ(m.log->GetLogStreamState(L"On"), 2);
  EXPECT_EQ(m.log->GetLogStreamState(L"Off"), 1);
  EXPECT_TRUE(m.log->IsLogEnabled(L"On"));  // already queried: no line

  std::vector<std::wstring> ids;
  // Ids that were only asked about are listed too, so a query adds its id to the set.
  m.log->ForEachLogStreamId([&](const std::wstring& id) { ids.push_back(id); });
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"Off", L"On", L"Other", L"Unknown"}));

  auto items = m.Drain();
  std::vector<std::wstring> texts;
  for (auto& i : items) {
    EXPECT_EQ(i.level, -1);
    texts.push_back(i.text);
  }
  EXPECT_EQ(texts, (std::vector<std::wstring>{
                       L"IsLogEnabled() check for log-id = \"Unknown\"; logging is OFF",
                       L"GetLogStreamState() check for log-id = \"Other\"; not found in log_settings; "
                       L"logging is not set",
                       L"GetLogStreamState() check for log-id = \"On\"; found in log_settings; logging "
                       L"is ON",
                       L"GetLogStreamState() check for log-id = \"Off\"; found in log_settings; logging "
                       L"is OFF"}));
}

// One thread sets and the other queries the same 50 ids, so insertions and lookups meet.
TEST(DebugLogSwitches, ConcurrentSwitchingAndQuerying) {
  MemoryLog m;
  std::atomic<bool> stop{false};
  std::thread gui([&] {
    for (int i = 0; !stop; ++i) m.log->SetLogStreamState(L"S" + std::to_wstring(i % 50), i % 2);
  });
  for (int i = 0; i < 2000; ++i) m.log->GetLogStreamState(L"S" + std::to_wstring(i % 50));
  // Has to come before the join, because the other loop ends only on this flag.
  stop = true;
  gui.join();
  size_t count = 0;
  m.log->ForEachLogStreamId([&](const std::wstring&) { ++count; });
  // The 2000 queries alone touch every id 40 times, so the count is 50 however far the other
  // thread got.
  EXPECT_EQ(count, 50u);
}

TEST(DebugLogSinks, SniffersKeepOrderAndIdsAreNeverReused) {
  auto log = CreateDebugLog(MemoryOnly(), L"/nonexistent-app-folder");
  RecordingSniffer a, b, primary;
  uint64_t ia = log->AddSniffer(&a);
  uint64_t ib = log->AddSniffer(&b);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(log->GetSniffer(ib), &b);
  log->RemoveSniffer(12345);  // unknown: nothing happens
  EXPECT_EQ(log->GetSniffer(ia), &a);
  log->RemoveSniffer(ia);
  EXPECT_EQ(log->GetSniffer(ia), nullptr);
  uint64_t ic = log->AddSniffer(&a);
  // Ids keep growing, so someone still holding the old id of a cannot remove its new registration
  // by mistake.
  EXPECT_GT(ic, ib);
  log->SetPrimarySink(&primary);
  EXPECT_EQ(log->GetPrimarySink(), &primary);
  log->WriteAlways(L"to every sink");
  // The sinks run on another thread; removing a sniffer before its record has arrived would lose
  // that record.
  ASSERT_TRUE(b.WaitFor(1));
  ASSERT_TRUE(a.WaitFor(1));
  log->SetPrimarySink(nullptr);
  log->RemoveSniffer(ib);
  log->RemoveSniffer(ic);
  log.reset();
  ASSERT_EQ(primary.Lines().size(), 1u);
  // Only the end is compared, as the part before the text changes from run to run.
  EXPECT_TRUE(primary.Lines()[0].ends_with(L" @ to every sink\r\n"));
}

TEST(DebugLogSinks, SniffersRunWithoutTheSinksLockAndRemovalWaitsForACallInProgress) {
  auto log = CreateDebugLog(MemoryOnly(), L"/nonexistent-app-folder");
  // Takes itself and the sniffer after it out from inside its call (a deadlock while the sinks
  // ran under their lock); the later one is then not called any more.
  struct SelfRemover : IDebugLogCallbackSniffer {
    IDebugLog* log = nullptr;
    uint64_t own = 0, next = 0;
    std::atomic<int> calls{0};
    // Takes out next while the same record is still being handed round, which shows that the log
    // checks again before each call. Its own removal must not wait for the call in progress, since
    // that call could then never end.
    void OnLogItem(const IDebugLog::LogItem&) override {
      ++calls;
      log->RemoveSniffer(next);
      log->RemoveSniffer(own);
      EXPECT_EQ(log->GetSniffer(own), nullptr);
    }
  } remover;
  RecordingSniffer later, last;
  remover.log = log.get();
  remover.own = log->AddSniffer(&remover);
  remover.next = log->AddSniffer(&later);
  log->AddSniffer(&last);
  log->WriteAlways(L"one");
  log->WriteAlways(L"two");
  // The sniffer last comes after the other two, so once it has both records, the calls before it
  // are over and the checks below need no further waiting.
  ASSERT_TRUE(last.WaitFor(2));
  EXPECT_EQ(remover.calls.load(), 1);
  EXPECT_TRUE(later.Items().empty());

  // A sniffer blocked in its call: another thread's RemoveSniffer returns only after the call.
  struct Blocking : IDebugLogCallbackSniffer {
    // inside tells that the call has begun, release lets it end, and returned is set as its final
    // step, so the removing thread can check that the call was over.
    std::atomic<bool> inside{false}, release{false}, returned{false};
    void OnLogItem(const IDebugLog::LogItem&) override {
      inside = true;
      while (!release) std::this_thread::yield();
      returned = true;
    }
  } blocking;
  const uint64_t id = log->AddSniffer(&blocking);
  log->WriteAlways(L"three");
  // Without this wait the removal could come before the call and would have nothing to wait for.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return blocking.inside.load(); }));
  std::atomic<bool> removed{false};
  std::thread remover2([&] {
    log->RemoveSniffer(id);
    removed = true;
    EXPECT_TRUE(blocking.returned.load());
  });
  // The sinks lock is free while the call runs: the removal is seen, the remover still waits.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return log->GetSniffer(id) == nullptr; }));
  EXPECT_FALSE(removed.load());
  // Has to come before the join: the removing thread waits for the call, and the call waits for
  // this flag.
  blocking.release = true;
  remover2.join();
  EXPECT_TRUE(removed.load());
}

// An idle writer sleeps until a record comes (it once woke every second to find nothing): over
// 1.5 s without records its thread makes no voluntary context switch, and a record still comes
// through at once.
TEST(DebugLogWriter, IdleWriterSleepsUntilARecordComes) {
  // Notes which thread runs the sinks, so that its entry under /proc can be read. The id is stored
  // before the item is recorded, so it is valid as soon as WaitFor(1) returns.
  struct WriterSniffer : RecordingSniffer {
    std::atomic<pid_t> tid{0};
    void OnLogItem(const IDebugLog::LogItem& item) override {
      tid = ::gettid();
      RecordingSniffer::OnLogItem(item);
    }
  } sniffer;
  auto log = CreateDebugLog(MemoryOnly(), L"/nonexistent-app-folder");
  log->AddSniffer(&sniffer);
  log->WriteAlways(L"first");
  ASSERT_TRUE(sniffer.WaitFor(1));

  const std::string task = "/proc/self/task/" + std::to_string(sniffer.tid.load());
  // The thread's name stands in parentheses before the state and may itself hold blanks or
  // parentheses, so the state letter is taken after the last ") ". S is an interruptible sleep.
  auto sleeping = [&] {
    std::ifstream in(task + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = stat.rfind(") ");
    return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] == 'S';
  };
  // Gives -1 when the file cannot be read or lacks the line, which the check on before catches.
  auto wakeUps = [&] {
    std::ifstream in(task + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(line.find(':') + 1));
    }
    return -1L;
  };
  // Going to sleep is itself a voluntary switch, so the first count is taken only when the thread
  // already sleeps.
  ASSERT_TRUE(testing_support::WaitUntil(sleeping));
  const long before = wakeUps();
  ASSERT_GE(before, 0);
  // Longer than one second, so a writer that polled once a second would be caught at least once.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(wakeUps(), before);

  log->WriteAlways(L"second");
  ASSERT_TRUE(sniffer.WaitFor(2));
  log.reset();
}

TEST(DebugLogSinks, SynchronousLogRunsSinksOnTheWritingThread) {
  DebugLogParams p = MemoryOnly();
  p.synchronous = true;
  auto log = CreateDebugLog(p, L"/nonexistent-app-folder");
  RecordingSniffer s;
  log->AddSniffer(&s);
  std::thread::id seen;
  struct ThreadSniffer : IDebugLogCallbackSniffer {
    std::thread::id* out;
    void OnLogItem(const IDebugLog::LogItem&) override { *out = std::this_thread::get_id(); }
  } ts;
  ts.out = &seen;
  uint64_t id = log->AddSniffer(&ts);
  log->WriteAlways(L"sync");
  // A default thread id equals that of no running thread, so this also fails when the sniffer was
  // not called at all.
  EXPECT_EQ(seen, std::this_thread::get_id());
  EXPECT_EQ(s.Items().size(), 1u);  // already there: no waiting
  log->RemoveSniffer(id);
}

TEST(DebugLogFormat, RecordLineForms) {
  IDebugLog::LogItem item;
  item.text = L"hello";
  // Padded to eight lower-case hex digits, so 0xAB gives 000000ab.
  item.threadId = 0xAB;
  EXPECT_EQ(FormatLogRecord(item, false, false), L"hello\r\n");
  EXPECT_EQ(FormatLogRecord(item, false, true), L"000000ab @ hello\r\n");
  EXPECT_EQ(FormatLogRecord(item, true, false), L" @ hello\r\n");  // time below one second
  // Time counts steps of 100 ns: 1234567 of them are 0.1234567 s, cut to three digits.
  item.time = int64_t{1700000000} * 10000000 + 1234567;            // .123 s
  std::wstring line = FormatLogRecord(item, true, true);
  // The date and the hour are matched by form only, so the time zone does not matter.
  EXPECT_TRUE(std::regex_match(
      line, std::wregex(L"\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\.123 @ 000000ab @ hello\r\n")))
      << std::string(line.begin(), line.end());
}

TEST(DebugLogFormat, ConsoleLinesEndWithOnePlainNewline) {
  LogToConsoleSniffer console;
  ::testing::internal::CaptureStdout();
  // Each "\r\n" comes out as "\n", inside the text as well as at its end, and a line without an
  // ending gets one.
  console.OnLogLine(L"one\r\n");
  console.OnLogLine(L"two\r\n   more\r\n");
  console.OnLogLine(L"three");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "one\ntwo\n   more\nthree\n");
}

TEST(DebugLogFormat, ContinuationSeparatorAlignsUnderTheText) {
  auto log = CreateDebugLog(MemoryOnly(), L"/nonexistent-app-folder");
  // 37 is the width of what stands before the text: 23 for date and time with milliseconds, 3 for
  // " @ ", 8 for the thread id and 3 for the second " @ ".
  EXPECT_EQ(log->GetContinuationSeparator(), L"\r\n" + std::wstring(37, L' '));
  // The path is made from the folder and the log's name, and the folder need not exist.
  EXPECT_EQ(log->GetSettingsFilePath(), L"/nonexistent-app-folder/memlog.log_settings.json");
}

}  // namespace
