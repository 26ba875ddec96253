/*
 * Tests that stack traces reach the log files, both on request and after a crash. The first test
 * logs a trace from a function with a known name and looks for its frame in the file. For the
 * crash, the test program runs itself again with a folder in the environment; a static initializer
 * in that child builds a log whose sniffer reads through a null pointer. The parent then checks
 * how the child ended and reads the files from the same folder.
 */
#include "base_log/stack_trace_logger.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base_log/debug_log.h"
#include "base/string_utils.h"
#include "base_testing/child_crash.h"
#include "base_testing/temp_folder.h"

namespace crash_log_child {

// External linkage, so that the crash stack can name them.
__attribute__((noinline)) void DerefNull() {
#if defined(__x86_64__)
  // Volatile makes the compiler load the pointer at run time instead of reasoning from a known
  // null.
  void* volatile p = nullptr;
  asm volatile("movl (%0), %%eax" : : "r"(p) : "eax", "memory");  // past the sanitizers' checks
#else
  *static_cast<volatile int*>(nullptr) = 0;
#endif
}

class CrashingSniffer : public IDebugLogCallbackSniffer {
 public:
  void OnLogItem(const IDebugLog::LogItem& item) override;
};

__attribute__((noinline)) void CrashingSniffer::OnLogItem(const IDebugLog::LogItem& item) {
  // Only this text faults, so other items can pass through the sniffer.
  if (item.text == L"crash now") DerefNull();
  asm volatile("" ::: "memory");  // no tail call: this frame stays on the stack in optimised builds
}

// Gives the trace a caller with a known name; without noinline and the empty asm after the call,
// its frame could vanish from the stack.
__attribute__((noinline)) void CallsLogStackTrace(IStackTraceLogger& logger) {
  logger.LogStackTrace();
  asm volatile("" ::: "memory");
}

// Runs before main when the test binary was started as a crash child: an asynchronous log whose
// writer thread faults inside a sink.
const bool g_ran = [] {
  const char* folder = getenv("ORV_CRASH_LOG_FOLDER");
  // Without the variable this is an ordinary test run, and main goes on as usual.
  if (folder == nullptr) return false;
  DebugLogParams p;
  p.logFolderPath = cmn::Utf8ToWide(folder);
  p.debugLogName = L"crashing";
  std::shared_ptr<IDebugLog> log = CreateDebugLog(p, cmn::Utf8ToWide(folder).c_str());
  static CrashingSniffer sniffer;
  log->AddSniffer(&sniffer);
  std::shared_ptr<IStackTraceLogger> logger = MakeStackTraceLogger(log);
  // The handler has to be in place before the line that faults is written.
  logger->InstallExceptionFilter();
  log->WriteAlways(L"crash now");
  // The fault comes on another thread, so this one must stay alive meanwhile; 60 s is only the
  // upper limit.
  std::this_thread::sleep_for(std::chrono::seconds(60));
  _exit(0);  // the writer thread did not crash
}();

}  // namespace crash_log_child

namespace {

// Joins the .log files of the folder and its subfolders; binary mode keeps "\r\n" as it stands in
// the file.
std::string ReadLogFiles(const std::filesystem::path& folder) {
  std::string all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".log") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    all += ss.str();
  }
  return all;
}

class StackTraceLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }
  testing_support::TempFolder folder_;
  // Declared after folder_, because members are initialised in that order and this one reads its
  // path.
  const std::filesystem::path dir_{folder_.path()};
};

TEST_F(StackTraceLoggerTest, LogStackTraceWritesTheCallersFramesAsOneRawLine) {
  DebugLogParams p;
  p.logFolderPath = dir_.wstring();
  p.debugLogName = L"trace";
  p.synchronous = true;
  std::shared_ptr<IDebugLog> log = CreateDebugLog(p, dir_.wstring().c_str());
  StackTraceLogger logger(log);
  crash_log_child::CallsLogStackTrace(logger);
  // Drops only the test's own reference: logger still shares the log, so it stays open during the
  // reading.
  log.reset();

  std::string text = ReadLogFiles(dir_);
  const std::string first = " @ \t";
  size_t at = text.find(first);
  ASSERT_NE(at, std::string::npos) << text;
  size_t end = text.find("\r\n", at);
  ASSERT_NE(end, std::string::npos);
  // Skipping the three characters " @ " makes raw begin with the tab of its first frame.
  std::string raw = text.substr(at + 3, end - at - 3);  // the frames, joined by '\n'
  std::string head = raw.substr(0, raw.find('\n'));
  // The top frame has to be the caller; the logger's own frames are left out.
  EXPECT_NE(head.find(" crash_log_child::CallsLogStackTrace(IStackTraceLogger&)"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("StackTraceLogger::LogStackTrace"), std::string::npos) << raw;
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(raw.back(), '\n');
  EXPECT_NE(raw.find("\t00 0x"), std::string::npos) << raw;
}

TEST_F(StackTraceLoggerTest, CrashOnTheLogWriterThreadStillReachesTheFile) {
  const testing_support::ChildEnd end = testing_support::RunSelf(
      "-*", {testing_support::kOwnCrashHandlerAsanOptions, "ORV_CRASH_LOG_FOLDER=" + dir_.string()});
  // A child that did not crash would exit with 0 after its sleep and fail here.
  EXPECT_TRUE(end.KilledBy(SIGABRT)) << end;

  std::string text = ReadLogFiles(dir_);
  size_t at = text.find("\tEXCEPTION code: 0xC0000005 ACCESS_VIOLATION on thread ");
  ASSERT_NE(at, std::string::npos) << text;
  size_t lineEnd = text.find("\n\r\n", at);  // the line's own '\n', then the log's line end
  ASSERT_NE(lineEnd, std::string::npos) << text;
  EXPECT_NE(text.substr(at, lineEnd - at).find(" address: 0x"), std::string::npos);
  // The three characters "\n\r\n" are skipped; the frames end with '\n' alone, so the next "\r\n"
  // closes the whole stack.
  size_t stackEnd = text.find("\r\n", lineEnd + 3);
  ASSERT_NE(stackEnd, std::string::npos) << text;
  std::string stack = text.substr(lineEnd + 3, stackEnd - lineEnd - 3);
  EXPECT_NE(stack.find(" crash_log_child::DerefNull()\n"), std::string::npos) << stack;
  EXPECT_NE(stack.find(" crash_log_child::CrashingSniffer::OnLogItem(IDebugLog::LogItem const&)\n"),
            std::string::npos)
      << stack;
}

}  // namespace
