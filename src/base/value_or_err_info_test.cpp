/*
 * Checks that a result holder carries either a value or an error, and that an error nobody marks
 * as checked reaches the process log once when it is destroyed.
 */
#include "base/value_or_err_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/fake_process_log.h"

namespace {

cmn::ValueOrErrInfoBase<std::vector<int>> Resize(bool fail) {
  if (fail) {
    ErrInfo err("Table::Resize", "t.cpp", 9);
    err.SetErrorText(L"connection 3 would fall outside");
    return err;
  }
  return std::vector<int>{1, 2};
}

TEST(ValueOrErrInfoTest, ValueOrErrorAndTheErrorStillReports) {
  testing_support::ScopedFakeLog fake;
  {
    auto ok = Resize(false);
    ASSERT_TRUE(ok.HasValue());
    EXPECT_TRUE(ok.IsOk());
    EXPECT_EQ(ok.GetValue().size(), 2u);
    EXPECT_TRUE(ok.GetErrInfo().IsOk());
  }
  {
    // Leaving this block destroys the error, which must happen before the log entries are counted
    // below.
    auto bad = Resize(true);
    EXPECT_FALSE(bad.HasValue());
    EXPECT_FALSE(bad.IsOk());
    EXPECT_EQ(bad.GetErrInfo().GetText(), L"connection 3 would fall outside");
  }
  ASSERT_EQ(fake.log->Count(), 1u);  // dropped unchecked: reported once
  ErrInfo def;
  EXPECT_TRUE(def.IsOk());
  EXPECT_EQ(def.ToString(), L"Ok:");
}

}  // namespace
