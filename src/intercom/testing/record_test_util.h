#pragma once
// Helpers for the record tests: parse a text, write and read a record back.

#include <gtest/gtest.h>

#include <string>

#include "base/string_utils.h"
#include "json/parsing_builder.h"
#include "json/value.h"
#include "json_testing/parse_or_fail.h"

namespace IntercomTest {

inline JSON::Value Json(const std::string& utf8) { return JsonTest::ParseOrFail(utf8); }

// Writes the record, reads the text into a new record, which must accept it, and returns that record.
template <class T>
T WriteAndRead(const T& record) {
  JSON::Value written;
  record.ToJson(written);
  JSON::Value reparsed;
  EXPECT_TRUE(JSON::ParseText(written.ToString(), reparsed));
  T back;
  EXPECT_TRUE(back.FromJson(reparsed)) << cmn::WideToUtf8(written.ToString());
  return back;
}

template <class T>
T Read(const std::string& utf8, T record = T()) {
  record.FromJson(Json(utf8));
  return record;
}

template <class T>
std::wstring Written(const T& record) {
  JSON::Value v;
  record.ToJson(v);
  return v.ToString();
}

}  // namespace IntercomTest
