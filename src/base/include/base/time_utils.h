#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string_view>

namespace cmn {

// Performance counter: CLOCK_MONOTONIC as a fixed 10 MHz counter (100 ns ticks); 0 on failure.
uint64_t GetPerfCounter();
uint64_t GetPerfFrequency();
// Interval conversions multiply first to keep sub-tick precision.
uint64_t MsToPerfTicks(uint64_t ms);
uint64_t PerfTicksToUs(uint64_t ticks);
uint64_t PerfTicksToMs(uint64_t ticks);
int64_t GetPerfTime100ns();
int64_t GetPerfTimeUs();
int64_t GetPerfTimeMs();
// Low 16 bits of the counter folded over itself.
uint16_t MakeSeed16FromPerfCounter();

// a * b / c in double precision, truncated; 0 when c is 0.
int64_t MulDivDouble(int64_t a, int64_t b, int64_t c);
// a * b / c exact (128-bit intermediate), truncated toward zero; saturates at the int64 range;
// 0 when c is 0.
int64_t MulDiv64(int64_t a, uint32_t b, uint32_t c);

// std::chrono::steady_clock in milliseconds.
int64_t GetSteadyClockMs();

// System time in 100 ns units since 1970-01-01 UTC.
int64_t GetUtcTime100ns();

// Local-time text for wide streams: "%Y/%m/%d %H:%M:%S" and the like; a time 0 prints nothing.
struct TimeFormat {
  TimeFormat(int64_t time100ns, const wchar_t* format, bool withMilliseconds = true);
  std::tm local{};
  const wchar_t* format = nullptr;
  bool withMilliseconds = false;
  int milliseconds = 0;
};
std::wostream& operator<<(std::wostream& out, const TimeFormat& t);

}  // namespace cmn

// Date and time fields in the order year, month, day of week, day, hour, minute, second, ms.
struct UnpackedValue {
  uint16_t year = 0;
  uint16_t month = 0;      // 1-12
  uint16_t dayOfWeek = 0;  // 0 = Sunday
  uint16_t day = 0;        // 1-31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;

  void SetLocalNow();
  void SetUtcNow();

  // Each writes a NUL-terminated text and returns the position of the NUL. A separator of 0 is
  // left out; FormatTime writes the milliseconds only with a separator.
  wchar_t* FormatDate(wchar_t* buffer, wchar_t separator) const;
  char* FormatDate(char* buffer, char separator) const;
  wchar_t* FormatTime(wchar_t* buffer, wchar_t separator) const;
  char* FormatTime(char* buffer, char separator) const;
  wchar_t* FormatDateTime(wchar_t* buffer, wchar_t dateSeparator, wchar_t timeSeparator,
                          wchar_t middle) const;
  char* FormatDateTime(char* buffer, char dateSeparator, char timeSeparator, char middle) const;
  // YYYYMMDD-HHMMSS
  wchar_t* FormatDateTimeCompact(wchar_t* buffer) const;

  // Days since 1970-01-01 (every fourth year a leap year: exact until 2100-02-28). Throws
  // std::invalid_argument for a year before 1970 or a month outside 1-12.
  uint32_t GetDateAsInteger() const;
  uint64_t GetSecondsSince1970() const;

  // Parse the start of the text; digits and exactly the given separators, no range checks; on
  // failure no field changes.
  bool ParseDateCompact(std::wstring_view text);
  bool ParseDate(std::wstring_view text, wchar_t separator);
  bool ParseTime(std::wstring_view text, wchar_t separator);
  // Date, one blank, time.
  bool ParseDateTime(std::wstring_view text, wchar_t dateSeparator, wchar_t timeSeparator);
};

// Writes "DURATION: <ms> ms : <label>" at level 0 when the scope lasted the threshold or longer.
class ScopedDuration {
 public:
  static constexpr std::chrono::milliseconds kDefaultThreshold{5};
  explicit ScopedDuration(const wchar_t* label, std::chrono::milliseconds threshold = kDefaultThreshold);
  ~ScopedDuration();
  ScopedDuration(const ScopedDuration&) = delete;
  ScopedDuration& operator=(const ScopedDuration&) = delete;

 private:
  uint64_t start_;
  std::chrono::milliseconds threshold_;
  const wchar_t* label_;
};
