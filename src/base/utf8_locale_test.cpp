/*
 * Checks that the status text matches the returned flag, whichever locales the host has, and that
 * a repeated call agrees.
 */
#include "base/utf8_locale.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8LocaleTest, ReportsAMessage) {
  std::string message;
  const bool found = cmn::GetUtf8LocaleStatus(&message);
  EXPECT_EQ(message.rfind(found ? "Init UTF-8 locale OK :" : "Init UTF-8 locale FAIL :", 0), 0u);
  EXPECT_NE(message.find(" Selected Locale: "), std::string::npos);
  EXPECT_EQ(cmn::GetUtf8LocaleStatus(), found);
}

}  // namespace
