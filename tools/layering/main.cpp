// Checks the tree's include rules; prints each violation and exits 1 when there is one.
#include <cstdio>

#include "layering_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layering_check <source root>\n");
    return 2;
  }
  auto violations = layering::CheckTree(argv[1]);
  for (const auto& v : violations) std::printf("%s:%d: %s\n", v.file.c_str(), v.line, v.text.c_str());
  if (!violations.empty()) {
    std::printf("%zu layering violation(s)\n", violations.size());
    return 1;
  }
  std::printf("layering: no violations\n");
  return 0;
}
