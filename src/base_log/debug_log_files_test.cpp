/*
 * Checks the disk side of the debug log by running real logs in a temporary folder and reading
 * back what they leave. A typical test sets parameters, creates a log, writes records and destroys
 * the log before reading: destruction drains the queue, writes the closing lines and waits for a
 * running cleanup, so the folder is then final. Results needed while the log still runs are polled
 * through the folder, an open counter or a recording sniffer, because the writer and the cleanup
 * work on other threads. Two cases drive time with a fake clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base_testing/fake_clock.h"
#include "base_testing/temp_folder.h"
#include "base_log/debug_log.h"
#include "testing/recording_sniffer.h"
#include "base_testing/wait_until.h"

namespace {

using testing_support::RecordingSniffer;
using testing_support::TempFolder;

// Text that ends in a line break gives no empty last line, while an unfinished tail still counts
// as one. For "a\r\nb" the first pass stores "a" and moves to 3, the second finds no break, stores
// "b" and moves past the end.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Line text after the time and thread prefixes.
std::string Body(const std::string& line) {
  // The last separator is taken, so one search covers lines with two prefixes, one or none. A text
  // that itself holds " @ " would be cut there too.
  size_t at = line.rfind(" @ ");
  return at == std::string::npos ? line : line.substr(at + 3);
}

// The cleanup runs on the work-item queue: its results are polled.
using testing_support::WaitUntil;

class LogFilesTest : public ::testing::Test {
 protected:
  // The log does not create its folder: IsUsableLogFolder refuses a path that does not exist, so
  // the folder must be there before CreateDebugLog.
  void SetUp() override { std::filesystem::create_directory(logs_); }

  DebugLogParams Params() const {
    DebugLogParams p;
    p.logFolderPath = std::filesystem::path(logs_).wstring();
    p.debugLogName = L"prog";
    return p;
  }
  DebugLogTiming Fast() const {
    DebugLogTiming t;
    // Only the age pass pauses between deletions; zero lets it finish well within the polling
    // time.
    t.cleanupPause = std::chrono::milliseconds(0);
    return t;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(logs_)) names.push_back(e.path().filename().string());
    // The directory iterator gives no fixed order. Sorted names put the dated files of one log in
    // the order of their time stamps, which the tests rely on when they index the result.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Read(const std::string& name) const { return tmp_.Read("logs/" + name); }

  TempFolder tmp_;
  // Initialised from tmp_, so it must stay declared after it.
  std::string logs_ = tmp_.File("logs");
};

TEST_F(LogFilesTest, HeaderRecordsAndFooter) {
  DebugLogParams p = Params();
  p.headerText = [] { return std::wstring(L"custom header"); };
  p.footerText = [] { return std::wstring(L"custom footer"); };
  // A plain int is enough although the callback runs on the writer thread: it is read only after
  // reset, which joins that thread.
  int opened = 0;
  p.onFileOpened = [&] { ++opened; };
  auto log = CreateDebugLog(p, tmp_.wpath().c_str());
  log->Write(L"first record", 1);
  log->WriteAlways(L"second record");
  log.reset();
  EXPECT_EQ(opened, 1);

  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(files[0], std::regex(R"(prog-\d{4}-\d{2}-\d{2} \d{2}_\d{2}_\d{2}\.\d{3}\.log)")));
  auto lines = SplitLines(Read(files[0]));
  // 14 fixed header lines, the custom header, two records, the custom footer and the end line make
  // 19.
  ASSERT_EQ(lines.size(), 19u) << Read(files[0]);
  std::vector<std::string> bodies;
  for (auto& l : lines) bodies.push_back(Body(l));
  EXPECT_EQ(bodies[0], "------------------------<<< BUILD VER >>>------------------------");
  EXPECT_TRUE(std::regex_match(
      bodies[1],
      std::regex(R"(\S+ v\d+\.\d+\.\d+\.\d+ [A-Z][a-z]{2} [ \d]\d \d{4} \d{2}:\d{2}:\d{2} linux-x86_64)")))
      << bodies[1];
  EXPECT_EQ(bodies[2], "-----------------------<<< COMMIT HASH >>>-----------------------");
  EXPECT_TRUE(std::regex_match(bodies[3], std::regex("[0-9a-f]{40}"))) << bodies[3];
  EXPECT_EQ(bodies[4], "----------------------<<< LOG PARAMETERS >>>---------------------");
  EXPECT_EQ(bodies[5], "App Folder Path : " + tmp_.path());
  EXPECT_EQ(bodies[6], "Log Folder Path : " + logs_);
  EXPECT_EQ(bodies[7], "Debug Log Name  : prog");
  EXPECT_EQ(bodies[8], "Logger severity level      : 2");
  EXPECT_EQ(bodies[9], "Max days to keep files     : 30");
  EXPECT_EQ(bodies[10], "Max total bytes in files   : 31457280");
  EXPECT_EQ(bodies[11], "Max bytes per log file     : 1048576");
  EXPECT_EQ(bodies[12], "Max log records per minute : 10000");
  EXPECT_EQ(bodies[13], "------------------------<<< BEGIN LOG >>>------------------------");
  EXPECT_EQ(bodies[14], "custom header");
  EXPECT_EQ(bodies[15], "first record");
  EXPECT_EQ(bodies[16], "second record");
  EXPECT_EQ(bodies[17], "custom footer");
  EXPECT_EQ(bodies[18], "-------------------------<<< END LOG >>>-------------------------");
  // Header lines carry an upper-case thread id, record lines a lower-case one.
  EXPECT_TRUE(std::regex_match(
      lines[0],
      std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} @ [0-9A-F]{8} @ -+<<< BUILD VER >>>-+)")));
  EXPECT_TRUE(std::regex_match(
      lines[15], std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} @ [0-9a-f]{8} @ first record)")));
}

TEST_F(LogFilesTest, SegmentRotationKeepsTheCrossingLineInTheOldFile) {
  DebugLogParams p = Params();
  p.logSegmentSize = 1000;
  // Zero turns off the size pass, and zero days the age pass, so no file is deleted and the
  // records can be counted across all files.
  p.totalBytesLimit = 0;
  p.maxDaysKeepAlive = 0;
  p.timeLogging = false;
  p.threadIdLogging = false;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str());
  const std::string record(100, 'x');
  for (int i = 0; i < 30; ++i) log->Write(std::to_wstring(i) + std::wstring(100, L'x'), 0);
  log.reset();

  auto files = Files();
  // Records 0 to 9 take 103 bytes with their line end and 10 to 29 take 104, together 3110. As a
  // file is left once it passes 1000, at least three are needed even before the headers are
  // counted.
  ASSERT_GE(files.size(), 3u);
  int next = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    std::string content = Read(files[f]);
    auto lines = SplitLines(content);
    // 14 header lines and the end line. The last file may hold nothing else, when the final record
    // filled the file before it.
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ(lines[0], "------------------------<<< BUILD VER >>>------------------------");
    EXPECT_EQ(lines[13], "------------------------<<< BEGIN LOG >>>------------------------");
    EXPECT_EQ(lines.back(), "-------------------------<<< END LOG >>>-------------------------");
    // The header counts towards the segment size, and the 2 stands for the line end that
    // SplitLines removed. The end line stays out of the sum because it is written only when the
    // file is already being closed.
    size_t bytes = 0;
    for (size_t i = 0; i < 14; ++i) bytes += lines[i].size() + 2;
    for (size_t i = 14; i + 1 < lines.size(); ++i) {
      EXPECT_EQ(lines[i], std::to_string(next++) + record);  // nothing lost, in order
      bytes += lines[i].size() + 2;
      bool last = i + 2 == lines.size();
      // Only the last record line takes a file beyond the segment size.
      if (!last) { EXPECT_LE(bytes, 1000u); }
      // The last file is closed by the shutdown and not by its size, so it may end below the
      // limit.
      if (last && f + 1 < files.size()) { EXPECT_GT(bytes, 1000u); }
    }
  }
  EXPECT_EQ(next, 30);
}

TEST_F(LogFilesTest, ANewFileShowsTheStatisticsBlocksInFullAfterTheCountOfTheOldOnes) {
  testing_support::FakeClock clock{cmn::Clock::UtcTime(std::chrono::seconds(1700000000))};
  DebugLogTiming t = Fast();
  // The log gets a bare pointer, so the clock is declared before the log and outlives it.
  t.clock = &clock;
  DebugLogParams p = Params();
  p.timeLogging = false;
  p.threadIdLogging = false;
  // Atomic because the writer thread raises it while this thread polls it.
  std::atomic<int> opened{0};
  p.onFileOpened = [&] { ++opened; };
  auto log = CreateDebugLog(p, tmp_.wpath().c_str(), t);
  ASSERT_TRUE(WaitUntil([&] { return opened == 1; }));
  const std::wstring idle = L"STATISTICS: Net: IoStat: Sockets=0";
  // The block is written at 0, 60 and 120 seconds and the clock then stands at 180. The first is
  // shown in full and the other two are only counted, which gives the "2 more times in 180 s"
  // expected below.
  for (int minute = 0; minute < 3; ++minute) {
    log->WriteStatistics(L"net", idle);
    clock.Advance(std::chrono::minutes(1));
  }
  RecordingSniffer written;
  log->AddSniffer(&written);
  log->WriteAlways(L"in the old file");
  // The sniffer may first see the earlier block still queued: wait for this line itself.
  ASSERT_TRUE(WaitUntil([&] {
    auto texts = written.Texts();
    return std::find(texts.begin(), texts.end(), L"in the old file") != texts.end();
  }));
  log->RequestNewFile();
  // The callback runs after the header is written, so from here on the next block can only land in
  // the second file.
  ASSERT_TRUE(WaitUntil([&] { return opened == 2; }));
  log->WriteStatistics(L"net", idle);
  log.reset();

  auto files = Files();
  ASSERT_EQ(files.size(), 2u);
  auto bodies = [&](const std::string& name) {
    auto lines = SplitLines(Read(name));
    return std::vector<std::string>(lines.begin() + 14, lines.end() - 1);  // after the header, before the end
  };
  EXPECT_EQ(bodies(files[0]), (std::vector<std::string>{"STATISTICS: Net: IoStat: Sockets=0", "in the old file"}));
  EXPECT_EQ(bodies(files[1]), (std::vector<std::string>{
                                  "STATISTICS: Net: IoStat: Sockets=0 [the same 2 more times in 180 s]",
                                  "STATISTICS: Net: IoStat: Sockets=0"}));
}

TEST_F(LogFilesTest, FilesOpenedInOneMillisecondGetDistinctNames) {
  DebugLogParams p = Params();
  // The header alone is already longer than one byte, so the size check after a record finds the
  // file full each time.
  p.logSegmentSize = 1;  // every record starts a new file
  p.totalBytesLimit = 0;
  p.maxDaysKeepAlive = 0;
  p.synchronous = true;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str());
  for (int i = 0; i < 10; ++i) log->WriteAlways(L"r" + std::to_wstring(i));
  log.reset();
  auto files = Files();
  ASSERT_EQ(files.size(), 11u);  // the first file and one per record
  // The last file is left out: it was opened after r9 and holds only its header and end line.
  for (size_t i = 0; i + 1 < files.size(); ++i) {
    std::string content = Read(files[i]);
    EXPECT_NE(content.find(" @ r" + std::to_string(i) + "\r\n"), std::string::npos) << i;
  }
}

TEST_F(LogFilesTest, UnsegmentedLogAppendsToOneFile) {
  DebugLogParams p = Params();
  // Size zero gives the plain name prog.log without a time stamp, and the file is opened without
  // truncation and continued at its end.
  p.logSegmentSize = 0;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str());
  log->WriteAlways(L"one");
  RecordingSniffer s;
  log->AddSniffer(&s);
  log->WriteAlways(L"sync point");
  // The writer opens its file before it takes records from the queue, so a record seen here means
  // that the current path is set for the check below.
  ASSERT_TRUE(s.WaitFor(1));
  std::wstring before = log->RequestNewFile();
  EXPECT_EQ(before, std::filesystem::path(logs_ + "/prog.log").wstring());
  log->WriteAlways(L"two");
  ASSERT_TRUE(s.WaitFor(2));
  log->RemoveSniffer(0);
  log.reset();
  log = CreateDebugLog(p, tmp_.wpath().c_str());  // appends again
  log.reset();
  EXPECT_EQ(Files(), std::vector<std::string>{"prog.log"});
  std::string content = Read("prog.log");
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = content.find(what); at != std::string::npos; at = content.find(what, at + 1)) ++n;
    return n;
  };
  // One for the first opening, one for the reopening after RequestNewFile and one for the second
  // log. A request still pending at shutdown is carried out before the writer stops.
  EXPECT_EQ(count("<<< BEGIN LOG >>>"), 3u);
  EXPECT_EQ(count("<<< END LOG >>>"), 3u);
  EXPECT_LT(content.find("@ one"), content.find("@ two"));
}

TEST_F(LogFilesTest, CleanupBySizeTouchesOnlyThisLogsFiles) {
  for (int i = 1; i <= 5; ++i)
    tmp_.Write("logs/prog-2000-01-0" + std::to_string(i) + " 10_00_00.000.log", std::string(4000, 'a'));
  tmp_.Write("logs/prog.log", std::string(50000, 'u'));
  tmp_.Write("logs/other-1999-01-01 10_00_00.000.log", std::string(50000, 'o'));
  DebugLogParams p = Params();
  // The five old files hold 20000 bytes, plus the new one. Removing 01, 02 and 03 leaves 8000 plus
  // the new file, which is within 10000, so 04 and 05 stay. The undated prog.log and the other log
  // do not match the name pattern and are not counted either.
  p.totalBytesLimit = 10000;
  p.maxDaysKeepAlive = 0;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str(), Fast());
  EXPECT_TRUE(WaitUntil([&] { return Files().size() == 5 && Files()[1].find("-04 ") != std::string::npos; }));
  log.reset();
  auto files = Files();
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0], "other-1999-01-01 10_00_00.000.log");
  EXPECT_EQ(files[1], "prog-2000-01-04 10_00_00.000.log");
  EXPECT_EQ(files[2], "prog-2000-01-05 10_00_00.000.log");
  EXPECT_EQ(files[4], "prog.log");
}

TEST_F(LogFilesTest, CleanupWithoutFilterMayRemoveAnyFile) {
  // Files are removed in name order, and this name sorts before "prog-". After it only the log's
  // own file is listed, and the last one listed is kept.
  tmp_.Write("logs/a-foreign.txt", std::string(50000, 'f'));
  DebugLogParams p = Params();
  p.totalBytesLimit = 10000;
  p.maxDaysKeepAlive = 0;
  p.useFilesFilter = false;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str(), Fast());
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(logs_ + "/a-foreign.txt"); }));
  log.reset();
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("prog-", 0), 0u);
}

TEST_F(LogFilesTest, CleanupByAgeKeepsTheLastDays) {
  auto dated = [](int daysAgo) {
    time_t t = time(nullptr) - static_cast<time_t>(daysAgo) * 86400;
    struct tm tm;
    localtime_r(&t, &tm);
    char buf[64];
    // The cleanup reads the date from the last 27 characters of the name, so the stamp must have
    // exactly this shape.
    strftime(buf, sizeof buf, "prog-%Y-%m-%d 12_00_00.000.log", &tm);
    return std::string(buf);
  };
  // Noon stamps keep the day count away from daylight-saving edges.
  tmp_.Write("logs/" + dated(40), "x");
  tmp_.Write("logs/" + dated(31), "x");
  tmp_.Write("logs/" + dated(30), "x");
  DebugLogParams p = Params();
  p.totalBytesLimit = 0;
  // A file goes when its day is less than today minus 30. The ones from 40 and 31 days ago
  // qualify; the one from exactly 30 days ago does not and ends the pass.
  p.maxDaysKeepAlive = 30;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str(), Fast());
  EXPECT_TRUE(WaitUntil([&] { return Files().size() == 2 && Files()[0] == dated(30); }));
  log.reset();
  auto files = Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], dated(30));
}

TEST_F(LogFilesTest, LogNameWithPatternCharacters) {
  tmp_.Write("logs/a(b-2000-01-01 10_00_00.000.log", std::string(50000, 'x'));
  DebugLogParams p = Params();
  p.debugLogName = L"a(b";  // no valid pattern: the cleanup leaves everything alone
  p.totalBytesLimit = 1000;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str(), Fast());
  log.reset();
  // No polling is needed to show that nothing happened: reset has waited for the cleanup to end.
  // Both the old file and the new one remain, although together they exceed the limit.
  EXPECT_EQ(Files().size(), 2u);

  tmp_.Write("logs/p-og-2000-01-01 10_00_00.000.log", std::string(50000, 'x'));
  p.debugLogName = L"p.og";  // '.' matches any character
  log = CreateDebugLog(p, tmp_.wpath().c_str(), Fast());
  EXPECT_TRUE(
      WaitUntil([&] { return !std::filesystem::exists(logs_ + "/p-og-2000-01-01 10_00_00.000.log"); }));
  log.reset();
  auto files = Files();
  EXPECT_EQ(
      std::count_if(files.begin(), files.end(), [](const std::string& n) { return n.rfind("p-og", 0) == 0; }),
      0);
}

TEST_F(LogFilesTest, NoDiskWritesStillFeedTheSinks) {
  DebugLogParams p = Params();
  p.writeToDisk = false;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str());
  RecordingSniffer s;
  log->AddSniffer(&s);
  for (int i = 0; i < 100; ++i) log->WriteAlways(L"line");
  log->WriteRaw("raw");
  EXPECT_EQ(log->GetCurrentFilePath(), L"");
  // The sniffer is declared after the log and would be destroyed first, so the log is ended here
  // while the sniffer still exists. This also delivers what is still queued.
  log.reset();
  // The raw line is not among them: WriteRaw goes to the file alone and returns at once when none
  // is open.
  EXPECT_EQ(s.Items().size(), 100u);
  EXPECT_TRUE(Files().empty());
}

TEST_F(LogFilesTest, UnusableFoldersWriteNothingAndNeverCrash) {
  std::vector<std::wstring> folders = {
      tmp_.WFile("no/such/parent"),
      tmp_.WFile("link"),
  };
  std::filesystem::create_symlink(logs_, tmp_.File("link"));
  // Only root can give a folder to another user, so the case of a foreign owner is left out
  // otherwise.
  if (::geteuid() == 0) {
    std::filesystem::create_directory(tmp_.File("foreign"));
    ASSERT_EQ(::chown(tmp_.File("foreign").c_str(), 65534, 65534), 0);
    folders.push_back(tmp_.WFile("foreign"));
  }
  for (const auto& folder : folders) {
    DebugLogParams p = Params();
    p.logFolderPath = folder;
    auto log = CreateDebugLog(p, tmp_.wpath().c_str());
    RecordingSniffer s;
    log->AddSniffer(&s);
    log->WriteAlways(L"still reaches the sinks");
    log->WriteRaw("raw");
    log->RequestNewFile();
    log.reset();
    EXPECT_EQ(s.Items().size(), 1u);
  }
  // The link points to this folder, which would be usable by its own name. It stays empty because
  // the check looks at the link itself and does not follow it.
  EXPECT_TRUE(Files().empty());
  if (::geteuid() == 0) { EXPECT_TRUE(std::filesystem::is_empty(tmp_.File("foreign"))); }
}

TEST_F(LogFilesTest, RawLinesGoStraightIntoTheFile) {
  DebugLogParams p = Params();
  // Without a writer thread the file is open once the log is created. WriteRaw drops its text when
  // no file is open, so this order matters here.
  p.synchronous = true;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str());
  std::wstring path = log->GetCurrentFilePath();
  // Only the first 9 characters, "raw crash", are to be written; the overload below measures the
  // text itself.
  log->WriteRaw("raw crash line", 9);
  log->WriteRaw("whole text");
  log.reset();
  std::string content = tmp_.Read("logs/" + std::filesystem::path(path).filename().string());
  EXPECT_TRUE(std::regex_search(content, std::regex(R"(@ [0-9A-F]{8} @ raw crash\r\n)")));
  EXPECT_NE(content.find(" @ whole text\r\n"), std::string::npos);
}

// The folder may change while it is being read, so a sum taken during writing is not the exact
// size at one moment.
uint64_t FolderBytes(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) total += e.file_size(ec);
  return total;
}

// A file that cannot be made (here: the folder is not usable yet) is tried again on a later
// write once a second has passed, and the log then goes on in it.
TEST_F(LogFilesTest, FailedOpenIsRetriedOnLaterWritesOncePerSecond) {
  std::filesystem::remove(logs_);
  std::filesystem::create_directory(tmp_.File("elsewhere"));
  // A link in place of the folder makes the first opening fail, while its target would accept
  // files if the link were followed.
  std::filesystem::create_directory_symlink(tmp_.File("elsewhere"), logs_);
  auto clock =
      std::make_shared<testing_support::FakeClock>(cmn::Clock::UtcTime(std::chrono::seconds(1767225600)));
  DebugLogTiming timing = Fast();
  timing.clock = clock.get();
  DebugLogParams p = Params();
  p.timeLogging = false;
  p.threadIdLogging = false;
  auto log = CreateDebugLog(p, tmp_.wpath().c_str(), timing);
  RecordingSniffer s;
  log->AddSniffer(&s);
  size_t written = 0;
  auto write = [&](const std::wstring& text) {
    log->WriteAlways(text);
    ++written;
    // Waiting for the sinks keeps records and clock steps in order. A failed assertion leaves only
    // this lambda, not the test.
    ASSERT_TRUE(WaitUntil([&] { return s.Items().size() == written; }));
  };
  // The writer tries to open the file before it handles this record, so the retry time is set to
  // the start plus one second before the clock moves.
  write(L"lost 1");
  std::filesystem::remove(logs_);
  std::filesystem::create_directory(logs_);
  clock->Advance(std::chrono::milliseconds(999));  // not yet
  write(L"lost 2");
  EXPECT_TRUE(Files().empty());
  clock->Advance(std::chrono::milliseconds(1));
  // The clock has now moved exactly one second, and the retry is due from that moment on. Whether
  // this record itself reaches the file is not checked; the next one must.
  write(L"opens the file");
  write(L"kept");
  log.reset();
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string content = Read(files[0]);
  EXPECT_EQ(content.find("lost"), std::string::npos);
  EXPECT_NE(content.find("\r\nkept\r\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.File("elsewhere")));
}

// The writer makes new files faster than the cleanup pauses between age deletions: the size
// bound still holds, at the real pause.
TEST_F(LogFilesTest, FolderStaysWithinItsSizeLimitUnderAFlood) {
  DebugLogParams p = Params();
  p.logSegmentSize = 2000;
  p.totalBytesLimit = 20000;
  p.maxDaysKeepAlive = 0;
  p.entriesPerMinute = 0;
  // No Fast() here, so the default cleanup pause applies.
  auto log = CreateDebugLog(p, tmp_.wpath().c_str());
  const std::wstring record(100, L'x');
  uint64_t most = 0;
  // With its prefixes and line end a record takes 139 bytes, so 4000 of them write 556000, almost
  // 28 times the limit, even without the headers.
  for (int i = 0; i < 4000; ++i) {
    log->WriteAlways(record);
    if (i % 100 == 99) most = std::max(most, FolderBytes(logs_));
  }
  log.reset();
  // The cleanup trails the writer by the files of one pass; once the writer stops it catches up.
  EXPECT_LE(most, 4 * p.totalBytesLimit);
  // The last cleanup pass may have measured the newest file when it held little more than its
  // header. That file can still grow to the segment size, plus the closing lines.
  EXPECT_LE(FolderBytes(logs_), p.totalBytesLimit + p.logSegmentSize + 200);
}

}  // namespace
