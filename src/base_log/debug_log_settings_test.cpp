/*
 * Checks how the settings text is written, read back and applied to the disk. Tests built on
 * FromText need no files: they pass JSON to DebugLogSettingsFromJson with a fixed application
 * folder, log name and temporary folder. SettingsFileTest gives each test its own application
 * folder with a tmp folder inside that plays the temporary one, and its tests run the whole load
 * there. One of them creates a real log, whose fallback lies in the system's temporary folder and
 * is removed at the end.
 */
#include "base_log/debug_log_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/string_utils.h"
#include "base/system_utils.h"
#include "base_testing/temp_folder.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace {

using testing_support::TempFolder;

// The keys stand in alphabetical order, not in the order the code sets them, and the comparison is
// exact, so a change in the JSON writer's layout fails here too.
const char* const kDefaultText =
    "{\"EntriesPerMinute\":10000,\"LogFolderPath\":\"\\/tmp\\/\",\"LogSegmentSize\":1048576,"
    "\"LogStates\":[{\"TestLogStreamId\":false}],\"LoggingLevel\":2,\"MaxDaysKeepAlive\":30,"
    "\"ThreadIdLogging\":true,\"TimeLogging\":true,\"TotalBytesLimit\":31457280,"
    "\"UseFilesFilter\":true,\"WriteToDisk\":true}";

// The JSON writer escapes '/'.
std::string Escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

// The search moves on by one character, so overlapping matches count as well: "aa" is found twice
// in "aaa".
size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Clears the value after a failed parse, as LoadDebugLogSettings does, so broken text can be
// tested without a file.
DebugLogSettings FromText(const std::wstring& text) {
  JSON::Value v;
  if (!JSON::ParseText(text, v)) v.Clear();
  return DebugLogSettingsFromJson(v, L"/app", L"prog", L"/tmp/");
}

TEST(DebugLogSettings, DefaultFileIsOneCompactLineOfTheDefaults) {
  EXPECT_EQ(DefaultDebugLogSettingsText(L"/tmp/", {}), kDefaultText);
  // Given as B, A and expected as A, B, because the map sorts by id.
  std::string withSwitches = DefaultDebugLogSettingsText(L"/tmp/", {{L"B", true}, {L"A", false}});
  EXPECT_NE(withSwitches.find("\"LogStates\":[{\"A\":false},{\"B\":true}]"), std::string::npos);
}

// Order and duplicates are kept, a two-key object turns into the test id switched off, and a
// LogStates that is not an array gives an empty list. In [{"":true},5] the empty id is dropped and
// the 5 becomes the test id, which leaves one entry.
TEST(DebugLogSettings, LogStatesVariants) {
  struct Case {
    const wchar_t* json;
    std::vector<std::pair<std::wstring, bool>> states;
  } cases[] = {
      {L"{\"LogStates\":[{\"A\":true},{\"A\":false}]}", {{L"A", true}, {L"A", false}}},
      {L"{\"LogStates\":[{\"A\":true,\"B\":true}]}", {{L"TestLogStreamId", false}}},
      {L"{\"LogStates\":[{\"A\":1}]}", {{L"A", true}}},
      {L"{\"LogStates\":[{\"A\":0},{\"B\":null}]}", {{L"A", false}, {L"B", false}}},
      {L"{\"LogStates\":[{\"A\":\"yes\"}]}", {{L"A", false}}},
      {L"{\"LogStates\":[{\"\":true},5]}", {{L"TestLogStreamId", false}}},
      {L"{\"LogStates\":{\"A\":true}}", {}},
      {L"{}", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromText(c.json).logStates, c.states) << std::wstring(c.json).size();
  }
}

// A text for LoggingLevel and -1 for an unsigned count are refused, so 2 and 10000 stay. Integers
// do pass as booleans: TimeLogging 0 is false and StackDumpInDebug 1 is true. A LogSegmentSize of
// 0 is taken as given.
TEST(DebugLogSettings, WrongTypedKeyKeepsItsOwnDefault) {
  DebugLogSettings s = FromText(
      L"{\"LoggingLevel\":\"3\",\"LogSegmentSize\":0,\"TimeLogging\":0,\"EntriesPerMinute\":-1,"
      L"\"WriteToDisk\":false,\"StackDumpInDebug\":1,\"MaxDaysKeepAlive\":7}");
  EXPECT_TRUE(s.applied);
  EXPECT_EQ(s.loggingLevel, 2);
  EXPECT_EQ(s.logSegmentSize, 0u);
  EXPECT_FALSE(s.timeLogging);
  EXPECT_EQ(s.entriesPerMinute, 10000u);
  EXPECT_FALSE(s.writeToDisk);
  EXPECT_TRUE(s.stackDumpInDebug);
  EXPECT_EQ(s.maxDaysKeepAlive, 7u);
  EXPECT_EQ(s.totalBytesLimit, 31457280u);
}

// The text breaks off after a valid key, so the 4 already read must not survive.
TEST(DebugLogSettings, BrokenJsonGivesEveryDefault) {
  DebugLogSettings s = FromText(L"{\"LoggingLevel\":4,");
  DebugLogSettings d;
  EXPECT_EQ(s.loggingLevel, d.loggingLevel);
  EXPECT_EQ(s.logSegmentSize, d.logSegmentSize);
  EXPECT_EQ(s.logFolder, L"/tmp/prog.logs");
  EXPECT_TRUE(s.logStates.empty());
}

TEST(DebugLogSettings, FolderRule) {
  EXPECT_EQ(FromText(L"{\"LogFolderPath\":\".\"}").logFolder, L"/app/prog.logs");
  EXPECT_EQ(FromText(L"{\"LogFolderPath\":\"\"}").logFolder, L"/app/prog.logs");
  EXPECT_EQ(FromText(L"{\"LogFolderPath\":\"logs\"}").logFolder, L"/app/logs/prog.logs");
  EXPECT_EQ(FromText(L"{\"LogFolderPath\":\"/var/x/\"}").logFolder, L"/var/x/prog.logs");
  // C++ and JSON each halve the backslashes, so the value is \var\y; its leading backslash counts
  // as a separator and the result has only '/'.
  EXPECT_EQ(FromText(L"{\"LogFolderPath\":\"\\\\var\\\\y\"}").logFolder, L"/var/y/prog.logs");
  EXPECT_EQ(MakeLogFolderAbsolute(L"/app", L""), L"/app");
  // Normalizing does not merge the doubled separator of an application folder that ends in one.
  EXPECT_EQ(DebugLogSettingsFilePath(L"/app/", L"prog"), L"/app//prog.log_settings.json");
}

// SetUp makes the tmp folder because the fallback in LoadDebugLogSettings makes only the one level
// below it.
class SettingsFileTest : public ::testing::Test {
 protected:
  std::wstring TempW() const { return tmp_.WFile("tmp") + L"/"; }
  void SetUp() override { std::filesystem::create_directory(tmp_.File("tmp")); }
  TempFolder tmp_;
};

TEST_F(SettingsFileTest, MissingFileIsWrittenWithDefaultsAndTheFolderMadePrivate) {
  DebugLogSettings s = LoadDebugLogSettings(tmp_.wpath(), L"prog", TempW());
  ASSERT_TRUE(s.applied);
  std::string expected = kDefaultText;
  // Swaps the 7 characters \/tmp\/ for the escaped folder of this test.
  expected.replace(expected.find("\\/tmp\\/"), 7, Escaped(tmp_.File("tmp") + "/"));
  EXPECT_EQ(tmp_.Read("prog.log_settings.json"), expected);
  EXPECT_EQ(s.logFolder, tmp_.WFile("tmp/prog.logs"));
  struct stat st;
  ASSERT_EQ(::lstat(tmp_.File("tmp/prog.logs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // This entry shows that the new file was read back: without LogStates the list would be empty.
  EXPECT_EQ(s.logStates, (std::vector<std::pair<std::wstring, bool>>{{L"TestLogStreamId", false}}));
}

// Two bytes are not an empty file, so the object counts as settings and stays as the user wrote
// it.
TEST_F(SettingsFileTest, EmptyObjectGivesDefaultsAndIsNotRewritten) {
  tmp_.Write("prog.log_settings.json", "{}");
  DebugLogSettings s = LoadDebugLogSettings(tmp_.wpath(), L"prog", TempW());
  EXPECT_TRUE(s.applied);
  EXPECT_TRUE(s.logStates.empty());
  EXPECT_EQ(s.loggingLevel, 2);
  EXPECT_EQ(tmp_.Read("prog.log_settings.json"), "{}");
}

// The file can be opened, so no default text replaces it.
TEST_F(SettingsFileTest, EmptyFileAppliesNothing) {
  tmp_.Write("prog.log_settings.json", "");
  DebugLogSettings s = LoadDebugLogSettings(tmp_.wpath(), L"prog", TempW());
  EXPECT_FALSE(s.applied);
  EXPECT_TRUE(s.logFolder.empty());
  EXPECT_FALSE(std::filesystem::exists(tmp_.File("tmp/prog.logs")));
}

// A "LogFolderPath" that does not exist is made, each new level private; one that cannot be made
// gives way to the default folder with a notice.
TEST_F(SettingsFileTest, MissingLogFolderIsMadeOrGivesWayToTheDefault) {
  // Nothing can be made below a plain file, whatever rights the test runs with.
  tmp_.Write("plain", "a file");
  // The case "plain" fails although that path exists, because prog.logs has to be made below it.
  const struct {
    std::string configured;  // below the test folder
    std::string logFolder;   // where the log goes, below the test folder
    bool notice;
  } cases[] = {
      {"one", "one/prog.logs", false},
      {"two/levels/deep", "two/levels/deep/prog.logs", false},
      {"plain/sub", "tmp/prog.logs", true},
      {"plain", "tmp/prog.logs", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    tmp_.Write("prog.log_settings.json", "{\"LogFolderPath\": \"" + tmp_.File(c.configured) + "\"}");
    DebugLogSettings s = LoadDebugLogSettings(tmp_.wpath(), L"prog", TempW());
    EXPECT_EQ(s.logFolder, tmp_.WFile(c.logFolder));
    struct stat st;
    ASSERT_EQ(::lstat(tmp_.File(c.logFolder).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (c.notice) {
      EXPECT_EQ(s.folderNotice, L"Log folder " + tmp_.WFile(c.configured) +
                                    L" cannot be made (Not a directory), the log goes to " +
                                    tmp_.WFile("tmp/prog.logs"));
    } else {
      EXPECT_EQ(s.folderNotice, L"");
      // Walks up from the configured folder, for example two/levels/deep, two/levels, two, and
      // stops at the empty path, so each new level is checked.
      for (std::filesystem::path p = c.configured; !p.empty(); p = p.parent_path()) {
        ASSERT_EQ(::lstat(tmp_.File(p.string()).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
      }
    }
  }
}

// The program's own log says on stderr, once, that it is not where its settings put it.
TEST_F(SettingsFileTest, TheLogFromSettingsTellsStderrWhereItWentInstead) {
  tmp_.Write("plain", "a file");
  // The process id keeps parallel runs apart, as they share the system's temporary folder.
  const std::wstring name = L"orv-test-fallback-" + std::to_wstring(::getpid());
  tmp_.Write(cmn::WideToUtf8(name) + ".log_settings.json",
             "{\"LogFolderPath\": \"" + tmp_.File("plain/logs") + "\"}");
  testing::internal::CaptureStderr();
  auto log = CreateDebugLogFromSettings(name.c_str(), tmp_.wpath().c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  const std::wstring fallback = cmn::CombinePaths(cmn::GetTempFolder(), name + L".logs");
  EXPECT_EQ(err, cmn::WideToUtf8(name) + ": Log folder " + tmp_.File("plain/logs") +
                     " cannot be made (Not a directory), the log goes to " + cmn::WideToUtf8(fallback) +
                     "\n");
  log.reset();  // every record written
  std::string text;
  std::error_code ec;
  // With ec, a folder that does not exist gives an empty loop instead of an exception, and the
  // count below then fails.
  for (const auto& e : std::filesystem::directory_iterator(cmn::WideToUtf8(fallback), ec)) {
    std::ifstream in(e.path());
    text.append(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(cmn::WideToUtf8(fallback), ec);
  EXPECT_EQ(CountOf(text, "the log goes to " + cmn::WideToUtf8(fallback)), 1u) << text;
}

// The application folder does not exist, so the default file can be neither written nor read back.
TEST_F(SettingsFileTest, UnwritableAppFolderAppliesNothing) {
  DebugLogSettings s = LoadDebugLogSettings(tmp_.WFile("missing"), L"prog", TempW());
  EXPECT_FALSE(s.applied);
}

}  // namespace
