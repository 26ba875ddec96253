/*
 * Cuts the version and the date out of the build banner by counting blanks, and pairs them with
 * the commit hash.
 */
#include "desktop/build_version_info.h"

#include "build_info/build_info.h"

namespace CrvDesktop {

namespace {
std::wstring Widen(std::string_view s) { return std::wstring(s.begin(), s.end()); }
}  // namespace

BuildVersionInfo ParseBuildBanner(std::string_view banner, std::string_view commitHash) {
  size_t blanks[6];
  size_t found = 0;
  for (size_t i = 0; i < banner.size() && found < 6; ++i) {
    if (banner[i] == ' ') blanks[found++] = i;
  }
  BuildVersionInfo info;
  info.CommitHash = Widen(commitHash);
  // Returns the text between two blanks given by index. A missing end blank means the end of the
  // banner, and a missing start blank gives empty text.
  auto between = [&](size_t from, size_t to) {
    size_t begin = from < found ? blanks[from] + 1 : banner.size();
    size_t end = to < found ? blanks[to] : banner.size();
    return begin < end ? Widen(banner.substr(begin, end - begin)) : std::wstring();
  };
  info.Version = between(0, 1);
  // For "Dec  2 2025" the padding is itself blank 3, which makes blank 5 the one after the year.
  info.Date = between(1, 5);
  return info;
}

BuildVersionInfo GetBuildVersionInfo() { return ParseBuildBanner(ORV_BUILD_BANNER, ORV_COMMIT_HASH); }

}  // namespace CrvDesktop
