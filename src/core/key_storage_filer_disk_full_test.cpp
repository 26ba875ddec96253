// The storage on a small tmpfs that a writer fills: the last whole generation stays loadable,
// and the changes that did not fit are written once there is room again.

#include "core/key_storage_filer.h"

#include "base_testing/fake_process_log.h"
#include "testing/storage_test_util.h"
#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "testing/test_records.h"
#include "base_testing/wait_until.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

using namespace CoreTest;
using testing_support::TempFolder;

const Storage::ValueTypeRegistration<TextRecord> g_textRegistration;

class SmallTmpfs {
 public:
  SmallTmpfs() {
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=512k,mode=0700") == 0)
      mounted = true;
    else
      refusal = std::strerror(errno);
  }
  ~SmallTmpfs() {
    if (mounted) ::umount2(dir.path().c_str(), MNT_DETACH);
  }

  // Fills the file system with one file until a write fails.
  void Fill() {
    const int fd = ::open(dir.File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    const std::string chunk(4096, 'f');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
  }
  void Free() { ::unlink(dir.File("filler").c_str()); }

  TempFolder dir;
  bool mounted = false;
  std::string refusal;
};

// Several pages per record, more with each generation, so that no rewrite fits into the space
// that truncating the old text frees.
Storage::ValuePtr Big(int generation) {
  return Text(std::wstring(size_t(10000 * generation), wchar_t(L'a' + generation)));
}

int GenerationOf(const Storage::ValuePtr& v) {
  auto typed = Storage::ValueCast<TextRecord>(v);
  return typed && !typed->Text.empty() ? int(typed->Text[0] - L'a') : -1;
}

std::map<std::wstring, int> Generations(Storage::IKeyStorage& s) {
  std::map<std::wstring, int> out;
  s.ForEachValue([&](const std::wstring& k, Storage::ValuePtr v) {
    out[k] = GenerationOf(v);
    return true;
  });
  return out;
}

std::map<std::wstring, int> LoadedFrom(const std::wstring& folder) {
  auto storage = Storage::KeyStorage::Create();
  Storage::KeyStorageFiler filer(Storage::FilerTiming{});
  EXPECT_TRUE(filer.LoadStorageFolder(folder, storage));
  return Generations(*storage);
}

TEST(StorageDiskFull, LastWholeGenerationStaysAndQueuedValuesFollowWhenThereIsRoom) {
  SmallTmpfs disk;
  if (!disk.mounted) GTEST_SKIP() << "mounting a small tmpfs was refused: " << disk.refusal;
  testing_support::ScopedFakeLog log;
  const std::wstring folder = disk.dir.WFile("storage");
  Storage::FilerTiming timing;
  timing.RetryFirstWait = std::chrono::milliseconds(5);
  timing.RetryMostWait = std::chrono::milliseconds(40);
  auto storage = Storage::KeyStorage::Create();
  auto filer = Storage::KeyStorageFiler::Create(timing);
  ASSERT_EQ(filer->AddStorage(storage, folder.c_str(), (folder + L"/b").c_str(), (folder + L"/e").c_str(), storage),
            0);
  ASSERT_TRUE(filer->ReloadStorage(0));
  auto generation = [](int g) {
    return std::map<std::wstring, int>{{L"A", g}, {L"B", g}, {L"C", g}};
  };
  auto write = [&](int g) { storage->SetValues({{L"A", Big(g)}, {L"B", Big(g)}, {L"C", Big(g)}}, nullptr); };
  // Written when every main file and mirror holds the generation's record.
  auto onDisk = [&](int g) {
    for (const wchar_t* key : {L"A", L"B", L"C"}) {
      const std::string name = cmn::WideToUtf8(Storage::MakeValueFileName(TextRecordTypeId, key));
      const std::wstring k = key;
      const std::string text = Big(g)->ToRecordText(&k);
      if (ReadFile(disk.dir.File("storage/" + name)) != text ||
          ReadFile(disk.dir.File("storage/copy/" + name)) != text)
        return false;
    }
    return true;
  };
  write(1);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return onDisk(1); }));

  // Running: the disk fills, the next generation fails, and is written once there is room.
  disk.Fill();
  write(2);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return filer->GetWriteErrorState().FailedAttempts >= 2; }));
  EXPECT_FALSE(onDisk(2));
  disk.Free();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !filer->GetWriteErrorState().Failing && onDisk(2); }));

  // Stopping while full: the newest values are lost, the generation before them is whole.
  disk.Fill();
  write(3);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return filer->GetWriteErrorState().Failing; }));
  filer->RemoveStorage(0);
  EXPECT_EQ(log->CountStartingWith(L"Storage write error: "), 3u);  // two episodes and the stop
  disk.Free();
  EXPECT_EQ(LoadedFrom(folder), generation(2));
  EXPECT_EQ(Generations(*storage), generation(3));
}

}  // namespace
