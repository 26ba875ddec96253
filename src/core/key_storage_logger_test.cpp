#include "core/key_storage_logger.h"

#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "testing/storage_test_util.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace CoreTest;
using testing_support::TempFolder;
using namespace std::chrono_literals;

std::vector<std::string> JournalLines(const TempFolder& dir) {
  std::vector<std::string> lines;
  for (const auto& [name, bytes] : FolderFiles(dir.File("oplog"))) {
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Journal lines only, not the log's own header.
      static const std::regex journal(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3} @ .*)");
      if (std::regex_match(line, journal)) lines.push_back(line);
    }
  }
  return lines;
}

TEST(KeyStorageLogger, OneLinePerDescriptorInIdOrder) {
  testing_support::ScopedFakeLog log;
  TempFolder dir;
  auto storage = Storage::KeyStorage::Create();
  std::filesystem::create_directories(dir.File("oplog"));
  auto logger = std::make_unique<Storage::KeyStorageLogger>(Storage::KeyStorageLoggerTiming{1000ms, 10s});
  logger->Start(storage, dir.WFile("oplog"), L"operation_log", 365, 0);
  logger->Start(storage, dir.WFile("other"), L"x", 1, 0);  // ignored while running
  EXPECT_TRUE(logger->IsRunning());

  auto five = Storage::MakeOperationInfo(L"FiveKeys");
  five->Id = L"B";
  storage->SetValues({{L"1", Num(1)}, {L"2", Num(2)}, {L"3", Num(3)}, {L"4", Num(4)}, {L"5", Num(5)}}, five);
  auto other = std::make_shared<Storage::OperationInfo>();
  other->Id = L"A";
  other->Section = L"Sec";
  other->Operation = L"Op";
  other->Description = L"Desc";
  storage->SetValue(L"x", Num(9), other);
  storage->SetValue(L"y", Num(9), nullptr);  // no descriptor, no line
  // Both groups fall due in the cycle that Stop wakes, so they come in Id order.
  std::this_thread::sleep_for(1500ms);
  logger.reset();  // stops and removes its listener
  storage->SetValue(L"z", Num(1), other);

  const auto lines = JournalLines(dir);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" @ Sec @ Op @ Desc"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" @ System @ FiveKeys @ "), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].size() - 3), " @ ");
  // "YYYY/MM/DD HH:MM:SS.mmm @ ..."
  ASSERT_GE(lines[0].size(), 23u);
  EXPECT_EQ(lines[0][4], '/');
  EXPECT_EQ(lines[0][10], ' ');
  EXPECT_EQ(lines[0][19], '.');
  EXPECT_FALSE(Exists(dir.File("other")));
}

TEST(KeyStorageLogger, StopDropsGroupsYoungerThanTheAge) {
  TempFolder dir;
  auto storage = Storage::KeyStorage::Create();
  std::filesystem::create_directories(dir.File("oplog"));
  Storage::KeyStorageLogger logger(Storage::KeyStorageLoggerTiming{std::chrono::hours(1), 10ms});
  logger.Start(storage, dir.WFile("oplog"), L"operation_log", 365, 0);
  storage->SetValue(L"a", Num(1), Storage::MakeOperationInfo(L"Young"));
  logger.Stop();
  EXPECT_FALSE(logger.IsRunning());
  EXPECT_TRUE(JournalLines(dir).empty());
}

// The group's age and the checks run on the logger's clock: nothing is written before the age has
// passed on it, and no real second is waited for.
TEST(KeyStorageLogger, GroupIsWrittenWhenItsAgeHasPassedOnTheClock) {
  TempFolder dir;
  testing_support::FakeClock clock;
  auto storage = Storage::KeyStorage::Create();
  std::filesystem::create_directories(dir.File("oplog"));
  Storage::KeyStorageLogger logger(Storage::KeyStorageLoggerTiming{1000ms, 1000ms, &clock});
  logger.Start(storage, dir.WFile("oplog"), L"operation_log", 365, 0);
  auto info = Storage::MakeOperationInfo(L"Clocked");
  storage->SetValues({{L"a", Num(1)}, {L"b", Num(2)}}, info);
  clock.Advance(999ms);  // the periodic check at 999 ms finds the group too young
  clock.Advance(1ms);
  // The line goes through the journal's own log writer; wait for it to reach the file.
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (JournalLines(dir).empty() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  const auto lines = JournalLines(dir);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" @ System @ Clocked @ "), std::string::npos);
  logger.Stop();
  EXPECT_EQ(JournalLines(dir).size(), 1u);
}

}  // namespace
