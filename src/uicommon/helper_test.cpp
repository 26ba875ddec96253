/*
 * Checks both forms of the product name before and after a catalogue is installed, on one Helper
 * created beforehand, so the names must follow the language at each call.
 */
#include "uicommon/helper.h"

#include <gtest/gtest.h>

#include "uicommon_testing/gui_test_app.h"
#include "uicommon_testing/test_translation.h"

namespace CorvaneCommon::Ui {
namespace {

TEST(HelperTest, ProductNameInBothFormsTranslatedInItsOwnContext) {
  testing_support::EnsureGuiApplication();
  const Helper helper;
  EXPECT_EQ(helper.productName(), QStringLiteral("corvane"));
  EXPECT_EQ(helper.ProductName(), QStringLiteral("Corvane"));
  EXPECT_FALSE(helper.isQuindle());
  // Qt's tr() uses the meta-object's class name as the context of its texts.
  EXPECT_STREQ(helper.metaObject()->className(), "CorvaneCommon::Ui::Helper");
  testing_support::ScopedTestCatalogue catalogue;
  ASSERT_TRUE(catalogue.installed());
  EXPECT_EQ(helper.productName(), QStringLiteral("корвейн"));
  EXPECT_EQ(helper.ProductName(), QStringLiteral("Корвейн"));
}

}  // namespace
}  // namespace CorvaneCommon::Ui
