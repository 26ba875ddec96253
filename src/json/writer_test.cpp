/*
 * Checks the text that JSON::Value writes: member order, escapes, the layout of reals, and the
 * values it refuses. Exact strings cover the fixed cases, while many generated doubles are
 * formatted and read back to compare their bits. The UTF-8 output is not spelled out but compared
 * with the converted wide output, so the wide tests vouch for both.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/string_utils.h"
#include "json/value.h"
#include "real_format.h"

namespace JSON {
namespace {

// Goes through Value, so the layout cases test the whole path of a real and not just FormatReal.
std::wstring RealText(double v) {
  Value x;
  x = v;
  return x.ToString();
}

TEST(JsonWriter, CompactTextInKeyOrder) {
  Value v;
  v[L"b"] = 1;
  v[L"a"][0] = true;
  v[L"a"][1] = false;
  EXPECT_EQ(v.ToString(), L"{\"a\":[true,false],\"b\":1}");
  Value empty;
  empty.MakeObject();
  EXPECT_EQ(empty.ToString(), L"{}");
  empty[L"e"].MakeArray();
  EXPECT_EQ(empty.ToString(), L"{\"e\":[]}");
  Value u;
  // Integers are written as signed 64-bit numbers, so all ones comes out as -1.
  u = uint64_t{0xFFFFFFFFFFFFFFFFull};
  EXPECT_EQ(u.ToString(), L"-1");
  u = int64_t{INT64_MIN};
  EXPECT_EQ(u.ToString(), L"-9223372036854775808");
}

TEST(JsonWriter, StringEscapes) {
  Value v;
  // Controls are added one at a time, since a hex escape in a literal would swallow hex digits
  // that follow it.
  std::wstring s = L"/\"\\";
  s += wchar_t(0x1B);
  s += wchar_t(0x01);
  s += wchar_t(0x1F);
  s += L"\b\t\n\f\r";
  s += wchar_t(0x7F);
  s += wchar_t(0xE9);
  s += wchar_t(0x1F600);
  s += wchar_t(0);
  v = s;
  std::wstring expected = L"\"\\/\\\"\\\\\\u001B\\u0001\\u001F\\b\\t\\n\\f\\r";
  // Delete and characters past ASCII are written as they are.
  expected += wchar_t(0x7F);
  expected += wchar_t(0xE9);
  expected += wchar_t(0x1F600);
  expected += L"\\u0000\"";
  EXPECT_EQ(v.ToString(), expected);
}

TEST(JsonWriter, RealLayout) {
  // The neighbours 1e15 and 1e16, and 0.000001 and 1e-7, mark where the layout changes to an
  // exponent. Whole numbers keep \".0\" so that they read back as reals, and the sign of -0.0
  // survives.
  const struct {
    double value;
    const wchar_t* text;
  } cases[] = {
      {0.1, L"0.1"},
      {100.0, L"100.0"},
      {1e15, L"1000000000000000.0"},
      {1e16, L"1e16"},
      {123456.789, L"123456.789"},
      {0.000001, L"0.000001"},
      {0.0000001, L"1e-7"},
      {0.00012, L"0.00012"},
      {1.5e-7, L"1.5e-7"},
      {12.34, L"12.34"},
      {0.5, L"0.5"},
      {-2.5, L"-2.5"},
      {0.0, L"0.0"},
      {-0.0, L"-0.0"},
      {5e-324, L"5e-324"},
      {1.7976931348623157e308, L"1.7976931348623157e308"},
      {123.0, L"123.0"},
      {1e100, L"1e100"},
  };
  for (const auto& c : cases) EXPECT_EQ(RealText(c.value), c.text) << c.value;
}

TEST(JsonWriter, UndefinedAndNonFiniteAreRefused) {
  Value v;
  v[L"a"] = 1;
  // Access alone creates the member and leaves it undefined.
  v[L"b"];
  EXPECT_THROW(v.ToString(), Exception);
  std::wstring target = L"prefix";
  try {
    v.AppendText(target);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "JSON value undefined: cannot generate text representation");
  }
  // AppendText does not roll back: everything before the undefined member is still there, after
  // the prefix.
  EXPECT_EQ(target, L"prefix{\"a\":1,\"b\":");
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    Value r;
    r[0] = bad;
    EXPECT_THROW(r.ToString(), Exception);
  }
}

// Random doubles over the whole bit range, finite only.
double RandomDouble(std::mt19937_64& rng) {
  for (;;) {
    const uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Infinities and NaN are drawn again, as the writer refuses them.
    if (std::isfinite(d)) return d;
  }
}

// Every real the writer prints reads back bit for bit and always has '.' or 'e'. Its digits are
// Grisu2's: never fewer than the shortest that std::to_chars finds and almost always as many,
// but the last digit is not always the closest one (no weeding after nine fractional digits),
// so std::to_chars cannot stand in for it.
TEST(JsonWriter, RealsRoundTripWithNearShortestDigits) {
  std::mt19937_64 rng(20261213);
  int sameLength = 0;
  int sameDigits = 0;
  const int kCount = 200000;
  for (int i = 0; i < kCount; ++i) {
    // Random bits mostly give huge or tiny numbers, so every fourth value is a 53-bit integer
    // divided by a power of two up to 2^79, which covers ordinary sizes.
    double v = i % 4 == 0 ? std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80))
                          : RandomDouble(rng);
    char text[40];
    const size_t n = detail::FormatReal(v, text);
    // Without a point or an exponent the text would read back as an integer.
    ASSERT_TRUE(std::memchr(text, '.', n) || std::memchr(text, 'e', n)) << std::string(text, n);
    double back = 0;
    auto [ptr, ec] = std::from_chars(text, text + n, back);
    ASSERT_EQ(ec, std::errc()) << std::string(text, n);
    ASSERT_EQ(ptr, text + n);
    uint64_t a, b;
    std::memcpy(&a, &v, 8);
    std::memcpy(&b, &back, 8);
    // Comparing bits instead of values also tells -0.0 from 0.0.
    ASSERT_EQ(a, b) << std::string(text, n);

    if (v == 0) continue;
    char grisu[20];
    int k = 0;
    const int len = detail::Grisu2Digits(std::fabs(v), grisu, k);
    char sci[40];
    auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(v), std::chars_format::scientific);
    std::string shortest;
    // Leaves just the digits of the scientific form: 1.25e+02 becomes 125.
    for (const char* p = sci; p < res.ptr && *p != 'e'; ++p)
      if (*p != '.') shortest += *p;
    ASSERT_GE(len, static_cast<int>(shortest.size()));
    if (len == static_cast<int>(shortest.size())) ++sameLength;
    if (std::string(grisu, len) == shortest) ++sameDigits;
  }
  // At least 99 of 100 must match in length, so more than 198000 of the 200000; the count of equal
  // digits is only printed.
  EXPECT_GT(sameLength, kCount * 99 / 100);
  std::printf("Grisu2 vs shortest digits over %d doubles: same length %d, same digits %d\n", kCount,
              sameLength, sameDigits);
}

// The direct UTF-8 text is the wide text converted, also for characters UTF-8 cannot carry (the
// whole text is then empty) and for negative ones (escaped like controls).
TEST(JsonWriter, Utf8TextIsTheWideTextConverted) {
  const std::wstring cases[] = {
      L"plain",           L"\u00e9t\u00e9 \u20ac \U0001F600", std::wstring(1, wchar_t(0x7F)),
      L"\"/\\\b\f\n\r\t", std::wstring(1, wchar_t(0x01)) + L"\x1F",  std::wstring(1, wchar_t(0xD800)),
      std::wstring(1, wchar_t(0xDFFF)), std::wstring(1, wchar_t(0x110000)), std::wstring(1, wchar_t(-5)),
      std::wstring(1, wchar_t(0xFFFF)) + wchar_t(0x10FFFF), std::wstring(300, L'x'),
  };
  for (const std::wstring& text : cases) {
    Value v;
    // The text serves as a value and as a key, since both are escaped.
    v[L"k"] = text;
    v[text] = 1.5;
    // Writing index 2 first creates elements 0 and 1 undefined; they are filled next, or the
    // writer would throw.
    v[L"n"][2] = -42;
    v[L"n"][0] = true;
    v[L"n"][1].SetType(ValueType::Object);
    (v[L"l"] = 0).SetType(ValueType::Integer);
    EXPECT_EQ(v.ToUtf8String(), cmn::WideToUtf8(v.ToString())) << cmn::WideToUtf8(v.ToString());
  }
  Value big;
  // 5000 strings are far more than the sink's first 4096 bytes, so it has to grow and move its
  // text along the way.
  for (int i = 0; i < 5000; ++i) big[i] = std::wstring(L"\u00fc") + std::to_wstring(i);
  EXPECT_EQ(big.ToUtf8String(), cmn::WideToUtf8(big.ToString()));
  Value undefined;
  undefined[L"a"];
  EXPECT_THROW(undefined.ToUtf8String(), Exception);
  Value infinite;
  infinite[0] = std::numeric_limits<double>::infinity();
  EXPECT_THROW(infinite.ToUtf8String(), Exception);
}

}  // namespace
}  // namespace JSON
