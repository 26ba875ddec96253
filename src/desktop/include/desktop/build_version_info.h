#pragma once
#include <string>
#include <string_view>

namespace CrvDesktop {

struct BuildVersionInfo {
  std::wstring Version;
  std::wstring Date;
  std::wstring CommitHash;
};

// Version and date cut out of a build banner: the version lies between the first and second
// blank, the date between the second and sixth (each blank counted on its own).
BuildVersionInfo ParseBuildBanner(std::string_view banner, std::string_view commitHash);

// This build's identity.
BuildVersionInfo GetBuildVersionInfo();

}  // namespace CrvDesktop
