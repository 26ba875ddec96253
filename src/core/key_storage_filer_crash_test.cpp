// A child process writes one batch and is killed with SIGKILL before each write of the
// transaction (and, in the second test, before each file operation of the load that follows);
// loading the folder afterwards must give exactly the old or the new generation.

#include "core/key_storage_filer.h"

#include "testing/storage_test_util.h"
#include "base/string_utils.h"
#include "base_testing/child_crash.h"
#include "base_testing/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <functional>

namespace {

using namespace CoreTest;
using testing_support::TempFolder;

// Child: load, change A and B, delete C, add D; die before write number killStep.
[[noreturn]] void RunChild(const TempFolder& dir, size_t killStep, int generation) {
  Storage::FilerTiming timing;
  timing.TransactionHook = [killStep](size_t step) {
    if (step == killStep) ::kill(::getpid(), SIGKILL);
  };
  auto storage = Storage::KeyStorage::Create();
  auto filer = Storage::KeyStorageFiler::Create(timing);
  filer->AddStorage(storage, dir.wpath().c_str(), dir.WFile("b").c_str(), dir.WFile("e").c_str(), storage);
  if (!filer->ReloadStorage(0)) ::_exit(3);
  storage->SetValues({{L"A", Num(generation + 1)},
                      {L"B", Num(generation + 1)},
                      {L"C", nullptr},
                      {L"D", Num(generation + 1)}},
                     nullptr);
  filer->RemoveStorage(0);
  ::_exit(0);
}

TEST(StorageCrash, KillBeforeEachWriteLeavesOneWholeGeneration) {
  // Four items: marker, 4 main files, marker, 4 mirrors, then the hook after the last write.
  constexpr size_t kSteps = 11;
  constexpr int kRuns = 3;
  for (size_t step = 0; step < kSteps; ++step) {
    for (int run = 0; run < kRuns; ++run) {
      const int g = int(step * 10) + run * 100;
      TempFolder dir;
      WriteGeneration(dir, {{"A", g}, {"B", g}, {"C", g}});
      const testing_support::ChildEnd end = testing_support::RunInChild([&] { RunChild(dir, step, g); });
      ASSERT_TRUE(end.KilledBy(SIGKILL)) << end << ", step " << step;

      auto storage = Storage::KeyStorage::Create();
      Storage::KeyStorageFiler filer(Storage::FilerTiming{});
      ASSERT_TRUE(filer.LoadStorageFolder(dir.wpath(), storage)) << "step " << step;
      const std::map<std::wstring, int> oldGen{{L"A", g}, {L"B", g}, {L"C", g}};
      const std::map<std::wstring, int> newGen{{L"A", g + 1}, {L"B", g + 1}, {L"D", g + 1}};
      // The second marker write (write number 5) makes the new generation the loaded one.
      EXPECT_EQ(Numbers(*storage), step <= 5 ? oldGen : newGen) << "step " << step << " run " << run;
      // Loading leaves the main files, the mirrors and the marker consistent.
      auto mains = FolderFiles(dir.path());
      auto mirrors = FolderFiles(dir.File("copy"));
      EXPECT_EQ(mirrors[std::string("_transaction.state")], Storage::kTransactionOffText);
      mirrors.erase("_transaction.state");
      EXPECT_EQ(mains, mirrors) << "step " << step;
    }
  }
}

// Where a child dies: before its file operation number At, after cutting that write short when
// Torn (the file truncated, as a kill inside the write leaves it).
struct KillPoint {
  size_t At = SIZE_MAX;
  bool Torn = false;
};

Storage::FilerTiming KillingTiming(KillPoint kill) {
  Storage::FilerTiming timing;
  auto count = std::make_shared<size_t>(0);
  timing.FileOperationHook = [kill, count](const std::wstring& path, bool deletion) {
    if ((*count)++ != kill.At) return;
    if (kill.Torn && !deletion) ::truncate(cmn::WideToUtf8(path).c_str(), 0);
    ::kill(::getpid(), SIGKILL);
  };
  return timing;
}

// Runs body in a child; true when the child was killed, false when it ended normally.
bool RunKilledChild(const std::function<void()>& body) {
  const testing_support::ChildEnd end = testing_support::RunInChild(body);
  EXPECT_TRUE(end.KilledBy(SIGKILL) || end.ExitedWith(0)) << end;
  return end.KilledBy(SIGKILL);
}

TEST(StorageCrash, KillDuringTheBatchAndAgainDuringTheRepairingLoad) {
  const std::map<std::wstring, int> oldGen{{L"A", 1}, {L"B", 1}, {L"C", 1}};
  const std::map<std::wstring, int> newGen{{L"A", 2}, {L"B", 1}, {L"D", 2}};
  size_t states = 0, loads = 0;
  for (size_t batchOp = 0;; ++batchOp) {
    bool batchKilled = false;
    for (bool batchTorn : {false, true}) {
      TempFolder origin;
      WriteGeneration(origin, {{"A", 1}, {"B", 1}, {"C", 1}});
      // Marker, A, C (deleted), D, marker, the three mirrors: a kill can land before each.
      const bool killed = RunKilledChild([&] {
        auto storage = Storage::KeyStorage::Create();
        auto filer = Storage::KeyStorageFiler::Create(KillingTiming({batchOp, batchTorn}));
        filer->AddStorage(storage, origin.wpath().c_str(), origin.WFile("b").c_str(), origin.WFile("e").c_str(),
                          storage);
        if (!filer->ReloadStorage(0)) ::_exit(3);
        storage->SetValues({{L"A", Num(2)}, {L"C", nullptr}, {L"D", Num(2)}}, nullptr);
        filer->RemoveStorage(0);
      });
      batchKilled = batchKilled || killed;
      if (!killed) continue;
      ++states;
      for (size_t loadOp = 0;; ++loadOp) {
        bool loadKilled = false;
        for (bool loadTorn : {false, true}) {
          TempFolder dir;
          std::filesystem::copy(origin.path(), dir.path(), std::filesystem::copy_options::recursive |
                                                           std::filesystem::copy_options::overwrite_existing);
          loadKilled = RunKilledChild([&] {
                         auto storage = Storage::KeyStorage::Create();
                         Storage::KeyStorageFiler filer(KillingTiming({loadOp, loadTorn}));
                         filer.LoadStorageFolder(dir.wpath(), storage);
                       }) ||
                       loadKilled;
          ++loads;
          auto storage = Storage::KeyStorage::Create();
          Storage::KeyStorageFiler filer(Storage::FilerTiming{});
          const std::string where = "batch op " + std::to_string(batchOp) + (batchTorn ? " torn" : "") +
                                    ", load op " + std::to_string(loadOp) + (loadTorn ? " torn" : "");
          EXPECT_TRUE(filer.LoadStorageFolder(dir.wpath(), storage)) << where;
          const auto loaded = Numbers(*storage);
          EXPECT_TRUE(loaded == oldGen || loaded == newGen) << where;
          // Side files of cut-short writes aside, main files and mirrors agree again.
          auto records = [](std::map<std::string, std::string> files) {
            std::erase_if(files, [](const auto& f) { return !f.first.ends_with(".json"); });
            return files;
          };
          EXPECT_EQ(ReadFile(dir.File("copy/_transaction.state")), Storage::kTransactionOffText) << where;
          EXPECT_EQ(records(FolderFiles(dir.path())), records(FolderFiles(dir.File("copy")))) << where;
        }
        if (!loadKilled) break;
      }
    }
    if (!batchKilled) break;
  }
  // Every operation of the batch was a kill point, and the loads of interrupted batches had some too.
  EXPECT_GE(states, 8u);
  EXPECT_GT(loads, 2 * states);
}

}  // namespace
