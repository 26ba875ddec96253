#pragma once
#include <gtest/gtest.h>

#include <string>

#include "json/parsing_builder.h"
#include "json/value.h"

namespace media_test {

// The value of a JSON text; fails the test when the text does not parse.
inline JSON::Value Json(const std::wstring& text) {
  JSON::Value value;
  EXPECT_TRUE(JSON::ParseText(text, value)) << std::string(text.begin(), text.end());
  return value;
}

inline std::wstring Text(const JSON::Value& value) { return value.ToString(); }

}  // namespace media_test
