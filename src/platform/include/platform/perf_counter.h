#pragma once
#include <time.h>

#include <cstdint>

namespace platform {

// The monotonic counter stands in for a performance counter of fixed frequency: 100 ns ticks.
constexpr uint64_t kPerfCounterFrequency = 10'000'000;

// CLOCK_MONOTONIC in 100 ns ticks; 0 when the clock cannot be read.
inline uint64_t ReadPerfCounter() {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<uint64_t>(ts.tv_sec) * kPerfCounterFrequency + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

// CLOCK_REALTIME in 100 ns units since 1970-01-01 UTC.
inline int64_t ReadUtcTime100ns() {
  timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

}  // namespace platform
