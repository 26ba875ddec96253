/*
 * Exercises the clock helpers, the 64-bit scaling functions, the calendar structure with its
 * formatters and parsers, the stream time formatter and the scoped duration logger. Conversions
 * are compared with fixed results, while the clock readings are checked for order and bounds
 * because they vary. The parser and formatter tests reuse one value from step to step, so the
 * order of their statements matters. The duration test counts what reaches a fake process log.
 */
#include "base/time_utils.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <thread>

#include "testing/fake_process_log.h"

namespace {

UnpackedValue Date(uint16_t y, uint16_t m, uint16_t d) {
  UnpackedValue v;
  v.year = y, v.month = m, v.day = d;
  return v;
}

TEST(PerfCounterTest, TenMegahertzConversions) {
  EXPECT_EQ(cmn::GetPerfFrequency(), 10'000'000u);
  EXPECT_EQ(cmn::PerfTicksToMs(10'000'000), 1000u);
  EXPECT_EQ(cmn::PerfTicksToMs(49'999), 4u);  // cut to whole milliseconds
  EXPECT_EQ(cmn::PerfTicksToUs(15), 1u);
  EXPECT_EQ(cmn::MsToPerfTicks(5), 50'000u);
  const uint64_t a = cmn::GetPerfCounter();
  const uint64_t b = cmn::GetPerfCounter();
  EXPECT_GT(a, 0u);
  EXPECT_GE(b, a);
  // This is 1.6e9 seconds, which counted from 1970 falls in September 2020, so a host whose clock
  // is set earlier fails here.
  EXPECT_GT(cmn::GetUtcTime100ns(), int64_t{16'000'000'000'000'000});
  const int64_t s1 = cmn::GetSteadyClockMs();
  EXPECT_GE(cmn::GetSteadyClockMs(), s1);
  const int64_t us = cmn::GetPerfTimeUs();
  const int64_t ms = cmn::GetPerfTimeMs();
  EXPECT_GE(ms, us / 1000);
  EXPECT_LT(ms - us / 1000, 1000);  // same clock, read one after the other
}

TEST(MulDivTest, TruncatesTowardZeroAndDoesNotOverflow) {
  // -30 / 4 is -7.5, and rounding down instead of toward zero would give -8.
  EXPECT_EQ(cmn::MulDiv64(-10, 3, 4), -7);
  EXPECT_EQ(cmn::MulDiv64(10, 3, 4), 7);
  EXPECT_EQ(cmn::MulDiv64(0, 3, 4), 0);
  EXPECT_EQ(cmn::MulDiv64(5, 3, 0), 0);
  // Ten years of 100 ns ticks scaled by a sample rate: a * b alone is far past 64 bits.
  const int64_t tenYears = int64_t{10} * 365 * 86400 * 10'000'000;
  EXPECT_EQ(cmn::MulDiv64(tenYears, 48000, 10'000'000), int64_t{10} * 365 * 86400 * 48000);
  EXPECT_EQ(cmn::MulDiv64(-tenYears, 4'000'000'000u, 4'000'000'000u), -tenYears);
  // The ratio is barely above 1 and adds about 734'000 to the input, so the expected value is
  // worked out in exact 128-bit arithmetic.
  EXPECT_EQ(cmn::MulDiv64(tenYears + 7, 0xFFFFFFFFu, 0xFFFFFFFEu),
            static_cast<int64_t>(static_cast<__int128>(tenYears + 7) * 0xFFFFFFFFu / 0xFFFFFFFEu));
  EXPECT_EQ(cmn::MulDiv64(INT64_MAX, 2, 1), INT64_MAX);  // saturates
  EXPECT_EQ(cmn::MulDivDouble(10, 3, 4), 7);
  EXPECT_EQ(cmn::MulDivDouble(10, 3, 0), 0);
}

TEST(UnpackedValueTest, DateAsInteger) {
  // 1972-02-29 is 730 + 31 + 28 = 789, and the day after it must be 790. The 2000 row needs 2000
  // counted as a leap year: 10957 days to January 1, then 31 + 29.
  const struct {
    uint16_t y, m, d;
    uint32_t days;
  } cases[] = {{1970, 1, 1, 0},     {1970, 1, 2, 1},       {1972, 2, 29, 789},  {1972, 3, 1, 790},
               {2000, 3, 1, 11017}, {2024, 12, 31, 20088}, {2100, 2, 28, 47540}};
  for (const auto& c : cases) EXPECT_EQ(Date(c.y, c.m, c.d).GetDateAsInteger(), c.days) << c.y;
  try {
    Date(1969, 12, 31).GetDateAsInteger();
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "UnpackedValue::GetDateAsInteger() : year must not be less 1970");
  }
  EXPECT_THROW(Date(2024, 13, 1).GetDateAsInteger(), std::invalid_argument);
  UnpackedValue v = Date(1970, 1, 2);
  v.hour = 1, v.minute = 2, v.second = 3;
  EXPECT_EQ(v.GetSecondsSince1970(), 86400u + 3723u);
}

TEST(UnpackedValueTest, Formats) {
  UnpackedValue v = Date(2024, 1, 2);
  v.hour = 3, v.minute = 4, v.second = 5, v.milliseconds = 7;
  wchar_t w[64];
  char n[64];
  // The return value points at the terminator: 8 date digits, a dash and 6 time digits make 15.
  EXPECT_EQ(v.FormatDateTimeCompact(w) - w, 15);
  EXPECT_STREQ(w, L"20240102-030405");
  v.FormatDateTime(w, L'-', L'_', L' ');
  EXPECT_STREQ(w, L"2024-01-02 03_04_05.007");
  v.FormatDate(n, '.');
  EXPECT_STREQ(n, "2024.01.02");
  // Separator 0 means none; written out, it would end the string after the year.
  v.FormatDate(w, 0);
  EXPECT_STREQ(w, L"20240102");
  v.hour = 9, v.minute = 5, v.second = 3;
  v.FormatTime(w, L':');
  EXPECT_STREQ(w, L"09:05:03.007");
  v.FormatTime(n, 0);
  EXPECT_STREQ(n, "090503");
}

TEST(UnpackedValueTest, ParsersAcceptOnlyTheExactShape) {
  UnpackedValue v;
  EXPECT_TRUE(v.ParseDate(L"2024-05-01", L'-'));
  EXPECT_EQ(v.year, 2024);
  EXPECT_EQ(v.month, 5);
  EXPECT_EQ(v.day, 1);
  const UnpackedValue before = v;
  const struct { const wchar_t* text; } badDates[] = {{L"2024-05-01"}, {L"2024.05"}, {L"20x4.05.01"}, {L""}};
  for (const auto& c : badDates) {
    EXPECT_FALSE(v.ParseDate(c.text, L'.'));
    EXPECT_EQ(v.year, before.year);
    EXPECT_EQ(v.month, before.month);
  }
  EXPECT_TRUE(v.ParseDate(L"2024.13.01", L'.'));  // no range checks
  EXPECT_EQ(v.month, 13);

  EXPECT_TRUE(v.ParseDateCompact(L"19991231"));
  EXPECT_EQ(v.year, 1999);
  EXPECT_FALSE(v.ParseDateCompact(L"1999123"));

  EXPECT_TRUE(v.ParseTime(L"13_45_07.123", L'_'));
  EXPECT_EQ(v.milliseconds, 123);
  EXPECT_FALSE(v.ParseTime(L"13_45_07", L'_'));

  EXPECT_TRUE(v.ParseDateTime(L"2024-05-01 13_45_07.123", L'-', L'_'));
  EXPECT_EQ(v.year, 2024);
  EXPECT_EQ(v.hour, 13);
  // The year must differ from the 2024 in the bad texts, or a date stored by a failed parse would
  // go unseen.
  v.ParseDate(L"2000-01-01", L'-');
  for (const wchar_t* bad :
       {L"2024-05-01  13_45_07.123", L"2024-05-01 13_45_07", L"2024-05-01T13_45_07.123"}) {
    EXPECT_FALSE(v.ParseDateTime(bad, L'-', L'_'));
    EXPECT_EQ(v.year, 2000);  // the date stays when the time part fails
  }
}

TEST(TimeFormatTest, ZeroPrintsNothingOtherwiseMilliseconds) {
  std::wostringstream empty;
  empty << cmn::TimeFormat(0, L"%Y/%m/%d %H:%M:%S", true);
  EXPECT_EQ(empty.str(), L"");
  std::wostringstream out;
  // 1.7e9 seconds is mid-November 2023, so the year is the same in every time zone. The extra
  // 1234567 units of 100 ns are 123.4567 ms, cut to 123.
  out << cmn::TimeFormat(int64_t{1'700'000'000} * 10'000'000 + 1234567, L"%Y", true);
  EXPECT_EQ(out.str(), L"2023.123");
  std::wostringstream noMs;
  noMs << cmn::TimeFormat(int64_t{1'700'000'000} * 10'000'000, L" at %Y", false);
  EXPECT_EQ(noMs.str(), L" at 2023");
}

TEST(ScopedDurationTest, WritesOnlyAtOrAboveThreshold) {
  testing_support::ScopedFakeLog fake;
  { ScopedDuration d(L"quick", std::chrono::minutes(1)); }
  EXPECT_EQ(fake.log->Count(), 0u);
  {
    // The sleep lasts at least 3 ms, above the 1 ms threshold, and the entry is written when the
    // block ends.
    ScopedDuration d(L"RtpAudioManager::RecvAudio", std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  ASSERT_EQ(fake.log->Count(), 1u);
  const auto line = fake.log->Entries()[0];
  EXPECT_EQ(line.level, 0);
  EXPECT_EQ(line.text.rfind(L"DURATION: ", 0), 0u);
  EXPECT_NE(line.text.find(L" ms : RtpAudioManager::RecvAudio"), std::wstring::npos);
}

}  // namespace
