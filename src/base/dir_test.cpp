/*
 * Tests folder listings in their map, set and vector forms against a temporary folder holding two
 * files and one subfolder. They cover which kinds the flags select, the order, the pattern, the
 * form of the keys, the error code left behind and how long the entries live.
 */
#include "base/dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace {

using testing_support::TempFolder;

std::vector<std::wstring> Names(const std::vector<std::wstring>& paths) {
  std::vector<std::wstring> out;
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
  for (const auto& p : paths) out.push_back(p.substr(p.rfind(L'/') + 1));
  return out;
}

template <class C>
std::vector<std::wstring> Keys(const C& c) {
  std::vector<std::wstring> out;
  for (const auto& e : c) {
    // A map's elements are pairs, so the path is their first member; the other containers hold the
    // path itself.
    if constexpr (std::is_same_v<C, fs::Dir::Map>)
      out.push_back(e.first);
    else
      out.push_back(e);
  }
  return out;
}

class DirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capital B matters: by character code "B.txt" would come before "a.txt", so the expected
    // order shows that case is ignored.
    tmp_.Write("B.txt", "bb");
    tmp_.Write("a.txt", "a");
    std::filesystem::create_directory(tmp_.File("sub"));
  }
  TempFolder tmp_;
};

TEST_F(DirTest, FlagsSelectKindsInCaseInsensitiveOrder) {
  fs::DirMap files(tmp_.wpath(), fs::Dir::Files);
  auto map = files.GetEntries();
  EXPECT_EQ(Names(Keys(*map)), (std::vector<std::wstring>{L"a.txt", L"B.txt"}));
  EXPECT_EQ(map->begin()->second.size, 1u);
  EXPECT_EQ(files.GetLastError(), static_cast<int>(fs::kErrNoMoreFiles));

  fs::DirVector folders(tmp_.wpath(), fs::Dir::Folders);
  EXPECT_EQ(Names(*folders.GetEntries()), std::vector<std::wstring>{L"sub"});

  fs::DirSetMatching dots(tmp_.wpath(), L".*", fs::Dir::DotEntries);
  // The pattern matches every name, so the flags alone decide: "sub" is left out because
  // DotEntries does not include ordinary folders.
  EXPECT_EQ(Names(Keys(*dots.GetEntries())), (std::vector<std::wstring>{L".", L".."}));

  fs::DirSetMatching all(tmp_.wpath(), L".*", fs::Dir::Files | fs::Dir::Folders);
  // The two files and "sub"; the dot entries need their own flag.
  EXPECT_EQ(all.GetEntries()->size(), 3u);
}

TEST_F(DirTest, PatternIsCaseInsensitiveAndMatchesTheWholeName) {
  tmp_.Write("LOG1.TXT", "");
  tmp_.Write("xlog1.txt", "");
  fs::DirVectorMatching logs(tmp_.wpath(), L"^log.*\\.txt$", fs::Dir::Files);
  // The lower-case pattern finds the upper-case name, while "xlog1.txt" fails because of the extra
  // character in front.
  EXPECT_EQ(Names(*logs.GetEntries()), std::vector<std::wstring>{L"LOG1.TXT"});
  fs::DirMapMatching partial(tmp_.wpath(), L"txt", fs::Dir::Files);
  EXPECT_TRUE(partial.GetEntries()->empty());  // regex_match, not search
}

TEST_F(DirTest, KeysAreFolderSeparatorNameAfterNormalising) {
  // Adds a backslash, a dot and another backslash, none of which may show up in the keys or in
  // GetPath.
  std::wstring messy = tmp_.wpath() + L"\\.\\";
  fs::DirSetMatching d(messy, L"a\\.txt", fs::Dir::Files);
  ASSERT_EQ(d.GetEntries()->size(), 1u);
  EXPECT_EQ(*d.GetEntries()->begin(), tmp_.wpath() + L"/a.txt");
  EXPECT_EQ(d.GetPath(), tmp_.wpath());
}

TEST_F(DirTest, EntriesOutliveTheListingObject) {
  std::shared_ptr<fs::Dir::Vector> kept;
  {
    fs::DirVector d(tmp_.wpath(), fs::Dir::Files);
    kept = d.GetEntries();
  }
  EXPECT_EQ(kept->size(), 2u);
}

TEST_F(DirTest, MissingFolderGivesEmptyListingWithTheCode) {
  fs::DirMap d(tmp_.wpath() + L"/nope", fs::Dir::Files);
  EXPECT_TRUE(d.GetEntries()->empty());
  // Tells a missing folder from an empty one, as both give an empty listing.
  EXPECT_EQ(d.GetLastError(), static_cast<int>(fs::kErrPathNotFound));
}

TEST(DirOrder, LessyIgnoresCase) {
  fs::Dir::wstring_lessy less;
  EXPECT_TRUE(less(L"a", L"B"));
  EXPECT_FALSE(less(L"B", L"a"));
  // Neither name is less than the other, so a std::set or std::map ordered this way treats them as
  // one key.
  EXPECT_FALSE(less(L"ABC", L"abc"));
  EXPECT_FALSE(less(L"abc", L"ABC"));
  // The shared part is equal without case, so the shorter name comes first.
  EXPECT_TRUE(less(L"ab", L"ABC"));
}

}  // namespace
