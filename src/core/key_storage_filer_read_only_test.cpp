// A storage folder on a read-only mount (a bind mount in a child's private mount namespace): it
// loads as it stands, its changes stay in memory, and they reach the disk once it is writable again.

#include "core/key_storage_filer.h"

#include "base/string_utils.h"
#include "base_testing/child_crash.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/read_only_mount.h"
#include "base_testing/temp_folder.h"
#include "base_testing/wait_until.h"
#include "testing/storage_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using namespace CoreTest;
using testing_support::TempFolder;

std::string Listed(const std::map<std::wstring, int>& numbers) {
  std::string s;
  for (const auto& [key, n] : numbers) s += cmn::WideToUtf8(key) + std::to_string(n) + " ";
  return s;
}

// What the child saw, one "name=value" line each; the log lines of the read-only part in "log".
struct Report {
  explicit Report(const TempFolder& out) : out(out) {}
  void Put(const std::string& name, const std::string& value) const {
    std::ofstream(out.File(name), std::ios::binary) << value;
  }
  std::string Get(const std::string& name) const { return ReadFile(out.File(name)); }
  const TempFolder& out;
};

std::string Lines(const testing_support::FakeProcessLog& log) {
  std::string all;
  for (const std::wstring& line : log.Lines()) all += cmn::WideToUtf8(line) + "\n";
  return all;
}

size_t CountLines(const std::string& lines, const std::string& part) {
  size_t n = 0;
  for (size_t at = lines.find(part); at != std::string::npos; at = lines.find(part, at + 1)) ++n;
  return n;
}

TEST(StorageReadOnly, LoadsAsItStandsKeepsChangesInMemoryAndWritesThemOnceWritable) {
  const struct {
    const char* name;
    std::function<void(const TempFolder&)> prepare;
    std::map<std::wstring, int> loaded;
  } cases[] = {
      {"whole",
       [](const TempFolder& d) {
         WriteGeneration(d, {{"A", 1}, {"B", 2}});
       },
       {{L"A", 1}, {L"B", 2}}},
      // Interrupted after A's and C's new main files: the mirrors are the generation.
      {"interrupted batch",
       [](const TempFolder& d) {
         WriteGeneration(d, {{"A", 1}});
         WriteFile(d.File(NumFileName("A")), NumRecordText("A", 2));
         WriteFile(d.File(NumFileName("C")), NumRecordText("C", 2));
         WriteFile(d.File("copy/_transaction.state"), Storage::kTransactionOnText);
       },
       {{L"A", 1}}},
      {"broken main",
       [](const TempFolder& d) {
         WriteGeneration(d, {{"A", 1}, {"B", 2}});
         WriteFile(d.File(NumFileName("B")), "{ broken");
       },
       {{L"A", 1}, {L"B", 2}}},
      // Nothing can go aside: the mirror gives the value.
      {"entry no write replaces",
       [](const TempFolder& d) {
         WriteGeneration(d, {{"A", 1}});
         std::filesystem::remove(d.File(NumFileName("A")));
         ASSERT_EQ(::mkfifo(d.File(NumFileName("A")).c_str(), 0600), 0);
       },
       {{L"A", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir, out;
    c.prepare(dir);
    const Report report(out);
    const testing_support::ChildEnd end = testing_support::RunInChild([&] {
      const std::string refusal = testing_support::MountReadOnlyHere(dir.path());
      if (!refusal.empty()) {
        report.Put("refusal", refusal);
        ::_exit(77);
      }
      testing_support::ScopedFakeLog log;
      Storage::FilerTiming timing;
      timing.RetryFirstWait = std::chrono::milliseconds(5);
      timing.RetryMostWait = std::chrono::milliseconds(20);
      auto storage = Storage::KeyStorage::Create();
      auto filer = Storage::KeyStorageFiler::Create(timing);
      filer->AddStorage(storage, dir.wpath().c_str(), dir.WFile("b").c_str(), dir.WFile("e").c_str(),
                        storage);
      report.Put("loaded", filer->ReloadStorage(0) ? "yes" : "no");
      report.Put("values", Listed(Numbers(*storage)));
      storage->SetValue(L"N", Num(7), nullptr);
      testing_support::WaitUntil([&] { return filer->GetWriteErrorState().FailedAttempts >= 3; });
      report.Put("readOnly", cmn::WideToUtf8(filer->GetWriteErrorState().ReadOnly));
      report.Put("log", Lines(*log.log));
      // Writable again: the repair the load left undone runs first, then the change is written.
      testing_support::UnmountReadOnlyHere(dir.path());
      report.Put("resumed", testing_support::WaitUntil([&] { return !filer->GetWriteErrorState().Failing; })
                                ? "yes"
                                : "no");
      filer->RemoveStorage(0);
      report.Put("writableState", cmn::WideToUtf8(filer->GetWriteErrorState().ReadOnly));
    });
    if (end.ExitedWith(77)) GTEST_SKIP() << "no read-only bind mount here: " << report.Get("refusal");
    ASSERT_TRUE(end.ExitedWith(0)) << end;

    EXPECT_EQ(report.Get("loaded"), "yes");
    EXPECT_EQ(report.Get("values"), Listed(c.loaded));
    EXPECT_EQ(report.Get("readOnly"), "Storage is read-only, changes are kept in memory only: " + dir.path() +
                                          " (Read-only file system)");
    // Said once; no set-aside, repair, side file or write error is tried meanwhile.
    const std::string log = report.Get("log");
    EXPECT_EQ(CountLines(log, "Storage is read-only"), 1u) << log;
    for (const char* quiet :
         {"set aside", "Error writing", "Error restoring", "Storage write error", "open error"})
      EXPECT_EQ(CountLines(log, quiet), 0u) << quiet << "\n" << log;
    EXPECT_EQ(report.Get("resumed"), "yes");
    EXPECT_EQ(report.Get("writableState"), "");

    // The folder then holds the loaded generation and the change, main files and mirrors alike.
    auto expected = c.loaded;
    expected[L"N"] = 7;
    auto storage = Storage::KeyStorage::Create();
    Storage::KeyStorageFiler filer(Storage::FilerTiming{});
    EXPECT_TRUE(filer.LoadStorageFolder(dir.wpath(), storage));
    EXPECT_EQ(Numbers(*storage), expected);
    EXPECT_EQ(ReadFile(dir.File("copy/_transaction.state")), Storage::kTransactionOffText);
    auto records = [](std::map<std::string, std::string> files) {
      std::erase_if(files, [](const auto& f) { return !f.first.ends_with(".json"); });
      return files;
    };
    EXPECT_EQ(records(FolderFiles(dir.path())), records(FolderFiles(dir.File("copy"))));
  }
}

}  // namespace
