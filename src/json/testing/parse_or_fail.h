#pragma once
// Parses a text a test wrote; a text that does not parse fails the test, naming the text.

#include <gtest/gtest.h>

#include <string>

#include "json/parsing_builder.h"
#include "json/value.h"

namespace JsonTest {

inline JSON::Value ParseOrFail(const std::string& utf8) {
  JSON::Value v;
  EXPECT_TRUE(JSON::ParseUtf8Text(utf8, v)) << utf8;
  return v;
}

}  // namespace JsonTest
