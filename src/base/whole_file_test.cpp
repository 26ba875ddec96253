#include "base/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <string>

#include "base/system_utils.h"
#include "testing/temp_folder.h"

namespace {

using testing_support::TempFolder;

TEST(WholeFile, ReadsExactBytesAndEmptyFiles) {
  TempFolder tmp;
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
  EXPECT_STREQ(err.GetMethod(), "fs::ReadWholeFile");
  EXPECT_EQ(text, L"");
}

TEST(WholeFile, ReadingAFolderFails) {
  TempFolder tmp;
  std::string data;
  ErrInfo err = fs::ReadWholeFile(tmp.wpath().c_str(), data);
  err.SetChecked();
  EXPECT_FALSE(err.IsOk());
  EXPECT_EQ(err.GetCode(), static_cast<uint32_t>(EISDIR));
  EXPECT_EQ(err.GetText().rfind(L"read error: file ", 0), 0u);
}

TEST(WholeFile, TextRoundTripStopsAtTheFirstNul) {
  TempFolder tmp;
  std::wstring path = tmp.WFile("t.txt");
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

  EXPECT_EQ(cmn::GetModulePath(false, true), L"base_tests");
  std::wstring full = cmn::GetModulePath(true, false);
  EXPECT_EQ(full.front(), L'/');
  EXPECT_EQ(full.substr(full.rfind(L'/') + 1), L"base_tests");
  EXPECT_NE(cmn::GetModuleOfAddress(), nullptr);

  std::wstring text = cmn::GetSystemErrorText(ENOENT);
  EXPECT_EQ(text, L"No such file or directory");
}

TEST(SystemUtils, QueueWorkItemRunsTheFunction) {
  struct Ctx {
    std::mutex m;
    std::condition_variable cv;
    bool ran = false;
  } ctx;
  ASSERT_TRUE(cmn::QueueWorkItem(
      [](void* p) {
        auto* c = static_cast<Ctx*>(p);
        std::lock_guard<std::mutex> lock(c->m);
        c->ran = true;
        c->cv.notify_all();
      },
      &ctx));
  std::unique_lock<std::mutex> lock(ctx.m);
  ctx.cv.wait(lock, [&] { return ctx.ran; });
  EXPECT_TRUE(ctx.ran);
}

}  // namespace
