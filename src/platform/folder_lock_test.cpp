/*
 * Runs FolderLock on real directories under the temp folder: one holder shuts out another until it
 * unlocks, and a failed open hands back its errno.
 */
#include "platform/folder_lock.h"

#include <errno.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

std::string MakeFolder(const char* name) {
  // The process id keeps test runs that overlap in time from locking each other's folders.
  auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

TEST(FolderLock, OneHolderPerFolderUntilItLetsGo) {
  const std::string a = MakeFolder("orv-folder-lock-a");
  const std::string b = MakeFolder("orv-folder-lock-b");
  // Starts at -1 so that the check for 0 below proves that TryLock wrote it.
  int error = -1;
  platform::FolderLock first;
  EXPECT_EQ(first.TryLock(a, &error), platform::FolderLock::Result::Locked);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(first.IsLocked());

  // A second open of the same folder is another holder, even inside this process.
  platform::FolderLock second;
  EXPECT_EQ(second.TryLock(a, &error), platform::FolderLock::Result::HeldElsewhere);
  EXPECT_FALSE(second.IsLocked());
  platform::FolderLock other;
  EXPECT_EQ(other.TryLock(b, &error), platform::FolderLock::Result::Locked);

  first.Unlock();
  // The refused object can try again, because a refused TryLock closes its descriptor and leaves
  // fd_ at -1.
  EXPECT_EQ(second.TryLock(a, &error), platform::FolderLock::Result::Locked);
  second.Unlock();
  other.Unlock();
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);
}

TEST(FolderLock, AFolderThatCannotBeOpenedIsAFailureWithItsError) {
  platform::FolderLock lock;
  int error = 0;
  EXPECT_EQ(lock.TryLock("/nonexistent/orv-folder-lock", &error), platform::FolderLock::Result::Failed);
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(lock.IsLocked());
}

}  // namespace
