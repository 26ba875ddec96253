// Two threads write one plain int without synchronisation. Built only in the ThreadSanitizer tree,
// whose test expects the race report: proof that the tree really instruments the code.
#include <cstdio>
#include <thread>

namespace {
int g_shared = 0;

__attribute__((noinline)) void Bump() {
  for (int i = 0; i < 1000; ++i) g_shared = g_shared + 1;
}
}  // namespace

int main() {
  std::thread a(Bump);
  std::thread b(Bump);
  a.join();
  b.join();
  std::printf("%d\n", g_shared);
  return 0;
}
