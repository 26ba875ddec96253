/*
 * Drives the file system object returned by fs::FSRef against real files in a temporary folder.
 * Contents are mostly prepared and read back through that folder or std::filesystem, so the
 * interface is checked against an independent view of the disk. Files and finders sit in owning
 * pointers; several tests reset one before inspecting the file it wrote. A failed open leaves its
 * code in the file system object, while a file that did open carries its own last error. Two plain
 * tests cover the attribute and time conversions and need no folder.
 */
#include "base/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_folder.h"

namespace {

using testing_support::TempFolder;

// One functor serves both aliases, since OpenFile and FindFirst hand out raw pointers that the
// caller deletes. unique_ptr skips the deleter for null, so the result of a failed open can be
// wrapped directly.
struct Deleter {
  void operator()(fs::IFile* f) const { delete f; }
  void operator()(fs::IFileFinder* f) const { delete f; }
};
using FilePtr = std::unique_ptr<fs::IFile, Deleter>;
using FinderPtr = std::unique_ptr<fs::IFileFinder, Deleter>;

class FileSystemTest : public ::testing::Test {
 protected:
  // The FSRef temporary ends with this initializer, so the tests rely on the instance outliving
  // it. The fixture does not own the pointer.
  fs::IFS* fs_ = fs::FSRef().Get();
  TempFolder tmp_;
};

TEST_F(FileSystemTest, OneProcessWideInstance) {
  fs::FSRef a, b;
  EXPECT_EQ(a.Get(), b.Get());
  fs::IFS* fromThread = nullptr;
  // join() comes before the comparison, so the other thread's write through the captured reference
  // is finished and visible.
  std::thread([&] { fromThread = fs::FSRef().Get(); }).join();
  EXPECT_EQ(fromThread, a.Get());
}

TEST_F(FileSystemTest, OpenMissingForReadFailsWithNotFound) {
  FilePtr f(fs_->OpenFile(tmp_.WFile("missing").c_str(), fs::OpenRead, 0));
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(fs_->GetLastError(), fs::kErrFileNotFound);
}

TEST_F(FileSystemTest, InvalidModeReturnsNullAndKeepsLastError) {
  // This failure only plants a known last error, so that the next open can be shown to leave it
  // alone.
  FilePtr missing(fs_->OpenFile(tmp_.WFile("missing").c_str(), fs::OpenRead, 0));
  ASSERT_EQ(fs_->GetLastError(), fs::kErrFileNotFound);
  // OpenTruncate without read or write access is the invalid mode.
  FilePtr f(fs_->OpenFile(tmp_.WFile("x").c_str(), fs::OpenTruncate, 0));
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(fs_->GetLastError(), fs::kErrFileNotFound);
}

TEST_F(FileSystemTest, CreateAlwaysTruncatesAndReportsAnExistingFile) {
  tmp_.Write("a", "old contents");
  FilePtr f(fs_->OpenFile(tmp_.WFile("a").c_str(), fs::OpenWrite | fs::OpenTruncate, 0));
  ASSERT_NE(f, nullptr);
  // The open succeeded, so this code is information, not failure: it tells an existing file from a
  // new one, which reports 0 below.
  EXPECT_EQ(f->GetLastError(), fs::kErrAlreadyExists);
  f.reset();
  EXPECT_EQ(tmp_.Read("a"), "");

  FilePtr n(fs_->OpenFile(tmp_.WFile("new").c_str(), fs::OpenWrite | fs::OpenTruncate, 0));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetLastError(), 0u);
}

TEST_F(FileSystemTest, DispositionsOfTheModeWord) {
  std::wstring p = tmp_.WFile("d");
  // Existing-only fails on a missing file; create-new fails on an existing one.
  EXPECT_EQ(FilePtr(fs_->OpenFile(p.c_str(), fs::OpenWrite | fs::OpenExisting, 0)), nullptr);
  EXPECT_EQ(fs_->GetLastError(), fs::kErrFileNotFound);
  // The temporary FilePtr dies at the end of the statement, but the file stays on disk, which is
  // why the same call fails on the next line.
  EXPECT_NE(FilePtr(fs_->OpenFile(p.c_str(), fs::OpenWrite | fs::OpenCreateNew, 0)), nullptr);
  EXPECT_EQ(FilePtr(fs_->OpenFile(p.c_str(), fs::OpenWrite | fs::OpenCreateNew, 0)), nullptr);
  EXPECT_EQ(fs_->GetLastError(), fs::kErrAlreadyExists);

  // Open-always keeps the contents; existing + truncate empties the file.
  tmp_.Write("d", "keep");
  FilePtr keep(fs_->OpenFile(p.c_str(), fs::OpenWrite, 0));
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->GetLastError(), fs::kErrAlreadyExists);
  keep.reset();
  EXPECT_EQ(tmp_.Read("d"), "keep");
  // Two flags combine here: the file must already exist, and its contents are dropped.
  EXPECT_NE(FilePtr(fs_->OpenFile(p.c_str(), fs::OpenWrite | fs::OpenExisting | fs::OpenTruncate, 0)),
            nullptr);
  EXPECT_EQ(tmp_.Read("d"), "");
}

TEST_F(FileSystemTest, NoFollowRefusesASymlinkAndPrivateCreatesMode0600) {
  tmp_.Write("target", "x");
  std::filesystem::create_symlink(tmp_.File("target"), tmp_.File("link"));
  // OpenTruncate makes a followed link visible: had the open reached the target, its "x" would be
  // gone.
  EXPECT_EQ(FilePtr(fs_->OpenFile(tmp_.WFile("link").c_str(),
                                  fs::OpenWrite | fs::OpenTruncate | fs::OpenNoFollow, 0)),
            nullptr);
  EXPECT_EQ(tmp_.Read("target"), "x");

  ASSERT_NE(
      FilePtr(fs_->OpenFile(tmp_.WFile("p").c_str(), fs::OpenWrite | fs::OpenTruncate | fs::OpenPrivate, 0)),
      nullptr);
  auto perms = std::filesystem::status(tmp_.File("p")).permissions();
  // perms::all covers only the nine read, write and execute bits, so set-id and sticky bits do not
  // affect the comparison.
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(FileSystemTest, ReadWriteSeekSizeAndPositions) {
  FilePtr f(fs_->OpenFile(tmp_.WFile("rw").c_str(), fs::OpenReadWrite | fs::OpenTruncate, 0));
  ASSERT_NE(f, nullptr);
  uint32_t done = 0;
  ASSERT_TRUE(f->Write("0123456789", 10, &done));
  EXPECT_EQ(done, 10u);
  uint64_t size = 0, pos = 0;
  ASSERT_TRUE(f->GetSize(&size));
  EXPECT_EQ(size, 10u);

  ASSERT_TRUE(f->Seek(3, 0));
  char buf[4] = {};
  // Reads three bytes from offset 6 while the position stands at 3.
  ASSERT_TRUE(f->ReadAt(6, buf, 3, &done, true));
  EXPECT_EQ(std::string(buf, 3), "678");
  ASSERT_TRUE(f->GetPosition(&pos));
  EXPECT_EQ(pos, 3u);  // keepPosition restores the position

  // Without keepPosition the position ends behind the data written: 0 + 2 = 2.
  ASSERT_TRUE(f->WriteAt(0, "AB", 2, &done, false));
  ASSERT_TRUE(f->GetPosition(&pos));
  EXPECT_EQ(pos, 2u);

  // Origin 2 counts from the end, so 10 - 4 = 6. SetEnd then cuts the file there, leaving
  // "AB2345".
  ASSERT_TRUE(f->Seek(-4, 2, &pos));
  EXPECT_EQ(pos, 6u);
  ASSERT_TRUE(f->SetEnd());
  ASSERT_TRUE(f->GetSize(&size));
  EXPECT_EQ(size, 6u);

  uint64_t bad = 0;
  // The target would lie before the start of the file. The failure must overwrite the 0 in bad
  // with all ones, not leave it untouched.
  EXPECT_FALSE(f->Seek(-100, 0, &bad));
  EXPECT_EQ(bad, ~0ULL);
  EXPECT_EQ(f->GetLastError(), static_cast<uint32_t>(EINVAL));

  ASSERT_TRUE(f->Flush());
  EXPECT_NE(f->GetLastWriteTimeRaw(), 0u);
  fs::FileTime c, a, w;
  ASSERT_TRUE(f->GetTimes(&c, &a, &w));
  // The bound falls in September 2020, counted in seconds since 1970, so a zero or unset time
  // fails.
  EXPECT_GT(w.seconds, 1600000000);
  EXPECT_TRUE(f->Close());
  EXPECT_TRUE(f->Close());  // harmless twice
  // The raw time was non-zero before Close; 0 now shows that the object no longer queries the
  // file.
  EXPECT_EQ(f->GetLastWriteTimeRaw(), 0u);
  EXPECT_FALSE(f->Read(buf, 1, &done));
  EXPECT_EQ(tmp_.Read("rw"), "AB2345");
}

TEST_F(FileSystemTest, TryLockConflictsBetweenTwoOpens) {
  std::wstring p = tmp_.WFile("lock");
  // This open must come first: it creates the file, which the plain OpenRead below needs.
  FilePtr a(fs_->OpenFile(p.c_str(), fs::OpenReadWrite | fs::OpenTruncate, 0));
  FilePtr b(fs_->OpenFile(p.c_str(), fs::OpenRead, 0));
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->Lock(true));
  // Both opens belong to one process, so the lock has to be tied to the open file and not to the
  // process for this to be refused.
  EXPECT_FALSE(b->TryLock(false));
  EXPECT_EQ(b->GetLastError(), static_cast<uint32_t>(EWOULDBLOCK));
  ASSERT_TRUE(a->Unlock());
  // Unlock alone releases the lock; a is still open here.
  EXPECT_TRUE(b->TryLock(false));
}

TEST_F(FileSystemTest, FolderOperationsAndAttributes) {
  std::wstring d = tmp_.WFile("sub");
  ASSERT_TRUE(fs_->CreateDir(d.c_str()));
  EXPECT_FALSE(fs_->CreateDir(d.c_str()));
  EXPECT_EQ(fs_->GetLastError(), fs::kErrAlreadyExists);
  EXPECT_EQ(fs_->GetAttributes(d.c_str()), fs::WinAttrDirectory);

  tmp_.Write("sub/f", "x");
  EXPECT_FALSE(fs_->RemoveDir(d.c_str()));  // not empty
  std::wstring f = tmp_.WFile("sub/f");
  // A plain file yields WinAttrNormal here, whereas the finder describes one with attributes 0.
  EXPECT_EQ(fs_->GetAttributes(f.c_str()), fs::WinAttrNormal);
  ASSERT_TRUE(fs_->SetAttributes(f.c_str(), fs::WinAttrReadOnly));
  EXPECT_EQ(fs_->GetAttributes(f.c_str()), fs::WinAttrReadOnly);
  ASSERT_TRUE(fs_->SetAttributes(f.c_str(), fs::WinAttrNormal));
  EXPECT_TRUE(fs_->DeleteFile(f.c_str()));
  EXPECT_FALSE(fs_->DeleteFile(f.c_str()));
  EXPECT_EQ(fs_->GetLastError(), fs::kErrFileNotFound);
  // WinAttrInvalid is the answer for a missing path, so it must be told apart before testing
  // attribute bits.
  EXPECT_EQ(fs_->GetAttributes(f.c_str()), fs::WinAttrInvalid);
  EXPECT_TRUE(fs_->RemoveDir(d.c_str()));

  std::wstring priv = tmp_.WFile("private");
  ASSERT_TRUE(fs_->CreateDir(priv.c_str(), 0700));
  EXPECT_EQ(std::filesystem::status(tmp_.File("private")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST_F(FileSystemTest, BackslashAndUtf8PathsReachTheSameFile) {
  tmp_.Write("\xc3\xa4.txt", "umlaut");
  // The bytes C3 A4 used to create the file are the UTF-8 form of U+00E4, so the wide path names
  // the same entry once its backslash is treated as a separator.
  std::wstring backslashed = tmp_.wpath() + L"\\\u00e4.txt";
  std::string contents(6, '\0');
  FilePtr f(fs_->OpenFile(backslashed.c_str(), fs::OpenRead, 0));
  ASSERT_NE(f, nullptr);
  uint32_t done = 0;
  ASSERT_TRUE(f->Read(contents.data(), 6, &done));
  EXPECT_EQ(contents, "umlaut");
  EXPECT_NE(fs_->GetAttributes(tmp_.File("\xc3\xa4.txt").c_str()), fs::WinAttrInvalid);
}

TEST_F(FileSystemTest, CopyAndMoveHonourTheirFlags) {
  tmp_.Write("a", "A");
  tmp_.Write("b", "B");
  std::wstring a = tmp_.WFile("a"), b = tmp_.WFile("b"), c = tmp_.WFile("c");
  // The third argument set to true refuses an existing target, and b must keep its contents.
  EXPECT_FALSE(fs_->CopyFile(a.c_str(), b.c_str(), true));
  EXPECT_EQ(tmp_.Read("b"), "B");
  EXPECT_TRUE(fs_->CopyFile(a.c_str(), b.c_str(), false));
  EXPECT_EQ(tmp_.Read("b"), "A");

  tmp_.Write("b", "B");
  EXPECT_FALSE(fs_->MoveFile(a.c_str(), b.c_str(), 0));
  EXPECT_EQ(fs_->GetLastError(), fs::kErrAlreadyExists);
  EXPECT_TRUE(fs_->MoveFile(a.c_str(), b.c_str(), fs::MoveReplaceExisting | fs::MoveWriteThrough));
  EXPECT_EQ(tmp_.Read("b"), "A");
  EXPECT_FALSE(std::filesystem::exists(tmp_.File("a")));
  EXPECT_TRUE(fs_->MoveFile(b.c_str(), c.c_str(), 0));
  // By now a has been moved away and c exists, so neither a missing source nor an occupied target
  // explains the failure; the flag itself is refused.
  EXPECT_FALSE(fs_->MoveFile(c.c_str(), a.c_str(), fs::MoveDelayUntilReboot));
}

TEST_F(FileSystemTest, FinderReportsEveryEntryThenNoMoreFiles) {
  fs::FileDescription d;
  FinderPtr empty(fs_->FindFirst(tmp_.wpath().c_str(), &d));
  ASSERT_NE(empty, nullptr);  // "." and ".."
  // FindFirst has already delivered one entry in d, so it goes in before the loop; starting with
  // FindNext would lose it.
  std::set<std::wstring> names{d.name};
  while (empty->FindNext(&d)) names.insert(d.name);
  EXPECT_EQ(empty->GetLastError(), fs::kErrNoMoreFiles);
  EXPECT_EQ(names, (std::set<std::wstring>{L".", L".."}));

  tmp_.Write("file.txt", "12345");
  std::filesystem::create_directory(tmp_.File("folder"));
  // A trailing separator must give the same listing as the bare folder path.
  FinderPtr f(fs_->FindFirst((tmp_.wpath() + L"/").c_str(), &d));
  ASSERT_NE(f, nullptr);
  std::map<std::wstring, fs::FileDescription> seen;
  do {
    seen[d.name] = d;
  } while (f->FindNext(&d));
  // The four entries are ".", "..", the file and the folder. Checking the count first matters
  // because operator[] below would insert a missing name.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[L"file.txt"].size, 5u);
  EXPECT_EQ(seen[L"file.txt"].attributes, 0u);
  EXPECT_GT(seen[L"file.txt"].lastWriteTime.seconds, 1600000000);
  EXPECT_EQ(seen[L"folder"].attributes, fs::AttrDirectory);

  fs::FileDescriptionUtf8 u;
  FinderPtr missing(fs_->FindFirst(tmp_.File("nope").c_str(), &u));
  EXPECT_EQ(missing, nullptr);
  // A missing folder gives kErrPathNotFound, unlike the kErrFileNotFound of a missing file in
  // OpenFile.
  EXPECT_EQ(fs_->GetLastError(), fs::kErrPathNotFound);
}

TEST(FileSystemAttributes, Win32WordConversion) {
  // WinAttrNormal adds no bit of its own: alone it converts to 0, and beside WinAttrReadOnly it
  // leaves just AttrReadOnly.
  EXPECT_EQ(fs::AttributesFromWin32(fs::WinAttrNormal), 0u);
  EXPECT_EQ(fs::AttributesFromWin32(fs::WinAttrDirectory | fs::WinAttrHidden), 0x0804u);
  EXPECT_EQ(fs::AttributesFromWin32(fs::WinAttrSystem), fs::AttrSystem);
  EXPECT_EQ(fs::AttributesFromWin32(fs::WinAttrNormal | fs::WinAttrReadOnly), fs::AttrReadOnly);
}

TEST(FileSystemTimes, RawTimeConversion) {
  // 1970-01-01 plus 1.5 s in 100-ns units since 1601.
  fs::FileTime t = fs::FileTimeFromRaw(116444736000000000ULL + 15000000ULL);
  // 15,000,000 units are one whole second of 10,000,000 and a rest of 5,000,000, which times 100
  // ns is 500,000,000 ns.
  EXPECT_EQ(t.seconds, 1);
  EXPECT_EQ(t.nanoseconds, 500000000);
}

TEST_F(FileSystemTest, HandleTableReusesFreedSlots) {
  std::wstring p = tmp_.WFile("h");
  tmp_.Write("h", "x");
  std::vector<FilePtr> open;
  for (int i = 0; i < 8; ++i) open.emplace_back(fs_->OpenFile(p.c_str(), fs::OpenRead, 0));
  // The baseline is taken with eight files open, so growth beyond it comes from the rounds below.
  size_t length = fs::GetHandleTableStats().length;
  for (int round = 0; round < 200; ++round) {
    // The argument is evaluated before reset deletes the old file, so nine are open for a moment.
    // That is the one extra slot allowed below; without reuse, the 400 opens of this loop would
    // keep lengthening the table.
    open[static_cast<size_t>(round % 8)].reset(fs_->OpenFile(p.c_str(), fs::OpenRead, 0));
    FilePtr extra(fs_->OpenFile(p.c_str(), fs::OpenRead, 0));
  }
  // Other tests' objects are closed by now; ours never exceed nine at a time.
  EXPECT_LE(fs::GetHandleTableStats().length, length + 1);
  size_t used = fs::GetHandleTableStats().used;
  open.clear();
  // extra is gone after each round, so clearing the vector must free exactly eight slots.
  EXPECT_EQ(fs::GetHandleTableStats().used, used - 8);
}

}  // namespace
