#pragma once
// What the test process holds in memory, read from /proc.

#include <cstdint>
#include <fstream>
#include <string>

namespace testing_support {

// The process's peak resident set, in bytes; 0 when /proc does not say.
inline uint64_t PeakResidentBytes() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      uint64_t kb = 0;
      in >> kb;
      return kb * 1024;
    }
  }
  return 0;
}

}  // namespace testing_support
