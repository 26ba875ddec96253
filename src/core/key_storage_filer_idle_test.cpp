// Backups, the storage-edit import and the statistics record of the filer thread.

#include "core/key_storage_logger.h"
#include "core/key_storage_filer.h"

#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "testing/fake_archive_writer.h"
#include "testing/storage_test_util.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "base_testing/wait_until.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using namespace CoreTest;
using testing_support::TempFolder;
using namespace std::chrono_literals;
using Storage::KeyStorage;
using Storage::KeyStorageFiler;

// 2026-01-01 10:00:00 UTC
constexpr int64_t kT0 = 1767261600;

using testing_support::WaitUntil;

const Storage::ValueTypeRegistration<TextRecord> g_textRegistration;

struct IdleFixture : ::testing::Test {
  void Attach(Storage::FilerTiming timing) {
    std::filesystem::create_directories(dir.File("edit"));
    std::filesystem::create_directories(dir.File("backup"));
    filer = KeyStorageFiler::Create(std::move(timing));
    index = filer->AddStorage(storage, dir.wpath().c_str(), dir.WFile("backup").c_str(),
                              dir.WFile("edit").c_str(), storage);
    ASSERT_EQ(index, 0);
  }
  void Detach() {
    if (index >= 0) filer->RemoveStorage(uint64_t(index));
    index = -1;
  }
  // Places a whole edit file at once, as a program that drops one must: a running filer thread may
  // list the folder at any moment and refuses a file it finds half written.
  void PlaceEditFile(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    WriteFile(partial, text);
    ASSERT_EQ(std::rename(partial.c_str(), path.c_str()), 0);
  }
  // The filer thread has imported the edit file and left the storage. The file's disappearance
  // alone orders nothing between the threads (the storage is not thread-safe); the import's change
  // leaving the write queue, under the filer's lock, does.
  bool WaitImported(const std::string& path) {
    return WaitUntil([&] { return !Exists(path); }) && filer->WaitWriteQueueEmpty();
  }
  void TearDown() override { Detach(); }

  // Idle steps never run by themselves; the tests call them.
  Storage::FilerTiming ManualTiming() {
    Storage::FilerTiming t;
    t.IdleWait = std::chrono::hours(1);
    t.Clock = &clock;
    return t;
  }

  testing_support::FakeClock clock{testing_support::FakeClock::UtcTime(std::chrono::seconds(kT0))};
  testing_support::ScopedFakeLog log;
  TempFolder dir;
  std::shared_ptr<KeyStorage> storage = KeyStorage::Create();
  std::shared_ptr<KeyStorageFiler> filer;
  int64_t index = -1;
  void SetNow(int64_t seconds) { clock.SetUtc(testing_support::FakeClock::UtcTime(std::chrono::seconds(seconds))); }
};

TEST_F(IdleFixture, EditFileIsAppliedAfterTheQuietTimeAndDeleted) {
  Storage::FilerTiming t;
  t.IdleWait = 30ms;
  Attach(t);
  std::filesystem::create_directories(dir.File("oplog"));
  Storage::KeyStorageLogger oplog(Storage::KeyStorageLoggerTiming{0ms, 10ms});
  oplog.Start(storage, dir.WFile("oplog"), L"operation_log", 365, 0);
  std::vector<std::wstring> operations;
  storage->AddChangeListener([&](const Storage::NotifyBatch& b) {
    for (const auto& c : b) operations.push_back(c.Info ? c.Info->Operation : L"");
  });
  const std::string path = dir.File("edit/e.json");
  PlaceEditFile(path, NumRecordText("K", 9));
  ASSERT_TRUE(WaitImported(path));
  Detach();
  EXPECT_EQ(Numbers(*storage), (std::map<std::wstring, int>{{L"K", 9}}));
  EXPECT_EQ(operations, std::vector<std::wstring>{L"StorageEdit"});
  // The import is written like any change.
  EXPECT_EQ(ReadFile(dir.File(NumFileName("K"))), NumRecordText("K", 9));
  oplog.Stop();
  std::string journal;
  for (const auto& [name, bytes] : FolderFiles(dir.File("oplog"))) journal += bytes;
  EXPECT_NE(journal.find(" @  @ StorageEdit @ Editing storage K from file: " + path), std::string::npos)
      << journal;
}

TEST_F(IdleFixture, NoImportWhileChangesKeepArriving) {
  Storage::FilerTiming t;
  t.IdleWait = 1000ms;
  Attach(t);
  const std::string path = dir.File("edit/e.json");
  PlaceEditFile(path, NumRecordText("K", 9));
  // A change every 100 ms restarts the quiet time each time.
  for (int i = 0; i < 15; ++i) {
    storage->SetValue(L"busy", Num(i), nullptr);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Exists(path)) << i;
  }
  ASSERT_TRUE(WaitImported(path));
}

// A file that does not parse or names no known record is logged once, moved to "refused/" and
// blocks nothing after it.
TEST_F(IdleFixture, EditImportMovesRefusedFilesAsideAndGoesOn) {
  Attach(ManualTiming());
  WriteFile(dir.File("edit/0-broken.json"), "{ broken");
  WriteFile(dir.File("edit/1-unknown.json"), "{\"key\":\"u\",\"type\":\"NoSuchType\",\"value\":{}}");
  WriteFile(dir.File("edit/b.json"), NumRecordText("B", 2));
  EXPECT_EQ(filer->StorageEditStep(0), 0);
  EXPECT_EQ(Numbers(*storage), (std::map<std::wstring, int>{{L"B", 2}}));
  EXPECT_FALSE(Exists(dir.File("edit/b.json")));
  EXPECT_FALSE(Exists(dir.File("edit/0-broken.json")));
  EXPECT_EQ(ReadFile(dir.File("edit/refused/0-broken.json")), "{ broken");
  EXPECT_TRUE(Exists(dir.File("edit/refused/1-unknown.json")));
  EXPECT_EQ(log->CountStartingWith(L"Storage edit file refused (not JSON), moved to: "), 1);
  EXPECT_EQ(log->CountStartingWith(L"Storage edit file refused (not a record of a known type: \"NoSuchType\")"), 1);
  EXPECT_EQ(filer->StorageEditStep(1), -1);

  WriteFile(dir.File("edit/nokey.json"), "{\"type\":\"TestNumber\",\"value\":{\"N\":5}}");
  EXPECT_EQ(filer->StorageEditStep(0), 0);
  EXPECT_EQ(Numbers(*storage), (std::map<std::wstring, int>{{L"", 5}, {L"B", 2}}));
  EXPECT_EQ(log->CountStartingWith(L"Storage edit file refused"), 2);
}

// Whatever the file is refused for, even unread (above the bound, a link, a special file, another
// user's file), it leaves the edit folder for "refused/" with one line, and so does not stay behind to
// be refused again; a link is moved itself, never what it names.
TEST_F(IdleFixture, FilesRefusedUnreadAlsoMoveToRefused) {
  Attach(ManualTiming());
  const std::string oversized = NumRecordText("O", 1) + std::string(Storage::kMaxRecordBytes, ' ');
  WriteFile(dir.File("edit/big.json"), oversized);
  WriteFile(dir.File("outside.json"), NumRecordText("L", 1));
  ASSERT_EQ(::symlink(dir.File("outside.json").c_str(), dir.File("edit/link.json").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("edit/fifo.json").c_str(), 0600), 0);
  std::vector<std::string> names{"big.json", "link.json", "fifo.json"};
  // Only root can give a file to another user.
  if (::geteuid() == 0) {
    WriteFile(dir.File("edit/other.json"), NumRecordText("X", 1));
    ASSERT_EQ(::chown(dir.File("edit/other.json").c_str(), 65534, 65534), 0);
    names.push_back("other.json");
  }
  EXPECT_EQ(filer->StorageEditStep(0), 0);
  EXPECT_TRUE(storage->IsEmpty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    struct stat st {};
    EXPECT_NE(::lstat(dir.File("edit/" + name).c_str(), &st), 0);
    EXPECT_EQ(::lstat(dir.File("edit/refused/" + name).c_str(), &st), 0);
    EXPECT_EQ(log->CountStartingWith(L"Storage edit file refused ("), int(names.size()));
    EXPECT_EQ(log->Count(L"), moved to: " + dir.WFile("edit/refused/" + name)), 1);
  }
  EXPECT_EQ(ReadFile(dir.File("edit/refused/big.json")), oversized);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("edit/refused/link.json")));
  EXPECT_EQ(ReadFile(dir.File("outside.json")), NumRecordText("L", 1));
  EXPECT_EQ(log->Count(L"File too large"), 1);
  EXPECT_EQ(filer->StorageEditStep(0), 1);
  EXPECT_EQ(log->CountStartingWith(L"Storage edit file refused ("), int(names.size()));
}

// Refused files of one name are all kept, each later one under the next number before its extension.
TEST_F(IdleFixture, RefusedFilesOfOneNameAreAllKept) {
  Attach(ManualTiming());
  for (const char* text : {"{ first", "{ second", "{ third"}) {
    WriteFile(dir.File("edit/x.json"), text);
    EXPECT_EQ(filer->StorageEditStep(0), 0);
  }
  EXPECT_EQ(ReadFile(dir.File("edit/refused/x.json")), "{ first");
  EXPECT_EQ(ReadFile(dir.File("edit/refused/x.2.json")), "{ second");
  EXPECT_EQ(ReadFile(dir.File("edit/refused/x.3.json")), "{ third");
  EXPECT_EQ(log->CountStartingWith(L"Storage edit file refused (not JSON), moved to: " +
                                   dir.WFile("edit/refused/x.3.json")),
            1);
}

// A record the storage refuses (its text above the bound: every '/' is written as two bytes) is not
// deleted as if applied; it goes to "refused/".
TEST_F(IdleFixture, AnEditRecordTheStorageRefusesIsKept) {
  Attach(ManualTiming());
  const std::string file = "{\"key\":\"T\",\"type\":\"TestText\",\"value\":{\"Text\":\"" +
                           std::string(Storage::kMaxRecordBytes / 2 + 1, '/') + "\"}}";
  WriteFile(dir.File("edit/t.json"), file);
  EXPECT_EQ(filer->StorageEditStep(0), 0);
  EXPECT_TRUE(storage->IsEmpty());
  EXPECT_EQ(ReadFile(dir.File("edit/refused/t.json")), file);
  EXPECT_EQ(log->CountStartingWith(L"Storage edit file refused (not stored), moved to: "), 1);
}

TEST_F(IdleFixture, AnEditFolderMadeAfterAttachingIsNotUsed) {
  filer = KeyStorageFiler::Create(ManualTiming());
  index = filer->AddStorage(storage, dir.wpath().c_str(), dir.WFile("backup").c_str(), dir.WFile("late").c_str(),
                            storage);
  std::filesystem::create_directories(dir.File("late"));
  WriteFile(dir.File("late/x.json"), NumRecordText("X", 1));
  EXPECT_EQ(filer->StorageEditStep(0), 1);
  EXPECT_TRUE(storage->IsEmpty());
}

TEST_F(IdleFixture, OneBackupPerPeriodThroughTheArchiveWriter) {
  auto writer = std::make_shared<FakeArchiveWriter>();
  Attach(ManualTiming());
  storage->SetValue(L"n", Num(4), nullptr);
  storage->SetValue(L"t", Text(L"x"), nullptr);
  filer->AddExcludedType(0, TextRecordTypeId);
  EXPECT_TRUE(filer->BackupStep(0));
  EXPECT_FALSE(filer->BackupStep(1));
  EXPECT_EQ(writer->Count(), 0u);  // no writer yet

  filer->SetArchiveWriter(writer);
  SetNow(kT0 + 1800);  // same hour as the attach
  EXPECT_TRUE(filer->BackupStep(0));
  EXPECT_EQ(writer->Count(), 0u);
  SetNow(kT0 + 3600);  // a new hour; the last change was at kT0, long ago
  EXPECT_TRUE(filer->BackupStep(0));
  ASSERT_EQ(writer->Count(), 1u);
  const auto archives = writer->Archives();
  const std::wstring path = dir.WFile("backup/20260101-110000.zip");
  ASSERT_EQ(archives.count(path), 1u);
  ASSERT_EQ(archives.at(path).size(), 1u);
  EXPECT_EQ(archives.at(path)[0].name, L"TestNumber-n.json");
  EXPECT_EQ(archives.at(path)[0].bytes, NumRecordText("n", 4));
  SetNow(kT0 + 3700);
  filer->BackupStep(0);
  EXPECT_EQ(writer->Count(), 1u);

  // Due again at 12:00, but the storage keeps changing: written once overdue by 60 s.
  SetNow(kT0 + 7200);
  storage->SetValue(L"n", Num(5), nullptr);
  filer->BackupStep(0);
  SetNow(kT0 + 7230);
  storage->SetValue(L"n", Num(6), nullptr);
  filer->BackupStep(0);
  EXPECT_EQ(writer->Count(), 1u);
  SetNow(kT0 + 7261);
  storage->SetValue(L"n", Num(7), nullptr);
  filer->BackupStep(0);
  EXPECT_EQ(writer->Count(), 2u);

  // 24-hour periods start only with a new day; a period of 0 hours counts as 1.
  filer->SetBackupPolicy({true, 24, 30});
  SetNow(kT0 + 10 * 3600);
  filer->BackupStep(0);
  EXPECT_EQ(writer->Count(), 2u);
  SetNow(kT0 + 15 * 3600);  // 01:00 the next day
  filer->BackupStep(0);
  EXPECT_EQ(writer->Count(), 3u);
  filer->SetBackupPolicy({true, 0, 30});
  SetNow(kT0 + 16 * 3600);
  filer->BackupStep(0);
  EXPECT_EQ(writer->Count(), 4u);
  filer->SetBackupPolicy({false, 1, 30});
  SetNow(kT0 + 17 * 3600);
  filer->BackupStep(0);
  EXPECT_EQ(writer->Count(), 4u);
  EXPECT_EQ(log->CountStartingWith(L"Backup to "), 4u);
  EXPECT_EQ(log->CountStartingWith(L"Cleanup in "), 4u);
}

TEST(StorageBackups, OldArchivesAreDeletedButNeverTheLast) {
  TempFolder dir;
  const std::wstring folder = dir.wpath();
  // 20251201 is day 20423.
  WriteFile(dir.File("20251130-120000.zip"), "z");
  KeyStorageFiler::DeleteOldBackups(folder, 20500);
  EXPECT_TRUE(Exists(dir.File("20251130-120000.zip")));  // a single archive stays

  WriteFile(dir.File("20251101-120000.zip"), "z");
  WriteFile(dir.File("20251205-120000.zip"), "z");
  WriteFile(dir.File("notes.zip"), "z");
  KeyStorageFiler::DeleteOldBackups(folder, 20423);
  EXPECT_FALSE(Exists(dir.File("20251101-120000.zip")));
  EXPECT_FALSE(Exists(dir.File("20251130-120000.zip")));
  EXPECT_TRUE(Exists(dir.File("20251205-120000.zip")));
  EXPECT_TRUE(Exists(dir.File("notes.zip")));

  WriteFile(dir.File("20240101-000000.zip"), "z");
  KeyStorageFiler::DeleteOldBackups(folder, 30000);  // everything is old: the newest stays
  EXPECT_FALSE(Exists(dir.File("20240101-000000.zip")));
  EXPECT_TRUE(Exists(dir.File("20251205-120000.zip")));
}

// The filer thread's quiet-time tick checks the minute; the fake clock moves it without waiting.
TEST_F(IdleFixture, MinuteStatisticsRecordOrNoEvents) {
  Storage::FilerTiming t;
  t.IdleWait = 5ms;
  t.Clock = &clock;
  // Attaching arms the gate at kT0; only a later minute reports.
  Attach(t);
  clock.Advance(60s);
  ASSERT_TRUE(log->WaitForStart(L"STATISTICS: KvsFiler: No events"));
  storage->SetValue(L"a", Num(1), nullptr);
  // The batch is taken after the tick that reported has posted the next one.
  ASSERT_TRUE(filer->WaitWriteQueueEmpty());
  clock.Advance(60s);
  ASSERT_TRUE(log->WaitForStart(L"STATISTICS: KvsFiler: WriteTotal (mks)"));
  std::wstring block;
  for (const auto& line : log->Lines())
    if (line.rfind(L"STATISTICS: KvsFiler: WriteTotal (mks)", 0) == 0) block = line;
  for (const wchar_t* part :
       {L"STATISTICS: KvsFiler: WriteQueueLen   ", L"STATISTICS: KvsFiler: Serialize (mks) ",
        L"STATISTICS: KvsFiler: WriteFile (mks) ", L"STATISTICS: KvsFiler: DelFile (mks)   "})
    EXPECT_NE(block.find(part), std::wstring::npos) << part;
  EXPECT_EQ(log->CountStartingWith(L"STATISTICS: KvsFiler: No events"), 1u);
  Detach();

  // Switched off through the log stream: no record at all. The tick that checks the minute also
  // imports the edit file, so its disappearance shows the check has happened.
  auto quiet = std::make_shared<testing_support::FakeProcessLog>();
  quiet->SetStreamState(L"KvsFilerStatistics", 1);
  cmn::SetProcessLog(quiet);
  Attach(t);
  const std::string path = dir.File("edit/e.json");
  PlaceEditFile(path, NumRecordText("K", 9));
  clock.Advance(60s);
  ASSERT_TRUE(WaitImported(path));
  Detach();
  EXPECT_EQ(quiet->CountStartingWith(L"STATISTICS: KvsFiler"), 0u);
  cmn::SetProcessLog(log.log);
}

}  // namespace
