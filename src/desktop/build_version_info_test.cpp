#include "desktop/build_version_info.h"

#include <gtest/gtest.h>

namespace CrvDesktop {
namespace {

TEST(BuildVersionInfo, CutsVersionAndDateOutOfTheBanner) {
  struct Case {
    const char* banner;
    const wchar_t* version;
    const wchar_t* date;
  } cases[] = {
      // A one-digit day is padded with a blank, so the time falls outside the cut.
      {"orvalis v1.12.0.79 Dec  2 2025 04:39:28 linux-x86_64", L"v1.12.0.79", L"Dec  2 2025"},
      // With a two-digit day the same rule keeps the time after the date.
      {"orvalis v1.12.0.79 Dec 13 2025 04:39:28 linux-x86_64", L"v1.12.0.79", L"Dec 13 2025 04:39:28"},
      {"orvalis", L"", L""},
  };
  for (const Case& c : cases) {
    BuildVersionInfo info = ParseBuildBanner(c.banner, "abc");
    EXPECT_EQ(info.Version, c.version) << c.banner;
    EXPECT_EQ(info.Date, c.date) << c.banner;
    EXPECT_EQ(info.CommitHash, L"abc");
  }
}

TEST(BuildVersionInfo, ThisBuildHasAVersionAndAFullCommitHash) {
  BuildVersionInfo info = GetBuildVersionInfo();
  EXPECT_EQ(info.Version.substr(0, 1), L"v");
  EXPECT_EQ(info.CommitHash.size(), 40u);
  EXPECT_FALSE(info.Date.empty());
}

}  // namespace
}  // namespace CrvDesktop
