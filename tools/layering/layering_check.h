#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace layering {

// One broken rule, printed as "<file>:<line>: <text>".
struct Violation {
  std::string file;  // relative to the tree's root
  int line = 0;
  std::string text;
};

// Checks a source tree laid out as <root>/src/<lib>/... against three rules:
//  - every library's README.md has a line "May use: a, b, c" naming only libraries below it in the
//    link order (the `foreach(lib ...)` list of <root>/CMakeLists.txt);
//  - a source includes another library's headers ("<lib>/x.h") only when its README lists that
//    library; test kits ("<lib>_testing/x.h") only from tests, test kits and benchmarks;
//  - operating-system headers appear only in platform and base and in the places that
//    <root>/tools/layering/os_header_places.txt lists (a glob and its reason on each line).
std::vector<Violation> CheckTree(const std::filesystem::path& root);

}  // namespace layering
