/*
 * Checks wide and narrow formatting: common conversions, long results, and the empty string that a
 * failed conversion or a null format gives.
 */
#include "base/string_format.h"

#include <gtest/gtest.h>

namespace {

TEST(StringFormatTest, FormatsTheUsualConversions) {
  EXPECT_EQ(StringFormat(L"plain"), L"plain");
  EXPECT_EQ(StringFormat(L"%ls: TCP socket %d (%08X)", L"Mgr", 7, 0xABCu), L"Mgr: TCP socket 7 (00000ABC)");
  EXPECT_EQ(StringFormat(L"%02u|%3d|%zu", 5u, 4, size_t{9}), L"05|  4|9");
  EXPECT_EQ(StringFormat(L""), L"");
}

TEST(StringFormatTest, LongTextsGrowTheBuffer) {
  // The brackets add two characters, so even 511 overflows the first buffer of 512. The buffer
  // grows fourfold each time: 5000 takes two steps (2048, 8192) and 300000 takes five.
  for (size_t len : {511u, 512u, 513u, 5000u, 300000u}) {
    std::wstring big(len, L'x');
    std::wstring out = StringFormat(L"<%ls>", big.c_str());
    ASSERT_EQ(out.size(), len + 2);
    EXPECT_EQ(out, L"<" + big + L">");
  }
}

TEST(StringFormatTest, FormatterFailureGivesEmpty) {
  // A narrow argument that is not valid in the C locale's encoding cannot be converted.
  EXPECT_EQ(StringFormat(L"a%sb", "\xFF\xFE"), L"");
  EXPECT_EQ(StringFormat(static_cast<const wchar_t*>(nullptr)), L"");
}

TEST(StringFormatTest, NarrowForm) {
  EXPECT_EQ(StringFormat("%s=%d", "a", 5), "a=5");
  std::string big(100000, 'y');
  EXPECT_EQ(StringFormat("%s!", big.c_str()).size(), big.size() + 1);
  EXPECT_EQ(StringFormat(""), "");
}

}  // namespace
