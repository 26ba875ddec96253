/*
 * Converts performance counter ticks, scales 64-bit numbers, streams local times, and fills,
 * prints and parses calendar fields. UnpackedValue takes its fields from the system clock or from
 * text, and its formatters chain because each returns the position after what it wrote. The
 * parsers check digits and separators but no calendar ranges, so GetDateAsInteger tests the year
 * and month itself. ScopedDuration uses the tick conversions to log scopes that reach a threshold.
 */
#include "base/time_utils.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "base/process_log.h"
#include "base/string_format.h"
#include "platform/perf_counter.h"

namespace cmn {

uint64_t GetPerfCounter() { return platform::ReadPerfCounter(); }
uint64_t GetPerfFrequency() { return platform::kPerfCounterFrequency; }

// These conversions multiply before they divide, so only the final result is cut to a whole
// number; the product has to fit 64 bits.
uint64_t MsToPerfTicks(uint64_t ms) { return ms * GetPerfFrequency() / 1000; }
uint64_t PerfTicksToUs(uint64_t ticks) { return ticks * 1'000'000 / GetPerfFrequency(); }
uint64_t PerfTicksToMs(uint64_t ticks) { return ticks * 1000 / GetPerfFrequency(); }

int64_t GetPerfTime100ns() {
  // The counter times 10,000,000 could pass 64 bits, so the product is formed in double.
  return MulDivDouble(static_cast<int64_t>(GetPerfCounter()), 10'000'000,
                      static_cast<int64_t>(GetPerfFrequency()));
}
int64_t GetPerfTimeUs() { return GetPerfTime100ns() / 10; }
int64_t GetPerfTimeMs() {
  return static_cast<int64_t>(static_cast<double>(GetPerfCounter()) /
                              static_cast<double>(GetPerfFrequency()) * 1000.0);
}

uint16_t MakeSeed16FromPerfCounter() {
  const uint64_t c = GetPerfCounter();
  // Folds 64 bits to 32 and then to 16, so high counter bits count as well: 0x0000000100020004
  // gives 0x00020005, then 0x0007.
  const uint32_t x = static_cast<uint32_t>(c >> 32) ^ static_cast<uint32_t>(c);
  return static_cast<uint16_t>((x ^ (x >> 16)) & 0xFFFF);
}

// A zero divisor gives 0. Double holds whole numbers exactly only up to 2^53, so larger products
// are rounded; MulDiv64 is the exact variant.
int64_t MulDivDouble(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  return static_cast<int64_t>(static_cast<double>(a) * static_cast<double>(b) / static_cast<double>(c));
}

// The 128-bit product cannot overflow, and a quotient outside the 64-bit range is clamped to the
// nearest limit. For example, -7 * 1 / 2 gives -3.
int64_t MulDiv64(int64_t a, uint32_t b, uint32_t c) {
  if (a == 0 || c == 0) return 0;
  // Division of __int128 truncates toward zero, as the callers expect for negative positions.
  const __int128 r = static_cast<__int128>(a) * b / c;
  if (r > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (r < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

int64_t GetSteadyClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t GetUtcTime100ns() { return platform::ReadUtcTime100ns(); }

TimeFormat::TimeFormat(int64_t time100ns, const wchar_t* fmt, bool withMs) : withMilliseconds(withMs) {
  const time_t seconds = static_cast<time_t>(time100ns / 10'000'000);
  // A time less than a second from 1970, zero included, gets no format, and the stream operator
  // prints nothing for a null format.
  if (seconds == 0) return;
  if (!localtime_r(&seconds, &local)) return;
  format = fmt;
  // For 12,345,678 units seconds is 1, and 1234 - 1000 leaves 234 ms.
  milliseconds = static_cast<int>(time100ns / 10'000 - static_cast<int64_t>(seconds) * 1000);
}

std::wostream& operator<<(std::wostream& out, const TimeFormat& t) {
  if (!t.format) return out;
  out << std::put_time(&t.local, t.format);
  if (t.withMilliseconds) {
    // setw ends with the next output but setfill stays on the stream, so the fill is set back to a
    // space.
    out << L'.' << std::setw(3) << std::setfill(L'0') << t.milliseconds << std::setfill(L' ');
  }
  return out;
}

}  // namespace cmn

namespace {

// Fills from the right with leading zeros and writes no terminator. Digits beyond the width are
// dropped: 7 in width 2 gives 07, and 2024 gives 24.
template <class Ch>
Ch* PutDigits(Ch* p, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<Ch>('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

// A zero separator leaves the separators out. The returned pointer stands on the terminator, so a
// following part overwrites it; with separators the buffer needs 11 characters.
template <class Ch>
Ch* FormatDateT(const UnpackedValue& v, Ch* p, Ch sep) {
  p = PutDigits(p, v.year, 4);
  if (sep) *p++ = sep;
  p = PutDigits(p, v.month, 2);
  if (sep) *p++ = sep;
  p = PutDigits(p, v.day, 2);
  *p = 0;
  return p;
}

template <class Ch>
Ch* FormatTimeT(const UnpackedValue& v, Ch* p, Ch sep) {
  p = PutDigits(p, v.hour, 2);
  if (sep) *p++ = sep;
  p = PutDigits(p, v.minute, 2);
  if (sep) *p++ = sep;
  p = PutDigits(p, v.second, 2);
  // Milliseconds appear only in the separated form, which needs 13 characters with the terminator;
  // the compact form needs 7.
  if (sep) {
    *p++ = '.';
    p = PutDigits(p, v.milliseconds, 3);
  }
  *p = 0;
  return p;
}

void FillFromTm(UnpackedValue& v, const std::tm& tm, long nsec) {
  // std::tm counts years from 1900 and months from 0.
  v.year = static_cast<uint16_t>(tm.tm_year + 1900);
  v.month = static_cast<uint16_t>(tm.tm_mon + 1);
  v.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  v.day = static_cast<uint16_t>(tm.tm_mday);
  v.hour = static_cast<uint16_t>(tm.tm_hour);
  v.minute = static_cast<uint16_t>(tm.tm_min);
  v.second = static_cast<uint16_t>(tm.tm_sec);
  v.milliseconds = static_cast<uint16_t>(nsec / 1'000'000);
}

// Sets out only when all the digits are there.
bool ReadDigits(std::wstring_view text, size_t pos, int count, uint16_t& out) {
  if (pos + static_cast<size_t>(count) > text.size()) return false;
  unsigned v = 0;
  for (int i = 0; i < count; ++i) {
    const wchar_t c = text[pos + static_cast<size_t>(i)];
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + static_cast<unsigned>(c - L'0');
  }
  out = static_cast<uint16_t>(v);
  return true;
}

bool IsAt(std::wstring_view text, size_t pos, wchar_t c) { return pos < text.size() && text[pos] == c; }

}  // namespace

void UnpackedValue::SetLocalNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  FillFromTm(*this, tm, ts.tv_nsec);
}

void UnpackedValue::SetUtcNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  gmtime_r(&ts.tv_sec, &tm);
  FillFromTm(*this, tm, ts.tv_nsec);
}

wchar_t* UnpackedValue::FormatDate(wchar_t* b, wchar_t s) const { return FormatDateT(*this, b, s); }
char* UnpackedValue::FormatDate(char* b, char s) const { return FormatDateT(*this, b, s); }
wchar_t* UnpackedValue::FormatTime(wchar_t* b, wchar_t s) const { return FormatTimeT(*this, b, s); }
char* UnpackedValue::FormatTime(char* b, char s) const { return FormatTimeT(*this, b, s); }

// The middle character replaces the date's terminator; with both separators the buffer needs 24
// characters.
wchar_t* UnpackedValue::FormatDateTime(wchar_t* b, wchar_t ds, wchar_t ts, wchar_t mid) const {
  b = FormatDateT(*this, b, ds);
  *b++ = mid;
  return FormatTimeT(*this, b, ts);
}

char* UnpackedValue::FormatDateTime(char* b, char ds, char ts, char mid) const {
  b = FormatDateT(*this, b, ds);
  *b++ = mid;
  return FormatTimeT(*this, b, ts);
}

// Gives the form 20240131-235959, 16 characters with the terminator.
wchar_t* UnpackedValue::FormatDateTimeCompact(wchar_t* b) const {
  b = FormatDateT(*this, b, wchar_t{0});
  *b++ = L'-';
  return FormatTimeT(*this, b, wchar_t{0});
}

uint32_t UnpackedValue::GetDateAsInteger() const {
  static const uint32_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (year < 1970) {
    throw std::invalid_argument("UnpackedValue::GetDateAsInteger() : year must not be less 1970");
  }
  // The table has twelve rows; the parsers accept any two digits.
  if (month < 1 || month > 12) {
    throw std::invalid_argument("UnpackedValue::GetDateAsInteger() : month must be 1..12");
  }
  // Counts days from 1970-01-01 in four-year groups of 1461 days that begin with a leap year, the
  // first in 1968. For 2024-03-01 that is 14 * 1461 + 59 + 1 + 0 - 731 = 19783. Taking every
  // fourth year as leap matches the calendar through 2099.
  uint32_t days = ((year - 1968u) / 4u) * 1461u + kDaysBefore[month - 1] + day + (year % 4u) * 365u - 731u;
  // The sum already holds this year's leap day, which has not passed in January or February:
  // 2024-01-01 goes from 19724 to 19723.
  if (year % 4 == 0 && month <= 2) --days;
  return days;
}

uint64_t UnpackedValue::GetSecondsSince1970() const {
  // The fields are taken as they stand, so a value filled by SetLocalNow gives local seconds, not
  // UTC. Milliseconds are dropped.
  return uint64_t{GetDateAsInteger()} * 86400u + hour * 3600u + minute * 60u + second;
}

bool UnpackedValue::ParseDateCompact(std::wstring_view t) {
  // The fields change only after all the parts are read, so a failed parse leaves the value as it
  // was. Text after the eighth character is ignored.
  uint16_t y, m, d;
  if (!ReadDigits(t, 0, 4, y) || !ReadDigits(t, 4, 2, m) || !ReadDigits(t, 6, 2, d)) return false;
  year = y, month = m, day = d;
  return true;
}

bool UnpackedValue::ParseDate(std::wstring_view t, wchar_t sep) {
  uint16_t y, m, d;
  if (!ReadDigits(t, 0, 4, y) || !IsAt(t, 4, sep) || !ReadDigits(t, 5, 2, m) || !IsAt(t, 7, sep) ||
      !ReadDigits(t, 8, 2, d)) {
    return false;
  }
  year = y, month = m, day = d;
  return true;
}

// The milliseconds are required, as in 12:34:56.789, and their separator is a dot whatever sep is.
bool UnpackedValue::ParseTime(std::wstring_view t, wchar_t sep) {
  uint16_t h, mi, s, ms;
  if (!ReadDigits(t, 0, 2, h) || !IsAt(t, 2, sep) || !ReadDigits(t, 3, 2, mi) || !IsAt(t, 5, sep) ||
      !ReadDigits(t, 6, 2, s) || !IsAt(t, 8, L'.') || !ReadDigits(t, 9, 3, ms)) {
    return false;
  }
  hour = h, minute = mi, second = s, milliseconds = ms;
  return true;
}

bool UnpackedValue::ParseDateTime(std::wstring_view t, wchar_t ds, wchar_t ts) {
  // Parses into a copy, so a good date followed by a bad time changes nothing.
  UnpackedValue v = *this;
  if (!v.ParseDate(t, ds) || !IsAt(t, 10, L' ') || t.size() < 11 || !v.ParseTime(t.substr(11), ts)) {
    return false;
  }
  *this = v;
  return true;
}

ScopedDuration::ScopedDuration(const wchar_t* label, std::chrono::milliseconds threshold)
    : start_(cmn::GetPerfCounter()), threshold_(threshold), label_(label) {}

ScopedDuration::~ScopedDuration() {
  const uint64_t elapsed = cmn::GetPerfCounter() - start_;
  // A negative threshold counts as 0, which logs every scope; cast directly to unsigned it would
  // become a huge limit.
  if (elapsed < cmn::MsToPerfTicks(static_cast<uint64_t>(std::max<int64_t>(threshold_.count(), 0)))) {
    return;
  }
  auto log = cmn::GetProcessLog();
  if (!log) return;
  // An exception leaving a destructor would terminate the process, so a failure to format or write
  // costs only the line.
  try {
    log->Write(0, StringFormat(L"DURATION: %d ms : %ls", static_cast<int>(cmn::PerfTicksToMs(elapsed)),
                               label_ ? label_ : L""));
  } catch (...) {
  }
}
