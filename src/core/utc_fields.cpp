/*
 * Splits a count of seconds into calendar date, weekday and time of day using integer arithmetic
 * alone, with no time zone or C library call.
 */
#include "utc_fields.h"

namespace Storage::detail {

UnpackedValue UtcFields(int64_t seconds) {
  // Civil date from days since 1970 (proleptic Gregorian).
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  // Days are rounded down, so the rest stays within 0 to 86399: second -1 is day -1 with rest
  // 86399, or 23:59:59.
  int64_t rest = seconds - days * 86400;
  UnpackedValue u;
  u.dayOfWeek = uint16_t((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  // Counting from 1 March of year 0 puts the leap day last in its year. Day 0 gives era 4, year
  // 369 of it and month index 10, which is January 1970 after the year is raised by one.
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  u.year = uint16_t(y);
  u.month = uint16_t(m);
  u.day = uint16_t(d);
  u.hour = uint16_t(rest / 3600);
  u.minute = uint16_t(rest % 3600 / 60);
  u.second = uint16_t(rest % 60);
  return u;
}

}  // namespace Storage::detail
