/*
 * Runs the file functions against real entries in a temporary folder, with a few checks of the
 * system helpers and the work-item queue between them. Several output strings start out as
 * "stale", to show that a call replaces them on failure too. Expected errors are marked with
 * SetChecked, since an unchecked one is reported when it is destroyed. The guarded read and write
 * tests build the same set of special entries, and look at both the error and the resulting
 * content.
 */
#include "base/whole_file.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/system_utils.h"
#include "testing/temp_folder.h"

namespace {

using testing_support::TempFolder;

TEST(WholeFile, ReadsExactBytesAndEmptyFiles) {
  TempFolder tmp;
  // The length is given because the literal holds a NUL, at which the constructor would otherwise
  // stop.
  std::string bytes("a\0b\r\n\xff", 6);
  tmp.Write("bin", bytes);
  tmp.Write("empty", "");
  std::string data = "stale";
  ErrInfo err = fs::ReadWholeFile(tmp.WFile("bin").c_str(), data);
  EXPECT_TRUE(err.IsOk());
  EXPECT_EQ(data, bytes);
  data = "stale";
  EXPECT_TRUE(fs::ReadWholeFile(tmp.WFile("empty"), data).IsOk());
  EXPECT_EQ(data, "");
}

TEST(WholeFile, MissingFileGivesOpenErrorWithThePath) {
  TempFolder tmp;
  std::wstring path = tmp.WFile("missing.txt");
  std::wstring text = L"stale";
  ErrInfo err = fs::ReadTextFile(path.c_str(), text);
  err.SetChecked();
  EXPECT_FALSE(err.IsOk());
  EXPECT_EQ(err.GetKind(), static_cast<uint32_t>(ErrInfo::KindOs));
  EXPECT_EQ(err.GetCode(), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(err.GetText(), L"open error: file \"" + path + L"\"");
  // The text function passes the inner error on unchanged, so the method named is the whole-file
  // one.
  EXPECT_STREQ(err.GetMethod(), "fs::ReadWholeFile");
  EXPECT_EQ(text, L"");
}

TEST(WholeFile, ReadingAFolderFails) {
  TempFolder tmp;
  std::string data;
  ErrInfo err = fs::ReadWholeFile(tmp.wpath().c_str(), data);
  err.SetChecked();
  EXPECT_FALSE(err.IsOk());
  // On Linux a folder can be opened for reading; the failure comes from the read itself.
  EXPECT_EQ(err.GetCode(), static_cast<uint32_t>(EISDIR));
  EXPECT_EQ(err.GetText().rfind(L"read error: file ", 0), 0u);
}

TEST(WholeFile, TextRoundTripStopsAtTheFirstNul) {
  TempFolder tmp;
  std::wstring path = tmp.WFile("t.txt");
  // Eleven wchar_t of 32 bits: 5 for the word and space, 1 for the emoji, the NUL, and 4 that must
  // not reach the file.
  std::wstring text(L"caf\u00e9 \U0001F600\0tail", 11);
  ASSERT_TRUE(fs::WriteTextFile(path, text).IsOk());
  EXPECT_EQ(tmp.Read("t.txt"), "caf\xc3\xa9 \xf0\x9f\x98\x80");
  std::wstring back;
  ASSERT_TRUE(fs::ReadTextFile(path, back).IsOk());
  EXPECT_EQ(back, L"caf\u00e9 \U0001F600");
}

TEST(WholeFile, WriteTruncatesOrAppends) {
  TempFolder tmp;
  std::wstring path = tmp.WFile("w");
  ASSERT_TRUE(fs::WriteToFile(path.c_str(), "first line").IsOk());
  ASSERT_TRUE(fs::WriteToFile(path.c_str(), std::string("short")).IsOk());
  EXPECT_EQ(tmp.Read("w"), "short");
  // The first false selects appending; the second only skips the flush.
  ASSERT_TRUE(fs::WriteToFile(path.c_str(), "+more", 5, false, false).IsOk());
  EXPECT_EQ(tmp.Read("w"), "short+more");
  std::wstring created = tmp.WFile("appended-new");
  ASSERT_TRUE(fs::WriteToFile(created.c_str(), "x", 1, false, true).IsOk());
  EXPECT_EQ(tmp.Read("appended-new"), "x");
}

TEST(WholeFile, WriteIntoAMissingFolderFails) {
  TempFolder tmp;
  std::wstring path = tmp.WFile("no/such/file");
  ErrInfo err = fs::WriteToFile(path.c_str(), "x");
  err.SetChecked();
  EXPECT_EQ(err.GetCode(), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(err.GetText(), L"open error: file \"" + path + L"\"");
  EXPECT_STREQ(err.GetMethod(), "fs::WriteToFile");
}

TEST(SystemUtils, TempFolderModulePathAndErrorText) {
  std::wstring tmp = cmn::GetTempFolder();
  ASSERT_FALSE(tmp.empty());
  EXPECT_EQ(tmp.front(), L'/');
  EXPECT_EQ(tmp.back(), L'/');

  // Ties the test to the executable's name, so renaming the target breaks it.
  EXPECT_EQ(cmn::GetModulePath(false, true), L"base_tests");
  std::wstring full = cmn::GetModulePath(true, false);
  EXPECT_EQ(full.front(), L'/');
  EXPECT_EQ(full.substr(full.rfind(L'/') + 1), L"base_tests");
  EXPECT_NE(cmn::GetModuleOfAddress(), nullptr);

  std::wstring text = cmn::GetSystemErrorText(ENOENT);
  EXPECT_EQ(text, L"No such file or directory");
}

TEST(SystemUtils, QueueWorkItemRunsTheItemsInOrderOnOneQueue) {
  struct Ctx {
    os::Mutex m;
    os::ConditionVariable cv;
    std::vector<std::string> threads GUARDED_BY(m);
  } ctx;
  auto item = [](void* p) {
    auto* c = static_cast<Ctx*>(p);
    // Linux thread names take at most 15 characters and a NUL.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    os::MutexLock lock(c->m);
    c->threads.push_back(name);
    c->cv.NotifyAll();
  };
  // The items hold a raw pointer to ctx on this stack, so the test has to wait for all three
  // before it returns.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cmn::QueueWorkItem(item, &ctx));
  os::MutexLock lock(ctx.m);
  while (ctx.threads.size() < 3) ctx.cv.Wait(ctx.m);
  // Three equal names: each item ran on a thread of that name, not on the caller's.
  EXPECT_EQ(ctx.threads, std::vector<std::string>(3, "orv-work-item"));
}

// A regular file, a symbolic link to it, a FIFO, a socket and a folder, side by side.
struct SpecialEntries {
  explicit SpecialEntries(const TempFolder& tmp) {
    tmp.Write("regular", "0123456789");
    EXPECT_EQ(::symlink(tmp.File("regular").c_str(), tmp.File("link").c_str()), 0);
    EXPECT_EQ(::mkfifo(tmp.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(::mkdir(tmp.File("folder").c_str(), 0700), 0);
    sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = tmp.File("socket");
    // sun_path holds only about a hundred bytes. With a longer temporary path no socket is made,
    // and the cases that look for one would find it missing.
    if (path.size() < sizeof addr.sun_path) {
      std::copy(path.begin(), path.end(), addr.sun_path);
      EXPECT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
  }
  ~SpecialEntries() { ::close(sock); }
  int sock = -1;
};

TEST(WholeFile, GuardedReadTakesOnlyRegularFilesWithinTheBound) {
  TempFolder tmp;
  SpecialEntries entries(tmp);
  // The bound is inclusive: the 10-byte file passes at 10 and is too large at 9.
  const struct {
    const char* name;
    uint64_t bound;
    fs::RegularFileRead kind;
  } cases[] = {
      {"regular", 10, fs::RegularFileRead::Ok},      {"regular", 9, fs::RegularFileRead::TooLarge},
      {"missing", 10, fs::RegularFileRead::Missing}, {"link", 10, fs::RegularFileRead::NotRegular},
      {"fifo", 10, fs::RegularFileRead::NotRegular}, {"socket", 10, fs::RegularFileRead::NotRegular},
      {"folder", 10, fs::RegularFileRead::NotRegular},
  };
  for (const auto& c : cases) {
    std::string data = "stale";
    fs::RegularFileRead kind{};
    ErrInfo err = fs::ReadRegularFile(tmp.WFile(c.name), data, c.bound, false, &kind);
    err.SetChecked();
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(err.IsOk(), c.kind == fs::RegularFileRead::Ok) << c.name;
    EXPECT_EQ(data, c.kind == fs::RegularFileRead::Ok ? "0123456789" : "") << c.name;
  }
  // Another user's file is refused only when asked.
  ASSERT_EQ(::chown(tmp.File("regular").c_str(), ::geteuid() + 1, ::getegid()) == 0, ::geteuid() == 0);
  // Giving a file away needs root, so the owner check is tried only in a root run; other runs
  // expect the chown to fail.
  if (::geteuid() == 0) {
    std::string data;
    fs::RegularFileRead kind{};
    fs::ReadRegularFile(tmp.WFile("regular"), data, 10, true, &kind).SetChecked();
    EXPECT_EQ(kind, fs::RegularFileRead::OtherOwner);
    EXPECT_TRUE(fs::ReadRegularFile(tmp.WFile("regular"), data, 10, false, &kind).IsOk());
  }
}

TEST(WholeFile, PrivateWriteReplacesRegularFilesAndRefusesEverythingElse) {
  TempFolder tmp;
  SpecialEntries entries(tmp);
  EXPECT_TRUE(fs::WritePrivateFile(tmp.WFile("new"), "abc").IsOk());
  struct stat st {};
  ASSERT_EQ(::stat(tmp.File("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::WritePrivateFile(tmp.WFile("regular"), "xy").IsOk());
  // Two bytes written over ten: nothing of the old content may remain after them.
  EXPECT_EQ(tmp.Read("regular"), "xy");
  EXPECT_TRUE(fs::IsRegularFile(tmp.WFile("regular")));
  EXPECT_TRUE(fs::IsRealFolder(tmp.WFile("folder") + L"/"));
  ASSERT_EQ(::symlink(tmp.File("folder").c_str(), tmp.File("folderlink").c_str()), 0);
  EXPECT_FALSE(fs::IsRealFolder(tmp.WFile("folderlink")));
  for (const char* name : {"link", "fifo", "socket", "folder"}) {
    // None of these may block, follow the link or change what is there.
    ErrInfo err = fs::WritePrivateFile(tmp.WFile(name), "evil");
    err.SetChecked();
    EXPECT_FALSE(err.IsOk()) << name;
    EXPECT_FALSE(fs::IsRegularFile(tmp.WFile(name))) << name;
    // For the link, the type of the entry itself decides, even though its target is writable.
    EXPECT_EQ(fs::ProbeWritableFile(tmp.WFile(name)), fs::WritableEntry::Unwritable) << name;
  }
  EXPECT_EQ(fs::ProbeWritableFile(tmp.WFile("regular")), fs::WritableEntry::Writable);
  EXPECT_EQ(fs::ProbeWritableFile(tmp.WFile("nothing")), fs::WritableEntry::Missing);
  // The link points at this file, so unchanged text proves that the refused write did not go
  // through it.
  EXPECT_EQ(tmp.Read("regular"), "xy");
  EXPECT_TRUE(fs::SyncFolder(tmp.wpath()).IsOk());
  ErrInfo missing = fs::SyncFolder(tmp.WFile("nowhere"));
  missing.SetChecked();
  EXPECT_FALSE(missing.IsOk());
}

}  // namespace
