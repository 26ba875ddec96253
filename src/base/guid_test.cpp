/*
 * Checks GUID text against the byte layout behind it, then parsing, hashing and the short id.
 * Generated GUIDs test properties that hold for random values, while fixed bytes pin down the
 * exact order.
 */
#include "base/guid.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <set>

namespace {

TEST(GuidTest, TextLayout) {
  for (int i = 0; i < 50; ++i) {
    cmn::Guid g;
    const std::wstring text = cmn::NewGuidString(&g);
    ASSERT_EQ(text.size(), cmn::GetGuidTextLength());
    for (size_t k = 0; k < text.size(); ++k) {
      // Dashes follow bytes 4, 6 and 8: 8 digits, then 8 + 1 + 4 = 13, then 13 + 1 + 4 = 18.
      if (k == 8 || k == 13 || k == 18) {
        EXPECT_EQ(text[k], L'-');
      } else {
        EXPECT_TRUE(std::iswxdigit(text[k]) && !std::iswlower(text[k])) << k;
      }
    }
    // Byte 7 is printed before byte 6, so the version digit lands at index 16.
    EXPECT_EQ(text[16], L'4');
    EXPECT_NE(std::wstring(L"89AB").find(text[19]), std::wstring::npos);
    wchar_t buf[36];
    EXPECT_EQ(text, cmn::GuidToText(g, buf));
  }
}

TEST(GuidTest, ByteOrderOfText) {
  cmn::Guid g;
  for (int i = 0; i < 16; ++i) g.bytes[i] = static_cast<uint8_t>(i + 1);
  wchar_t buf[36];
  EXPECT_STREQ(cmn::GuidToText(g, buf), L"04030201-0605-0807-090A0B0C0D0E0F10");
  // The hash uses memory order, not text order; the sum is 0x1C202428.
  EXPECT_EQ(cmn::GuidHash(g), 0x01020304u + 0x05060708u + 0x090A0B0Cu + 0x0D0E0F10u);
}

TEST(GuidTest, ParseRoundTripsAndRefusesBadText) {
  for (int i = 0; i < 20; ++i) {
    cmn::Guid g, back;
    const std::wstring text = cmn::NewGuidString(&g);
    const wchar_t* end = nullptr;
    EXPECT_TRUE(cmn::ParseGuid(text.c_str(), &back, &end));
    EXPECT_EQ(back, g);
    EXPECT_EQ(end, text.c_str() + text.size());
  }
  cmn::Guid lower;
  EXPECT_TRUE(cmn::ParseGuid(L"04030201-0605-0807-090a0b0c0d0e0f10", &lower));
  EXPECT_EQ(lower.bytes[15], 0x10);

  const wchar_t* bad[] = {
      L"04030201-0605-0807-090A0B0C0D0E0F1G",  // 'G'
      L"G4030201-0605-0807-090A0B0C0D0E0F10",
      L"04030201-0605-0807",                    // ends early
      L"04030201--0605-0807-090A0B0C0D0E0F10",  // empty group
      L"0403020-0605-0807-090A0B0C0D0E0F10",    // odd digit count
      L"",
  };
  for (const wchar_t* text : bad) {
    cmn::Guid g;
    // The filler shows that zeros found later were written by ParseGuid.
    for (auto& b : g.bytes) b = 0xEE;
    EXPECT_FALSE(cmn::ParseGuid(text, &g)) << static_cast<int>(text[0]);
    // Other texts are left out because some keep bytes: the doubled dash stops parsing with the
    // first group stored.
    if (text[0] == L'G' || std::wstring(text).find(L'G') != std::wstring::npos) {
      EXPECT_EQ(g, cmn::Guid{});  // refused and zero-filled
    }
  }
  cmn::Guid partial;
  EXPECT_FALSE(cmn::ParseGuid(L"04030201-0605-0807", &partial));
  EXPECT_EQ(partial.bytes[0], 0x01);
  // Three groups fill bytes 0 to 7, so byte 8 is the first one cleared.
  EXPECT_EQ(partial.bytes[8], 0);  // the rest zero-filled
}

TEST(GuidTest, ShortUniqueIdAndUniqueness) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 200; ++i) {
    const std::wstring id = CorvaneCommon::NewShortUniqueId();
    ASSERT_EQ(id.size(), 9u);
    EXPECT_EQ(id[0], L'#');
    for (size_t k = 1; k < 9; ++k)
      EXPECT_NE(std::wstring(L"0123456789ABCDEF").find(id[k]), std::wstring::npos);
    // insert reports false for a duplicate. Only full GUIDs must differ here, as the 32-bit short
    // ids may repeat.
    EXPECT_TRUE(seen.insert(CorvaneCommon::NewGuidString()).second);
  }
}

}  // namespace
