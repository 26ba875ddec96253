/*
 * Pins the exact output of the path, UTF-8, splitting and number-text helpers by comparing calls
 * with literal expected values. Path and conversion cases mostly sit in tables walked by a loop,
 * while single calls cover the remaining edge cases. Each test builds its own inputs, so the order
 * of the tests does not matter. Wide expectations hold one code point per wchar_t, so the suite
 * relies on a 32-bit wchar_t.
 */
#include "base/string_utils.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A ".." removes the component before it and stays when none is left: in "a/b/../../.." the first
// two remove b and a, and the third remains as "..". Backslashes come out as '/', but doubled
// slashes are not merged.
TEST(NormalizePathTest, Table) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"", L""},
      {L"/a/./b/../c", L"/a/c"},
      {L"\\a\\.\\b\\..\\c", L"/a/c"},
      {L"a/../b", L"b"},
      {L"a\\..\\b", L"b"},
      {L"../x", L"../x"},
      {L"../../x/y/..", L"../../x"},
      {L"/../x", L"/../x"},
      {L"/a/..", L"/"},
      {L"/a/b/..", L"/a"},
      {L"/", L"/"},
      {L".", L""},
      {L"./a", L"a"},
      {L"a/.", L"a"},
      {L"/a/", L"/a/"},
      {L"a//b", L"a//b"},
      {L"x/a/../..", L""},
      {L"a/b/../../..", L".."},
      {L"//srv/share/../x", L"//srv/x"},
  };
  for (const auto& c : cases) {
    // NormalizePath edits its argument in place, so each case works on a copy and the input stays
    // available for the failure message.
    std::wstring p = c.in;
    cmn::NormalizePath(p);
    EXPECT_EQ(p, c.out) << "input: " << cmn::WideToUtf8(c.in);
  }
}

TEST(PathTest, SeparatorsAndComponents) {
  // The join reuses a trailing separator of either kind and drops one at the end of the second
  // part. An empty first part still gets a separator, which turns "b" into the absolute "/b".
  EXPECT_EQ(cmn::CombinePaths(L"/a/", L"b"), L"/a/b");
  EXPECT_EQ(cmn::CombinePaths(L"/a", L"b/"), L"/a/b");
  EXPECT_EQ(cmn::CombinePaths(L"/a\\", L"b"), L"/a\\b");
  EXPECT_EQ(cmn::CombinePaths(L"", L"b"), L"/b");
  EXPECT_EQ(cmn::CombinePaths(L"a", L""), L"a/");

  EXPECT_EQ(cmn::GetLastPathComponent(L"a/b/"), L"b");
  EXPECT_EQ(cmn::GetLastPathComponent(L"/a/b"), L"b");
  // Without a separator the result is empty, not the whole text.
  EXPECT_EQ(cmn::GetLastPathComponent(L"abc"), L"");
  EXPECT_EQ(cmn::GetLastPathComponent(L"a\\b"), L"b");

  EXPECT_EQ(cmn::GetParentPath(L"/a/b"), L"/a");
  EXPECT_EQ(cmn::GetParentPath(L"/x"), L"");
  EXPECT_EQ(cmn::GetParentPath(L"x"), L"");

  std::wstring w = L"/a/b//";
  cmn::RemoveTrailingSeparator(w);
  EXPECT_EQ(w, L"/a/b/");  // only one separator goes
  // The terminating NUL has to be pushed separately because the literal constructor stops before
  // it. Removal must see past it: the three characters 'a', '/', NUL shrink to "a".
  std::string n("a/");
  n.push_back('\0');
  cmn::RemoveTrailingSeparator(n);
  EXPECT_EQ(n, "a");

  std::wstring e;
  cmn::AppendSeparator(e);
  EXPECT_EQ(e, L"/");
  EXPECT_EQ(cmn::AddTrailingSeparator(std::string("a")), "a/");
  EXPECT_EQ(cmn::AddTrailingSeparator(std::wstring(L"a/")), L"a/");
}

// The values sit on both sides of each length change: 0x7F/0x80 for one to two bytes, 0x7FF/0x800
// for two to three, 0xFFFF/0x10000 for three to four.
TEST(Utf8Test, AllSequenceLengthsBothWays) {
  const struct {
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {L"A", "A"},
      {std::wstring(1, 0x7F), "\x7F"},
      {std::wstring(1, 0x80), "\xC2\x80"},
      {std::wstring(1, 0xE9), "\xC3\xA9"},
      {std::wstring(1, 0x7FF), "\xDF\xBF"},
      {std::wstring(1, 0x800), "\xE0\xA0\x80"},
      {std::wstring(1, 0x20AC), "\xE2\x82\xAC"},
      {std::wstring(1, 0xFFFF), "\xEF\xBF\xBF"},
      {std::wstring(1, 0x10000), "\xF0\x90\x80\x80"},
      {std::wstring(1, 0x1F600), "\xF0\x9F\x98\x80"},
      {std::wstring(1, 0x10FFFF), "\xF4\x8F\xBF\xBF"},
      {std::wstring(L"a") + wchar_t(0x444) + wchar_t(0x1F600) + L"z", "a\xD1\x84\xF0\x9F\x98\x80z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cmn::WideToUtf8(c.wide), c.utf8);
    EXPECT_EQ(cmn::Utf8ToWide(c.utf8), c.wide);
  }
  EXPECT_EQ(cmn::Utf8ToWide("\xF0\x9F\x98\x80").size(), 1u);
}

TEST(Utf8Test, InvalidBytesBecomeQuestionMarks) {
  const struct {
    std::string utf8;
    const wchar_t* wide;
  } cases[] = {
      {"\x41\xFF\x42", L"A?B"},
      {"\x80", L"?"},                 // lone continuation byte
      {"\xC3", L"?"},                 // truncated
      {"\xE2\x82", L"??"},            // truncated three-byte form
      {"\xC0\xAF", L"??"},            // overlong '/'
      {"\xED\xA0\x80", L"???"},       // surrogate
      {"\xF4\x90\x80\x80", L"????"},  // above U+10FFFF
      {"\xC3"
       "A",
       L"?A"},
  };
  for (const auto& c : cases) EXPECT_EQ(cmn::Utf8ToWide(c.utf8), c.wide);
  // Valid characters around a bad byte survive.
  EXPECT_EQ(cmn::Utf8ToWide("\xC3\xA9\xFF"), std::wstring(1, 0xE9) + L"?");
}

// One bad code point voids the whole result; the valid "ok" before it is not returned. An empty
// input also gives "", so the result alone cannot tell failure from empty text.
TEST(Utf8Test, UnencodableWideTextGivesEmpty) {
  EXPECT_EQ(cmn::WideToUtf8(std::wstring(L"ok") + wchar_t(0x110000)), "");
  EXPECT_EQ(cmn::WideToUtf8(std::wstring(L"ok") + wchar_t(0xD800)), "");
  EXPECT_EQ(cmn::WideToUtf8(std::wstring(1, static_cast<wchar_t>(-1))), "");
  EXPECT_EQ(cmn::WideToUtf8(L""), "");
}

// The decoder takes ASCII eight bytes at a time; a character or a bad byte at every offset
// of a longer text must come out the same as alone.
TEST(Utf8Test, NonAsciiAtEveryOffsetOfLongText) {
  // With 24 ASCII characters around it, the inserted sequence visits each position of three
  // eight-byte blocks, and at 24 it ends the text.
  for (size_t at = 0; at <= 24; ++at) {
    const std::string head(at, 'a');
    const std::string tail(24 - at, 'b');
    const std::wstring wideHead(at, L'a');
    const std::wstring wideTail(24 - at, L'b');
    EXPECT_EQ(cmn::Utf8ToWide(head + "\xC3\xA9" + tail), wideHead + wchar_t(0xE9) + wideTail) << at;
    EXPECT_EQ(cmn::Utf8ToWide(head + "\xF0\x9F\x98\x80" + tail), wideHead + wchar_t(0x1F600) + wideTail);
    EXPECT_EQ(cmn::Utf8ToWide(head + "\xFF" + tail), wideHead + L"?" + wideTail);
    EXPECT_EQ(cmn::Utf8ToWide(head + "\xE2\x82"), wideHead + L"??");
    EXPECT_EQ(cmn::WideToUtf8(wideHead + wchar_t(0x20AC) + wideTail), head + "\xE2\x82\xAC" + tail);
  }
}

TEST(Utf8Test, AppendFormsKeepWhatIsThere) {
  std::wstring wide = L"x";
  cmn::AppendUtf8ToWide("\xD1\x84y", wide);
  EXPECT_EQ(wide, std::wstring(L"x") + wchar_t(0x444) + L"y");
  std::string utf8 = "x";
  EXPECT_TRUE(cmn::AppendWideToUtf8(std::wstring(1, 0x444), utf8));
  EXPECT_EQ(utf8, "x\xD1\x84");
  // A failed append must leave the target as it was, without the "ok" that precedes the bad value.
  EXPECT_FALSE(cmn::AppendWideToUtf8(std::wstring(L"ok") + wchar_t(0xDC00), utf8));
  EXPECT_EQ(utf8, "x\xD1\x84");
}

TEST(SplitStringTest, ReadsLikeGetline) {
  using V = std::vector<std::wstring>;
  EXPECT_EQ(cmn::SplitString(L"", L'.'), V{});
  EXPECT_EQ(cmn::SplitString(L"10.0.0.1", L'.'), (V{L"10", L"0", L"0", L"1"}));
  EXPECT_EQ(cmn::SplitString(L"a;;b", L';'), (V{L"a", L"", L"b"}));
  // A trailing delimiter adds no empty field, whereas a leading or doubled one does.
  EXPECT_EQ(cmn::SplitString(L"a;", L';'), V{L"a"});
  EXPECT_EQ(cmn::SplitString(L";a", L';'), (V{L"", L"a"}));
}

TEST(NumberTextTest, DecimalAndHex) {
  wchar_t buf[32];
  EXPECT_STREQ(cmn::Int64ToText(0, buf), L"0");
  EXPECT_STREQ(cmn::Int64ToText(-42, buf), L"-42");
  // The magnitude of INT64_MIN does not fit in int64_t, so a plain negation before formatting
  // would overflow.
  EXPECT_STREQ(cmn::Int64ToText(INT64_MIN, buf), L"-9223372036854775808");
  EXPECT_STREQ(cmn::Int64ToText(INT64_MAX, buf), L"9223372036854775807");
  EXPECT_STREQ(cmn::UInt32ToText(4294967295u, buf), L"4294967295");
  EXPECT_STREQ(cmn::UInt64ToText(UINT64_MAX, buf), L"18446744073709551615");
  EXPECT_STREQ(cmn::UInt32ToHex8(0xABCu, buf), L"00000ABC");
  EXPECT_STREQ(cmn::UInt32ToHex8(0xFFFFFFFFu, buf), L"FFFFFFFF");
}

}  // namespace
