#pragma once
// Reads a text into a message that already holds values, to see what a second read keeps.

#include <gtest/gtest.h>

#include <string>

#include "intercom_testing/record_test_util.h"
#include "json_transport/json_msg.h"

namespace IntercomTest {

// The result's text goes to *error when asked for (empty on success), else the read must succeed.
template <class M>
M& ReadInto(M& msg, const std::string& utf8, std::wstring* error = nullptr) {
  ErrInfo r = msg.Deserialize(Json(utf8));
  r.SetChecked();
  if (error) {
    *error = r.IsOk() ? std::wstring() : r.GetText();
  } else {
    EXPECT_TRUE(r.IsOk()) << utf8;
  }
  return msg;
}

}  // namespace IntercomTest
