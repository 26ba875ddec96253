#pragma once
// Small time helpers of the log: system time, local broken-down time and day numbers.
#include <time.h>

#include <cstdint>

namespace debug_log_detail {

// System time in 100-ns units since 1970-01-01 UTC.
inline int64_t SystemNow100ns() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
}

// Local time of a 100-ns stamp, with its milliseconds.
inline void LocalParts(int64_t t100ns, struct tm& out, int& ms) {
  time_t seconds = static_cast<time_t>(t100ns / 10000000);
  ms = static_cast<int>((t100ns / 10000) % 1000);
  localtime_r(&seconds, &out);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
inline int64_t DayNumber(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

uint32_t CurrentThreadId();

}  // namespace debug_log_detail
