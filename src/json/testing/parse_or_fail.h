#pragma once
// Parses a text a test wrote; a text that does not parse fails the test, naming the text.

#include <gtest/gtest.h>

#include <string>

#include "base/string_utils.h"
#include "json/parsing_builder.h"
#include "json/value.h"

namespace JsonTest {

inline JSON::Value ParseOrFail(const std::string& utf8) {
  JSON::Value v;
  EXPECT_TRUE(JSON::ParseUtf8Text(utf8, v)) << utf8;
  return v;
}

inline JSON::Value ParseOrFail(const std::wstring& text) {
  JSON::Value v;
  EXPECT_TRUE(JSON::ParseText(text, v)) << cmn::WideToUtf8(text);
  return v;
}

}  // namespace JsonTest
