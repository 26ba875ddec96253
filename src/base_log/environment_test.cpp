/*
 * Tests the process environment in two ways. The first test calls EnvironmentRef inside the test
 * process, where the environment can be made only once. The others copy a small probe program into
 * a temporary folder, run it as a process of its own and inspect the settings and log files it
 * leaves, which gives each of them a fresh first start.
 */
#include "base_log/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "base_testing/temp_folder.h"

namespace {

using testing_support::TempFolder;

// Points TMPDIR elsewhere for one test; later tests of the same process see the old value again.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& dir) {
    // Copied into a string at once, because the following setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = ::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  // Empty when the variable was not set at all, which differs from being set to an empty text: the
  // destructor then removes it.
  std::optional<std::string> old_;
};

TEST(Environment, MadeOnceWhenTwoThreadsAskAtOnce) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp.File("t"));
  ScopedTmpDir tmpDir(tmp.File("t"));
  // Has to come before any Get in this process, since the folder is read only when the environment
  // is created.
  EnvironmentRef::SetAppFolder(tmp.wpath());

  IEnvironment* seen[2] = {};
  // Each thread writes its own array element, and the elements are read only after both joins, so
  // no lock is needed.
  std::thread a([&] { seen[0] = EnvironmentRef().Get(); });
  std::thread b([&] { seen[1] = EnvironmentRef().Get(); });
  a.join();
  b.join();
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EnvironmentRef ref;
  IEnvironment* env = ref.Get();
  ref.Release();
  EXPECT_EQ(EnvironmentRef().Get(), env);  // releasing references never destroys it
  EXPECT_EQ(env->GetAppFolderPath(), tmp.wpath());
  ASSERT_NE(env->GetDebugLog(), nullptr);
  EXPECT_EQ(cmn::GetProcessLog(), env->GetDebugLog());
  EXPECT_NE(env->GetUsageCounterManager(), nullptr);
  EXPECT_NE(env->GetStackTraceLogger(), nullptr);
  // The file names start with the program's name, so this test depends on the test program being
  // called base_log_tests.
  EXPECT_TRUE(std::filesystem::exists(tmp.File("base_log_tests.log_settings.json")));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.File("t/base_log_tests.logs")));
}

// The JSON writer escapes '/'.
std::string Escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(tmp_.File("bin"));
    std::filesystem::create_directory(tmp_.File("t"));
    // The settings file is looked for beside the program, so a private copy keeps the tests from
    // seeing each other's settings and logs.
    std::filesystem::copy_file(BASE_LOG_PROBE, tmp_.File("bin/" + name_));
    std::filesystem::permissions(tmp_.File("bin/" + name_), std::filesystem::perms::owner_all);
  }
  // Sets TMPDIR for the child only and returns the status from std::system, 0 when the probe exits
  // with 0. The paths are quoted for the shell; args is not, so it may hold several arguments.
  int Run(const std::string& args = "") {
    std::string cmd = "TMPDIR='" + tmp_.File("t") + "' '" + tmp_.File("bin/" + name_) + "' " + args;
    return std::system(cmd.c_str());
  }
  // Throws when the log folder does not exist, so an empty result also proves that the folder was
  // made.
  std::vector<std::string> LogFiles() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(tmp_.File("t/" + name_ + ".logs")))
      out.push_back(e.path().filename().string());
    return out;
  }

  TempFolder tmp_;
  std::string name_ = BASE_LOG_PROBE_NAME;
};

TEST_F(ProbeTest, FirstStartWritesSettingsFolderAndALogWithHeaderAndFooter) {
  ASSERT_EQ(Run(), 0);
  // Compared as exact text, so key order matters: it follows character codes, which puts
  // "LogStates" before "LoggingLevel". The numbers are the defaults of DebugLogOptions, and the
  // folder is the TMPDIR given to the probe.
  std::string expected =
      "{\"EntriesPerMinute\":10000,\"LogFolderPath\":\"" + Escaped(tmp_.File("t") + "/") +
      "\",\"LogSegmentSize\":1048576,\"LogStates\":[{\"TestLogStreamId\":false}],"
      "\"LoggingLevel\":2,\"MaxDaysKeepAlive\":30,\"ThreadIdLogging\":true,\"TimeLogging\":true,"
      "\"TotalBytesLimit\":31457280,\"UseFilesFilter\":true,\"WriteToDisk\":true}";
  EXPECT_EQ(tmp_.Read("bin/" + name_ + ".log_settings.json"), expected);

  struct stat st;
  // lstat examines the entry itself, so a symbolic link in place of the folder would not pass with
  // its target's mode.
  ASSERT_EQ(::lstat(tmp_.File("t/" + name_ + ".logs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto files = LogFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(files[0], std::regex(name_ + R"(-\d{4}-\d{2}-\d{2} \d{2}_\d{2}_\d{2}\.\d{3}\.log)")))
      << files[0];
  std::string content = tmp_.Read("t/" + name_ + ".logs/" + files[0]);
  EXPECT_NE(content.find("<<< BUILD VER >>>"), std::string::npos);
  EXPECT_TRUE(std::regex_search(content, std::regex(R"(COMMIT HASH >>>-+\r\n[^\r]* @ [0-9a-f]{40}\r\n)")));
  EXPECT_NE(content.find("App Folder Path : " + tmp_.File("bin") + "\r\n"), std::string::npos);
  EXPECT_NE(content.find("Debug Log Name  : " + name_ + "\r\n"), std::string::npos);
  EXPECT_NE(content.find("<<< BEGIN LOG >>>"), std::string::npos);
  EXPECT_TRUE(std::regex_search(
      content,
      std::regex(R"(\r\n\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3} @ [0-9a-f]{8} @ probe record\r\n)")));
  EXPECT_TRUE(content.ends_with(" @ -------------------------<<< END LOG >>>-------------------------\r\n"));
}

TEST_F(ProbeTest, SettingsFileDecidesTheNextStart) {
  // The folder "." puts the logs beside the program, and with a segment size of 0 the file name
  // carries no time stamp. The level is given as a string, and the log is expected to report the
  // default 2, not 3.
  tmp_.Write("bin/" + name_ + ".log_settings.json",
             "{\"LogFolderPath\":\".\",\"LogSegmentSize\":0,\"LoggingLevel\":\"3\","
             "\"LogStates\":[{\"ProbeStream\":true}]}");
  ASSERT_EQ(Run("--stream"), 0);
  // The second run appends to the same file, which is why two footers are counted below.
  ASSERT_EQ(Run(), 0);
  std::string content = tmp_.Read("bin/" + name_ + ".logs/" + name_ + ".log");
  EXPECT_NE(content.find("Logger severity level      : 2\r\n"), std::string::npos);
  EXPECT_NE(content.find("IsLogEnabled() check for log-id = \"ProbeStream\"; logging is ON"),
            std::string::npos);
  size_t ends = 0;
  for (size_t at = content.find("<<< END LOG >>>"); at != std::string::npos;
       at = content.find("<<< END LOG >>>", at + 1))
    ++ends;
  EXPECT_EQ(ends, 2u);
}

TEST_F(ProbeTest, WriteToDiskOffOpensNoFile) {
  // The remaining settings are left out and take their defaults, so the log folder is still the
  // one under TMPDIR.
  tmp_.Write("bin/" + name_ + ".log_settings.json", "{\"WriteToDisk\":false}");
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(LogFiles().empty());
}

}  // namespace
