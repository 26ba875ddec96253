/*
 * Pins the exact contents of the role lists: which values are listed, in what order, and with
 * which text and role. Entry builds an expected element to compare whole, while Field pulls one
 * key out of a list to check a column. The last test separates the lists stored at construction
 * from those built on call by installing a catalogue in between.
 */
#include "uicommon/enum_translator.h"

#include <gtest/gtest.h>

#include "uicommon_testing/gui_test_app.h"
#include "uicommon_testing/test_translation.h"

namespace CorvaneCommon::Ui {
namespace {

QVariant Entry(int number, const QString& text, const QString& role) {
  return QVariantMap{{QStringLiteral("number"), number}, {QStringLiteral("string"), text},
                     {QStringLiteral("role"), role}};
}

// Every value is turned into a string, so the numbers are compared as "0", "1" and so on.
QStringList Field(const QVariantList& list, const char* key) {
  QStringList values;
  for (const QVariant& entry : list) values << entry.toMap().value(QString::fromLatin1(key)).toString();
  return values;
}

// Each test gets a new translator_, constructed before the test body and so before a catalogue
// that the body installs.
class EnumTranslatorTest : public ::testing::Test {
 protected:
  EnumTranslatorTest() { testing_support::EnsureGuiApplication(); }
  EnumTranslator translator_;
};

TEST_F(EnumTranslatorTest, CombinedVariableAndAuditListsWithTheirRoles) {
  const QVariantList combined = translator_.getAllCombinedVariableType();
  ASSERT_EQ(combined.size(), 23);
  EXPECT_EQ(Field(combined, "number"),
            (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "17", "21", "22",
                         "23", "24", "25", "26", "27", "28"}));
  EXPECT_EQ(combined[8], Entry(8, "GPI", "GPI"));
  EXPECT_EQ(combined[12], Entry(12, "Renaming", "AbonentTitle"));
  // Value 17 is neither excluded nor given a role or text, so it stays as an entry with both
  // empty. It stands at position 14 because 14 to 16 are left out.
  EXPECT_EQ(combined[14], Entry(17, "", ""));
  EXPECT_EQ(combined[22], Entry(28, "InConnection channel speaker gain", "InConnectionChannelSpeakerGain"));

  const QVariantList audit = translator_.getAllAuditActionsType();
  ASSERT_EQ(audit.size(), 10);
  EXPECT_EQ(audit.front(), Entry(0, "Login", "login"));
  EXPECT_EQ(audit.back(), Entry(9, "Login doppelganger VQ5xx", "login_doppelganger_vq5xx"));
}

TEST_F(EnumTranslatorTest, CoreNamesAsRoles) {
  EXPECT_EQ(translator_.getFreeChannelSlotTypesExcept({EFreeChannelSlotType::Invisible}),
            (QVariantList{Entry(0, "Permanent", "Permanent"), Entry(1, "Temporary", "Temporary")}));
  // 9 matches no slot type, so all three remain.
  EXPECT_EQ(translator_.getFreeChannelSlotTypesExcept({static_cast<EFreeChannelSlotType>(9)}).size(), 3);
  EXPECT_EQ(translator_.getAllIntercomCommutationType(),
            (QVariantList{Entry(0, "Admin", "Admin"), Entry(1, "Intercom", "Intercom")}));

  const QVariantList devices = translator_.getDeviceTypesSortedExcept();
  ASSERT_EQ(devices.size(), 25);
  // Sorted by the text "Abonent"; the role "Desktop" plays no part.
  EXPECT_EQ(devices.front(), Entry(2, "Abonent", "Desktop"));
  QStringList roles = Field(devices, "role");
  EXPECT_TRUE(roles.contains("VQ534"));
  EXPECT_TRUE(roles.contains("OMNIMED"));
  EXPECT_TRUE(roles.contains("SipProxy"));
  const QStringList texts = Field(devices, "string");
  for (qsizetype i = 1; i < texts.size(); ++i) EXPECT_LE(texts[i - 1].toLower(), texts[i].toLower());
  // None given twice removes one entry: 25 - 1 = 24.
  EXPECT_EQ(translator_.getDeviceTypesSortedExcept({DeviceType::None, DeviceType::None}).size(), 24);
  EXPECT_EQ(translator_.getDeviceTypesSortedExcept({static_cast<DeviceType>(40)}).size(), 25);
}

TEST_F(EnumTranslatorTest, StoredListsKeepTheirLanguageWhileOnCallListsFollowIt) {
  testing_support::ScopedTestCatalogue catalogue;
  ASSERT_TRUE(catalogue.installed());
  EXPECT_EQ(translator_.getAllAuditActionsType().front(), Entry(0, "Login", "login"));
  const QVariantList devices = translator_.getDeviceTypesSortedExcept({});
  // Lower-cased, the text starts with U+0442, which sorts after the Latin letters up to z
  // (U+007A).
  EXPECT_EQ(devices.back(), Entry(19, "Транк", "Trunk"));
}

}  // namespace
}  // namespace CorvaneCommon::Ui
