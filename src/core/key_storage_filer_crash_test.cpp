// A child process writes one batch and is killed with SIGKILL before each write of the
// transaction; loading the folder afterwards must give exactly the old or the new generation.

#include "core/key_storage_filer.h"

#include "testing/storage_test_util.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace CoreTest;

void WriteGeneration(const TempFolder& dir, const std::map<std::string, int>& values) {
  std::filesystem::create_directories(dir.Path("copy"));
  for (const auto& [key, n] : values) {
    WriteFile(dir.Path(NumFileName(key)), NumRecordText(key, n));
    WriteFile(dir.Path("copy/" + NumFileName(key)), NumRecordText(key, n));
  }
  WriteFile(dir.Path("copy/_transaction.state"), Storage::kTransactionOffText);
}

// Child: load, change A and B, delete C, add D; die before write number killStep.
[[noreturn]] void RunChild(const TempFolder& dir, size_t killStep, int generation) {
  Storage::FilerTiming timing;
  timing.TransactionHook = [killStep](size_t step) {
    if (step == killStep) ::kill(::getpid(), SIGKILL);
  };
  auto storage = Storage::KeyStorage::Create();
  auto filer = Storage::KeyStorageFiler::Create(timing);
  filer->AddStorage(storage, dir.Wide().c_str(), dir.Wide("b").c_str(), dir.Wide("e").c_str(), storage);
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
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) RunChild(dir, step, g);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << step;

      auto storage = Storage::KeyStorage::Create();
      Storage::KeyStorageFiler filer(Storage::FilerTiming{});
      ASSERT_TRUE(filer.LoadStorageFolder(dir.Wide(), storage)) << "step " << step;
      const std::map<std::wstring, int> oldGen{{L"A", g}, {L"B", g}, {L"C", g}};
      const std::map<std::wstring, int> newGen{{L"A", g + 1}, {L"B", g + 1}, {L"D", g + 1}};
      // The second marker write (write number 5) makes the new generation the loaded one.
      EXPECT_EQ(Numbers(*storage), step <= 5 ? oldGen : newGen) << "step " << step << " run " << run;
      // Loading leaves the main files, the mirrors and the marker consistent.
      auto mains = FolderFiles(dir.path);
      auto mirrors = FolderFiles(dir.Path("copy"));
      EXPECT_EQ(mirrors[std::string("_transaction.state")], Storage::kTransactionOffText);
      mirrors.erase("_transaction.state");
      EXPECT_EQ(mains, mirrors) << "step " << step;
    }
  }
}

}  // namespace
