/*
 * Checks the enum namespace through the meta-object that Qt generates for it, so a renamed,
 * reordered, renumbered or unregistered enum shows up here. Two helpers look an enum up by its
 * name as text and list its keys; the tests compare the results with literal names and numbers.
 * Other checks look at the C++ side: underlying types, sizes, and the trip through QVariant. The
 * tests share no mutable state and can run in any order.
 */
#include "uicommon/ui_enums.h"

#include <gtest/gtest.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QVariant>

#include <type_traits>
#include <utility>
#include <vector>

namespace CorvaneCommon::Ui {
namespace {

// An unknown name gives an invalid QMetaEnum instead of a failure here. Its key count is 0, so
// callers see an enum without keys.
QMetaEnum EnumNamed(const char* name) {
  const QMetaObject& mo = staticMetaObject;
  const int index = mo.indexOfEnumerator(name);
  return index < 0 ? QMetaEnum() : mo.enumerator(index);
}

// Keys come out by index, not sorted by value, so the result also pins the order. An unregistered
// enum yields an empty vector.
std::vector<std::pair<QByteArray, int>> Walk(const char* name) {
  QMetaEnum e = EnumNamed(name);
  std::vector<std::pair<QByteArray, int>> keys;
  for (int i = 0; i < e.keyCount(); ++i) keys.emplace_back(e.key(i), e.value(i));
  return keys;
}

TEST(UiEnumsTest, NamespaceCarriesItsQmlClassInfo) {
  const QMetaObject& mo = staticMetaObject;
  EXPECT_STREQ(mo.className(), "CorvaneCommon::Ui");
  const int element = mo.indexOfClassInfo("QML.Element");
  // Stops the test when the entry is absent, since the index would then be -1 and the next line
  // would read with it.
  ASSERT_GE(element, 0);
  EXPECT_STREQ(mo.classInfo(element).value(), "Enums");
  const int unscoped = mo.indexOfClassInfo("RegisterEnumClassesUnscoped");
  ASSERT_GE(unscoped, 0);
  // Class info values are stored as text, so the flag is compared with the string "false", not
  // with a bool.
  EXPECT_STREQ(mo.classInfo(unscoped).value(), "false");
  EXPECT_EQ(mo.methodCount(), 0);
  EXPECT_EQ(mo.propertyCount(), 0);
}

TEST(UiEnumsTest, MetaEnumsWalkInDeclarationOrderWithAliases) {
  using Keys = std::vector<std::pair<QByteArray, int>>;
  // The two aliases stay as entries of their own after the values they repeat: 0 and 5 each appear
  // twice, giving eight keys for six distinct numbers.
  EXPECT_EQ(Walk("RtpPayloadProtocolVersion"),
            (Keys{{"Legacy", 0}, {"LegacyCorrection", 1}, {"MultiPcm", 2}, {"Compressed", 3},
                  {"CompressedPcm", 4}, {"CompressedLavx", 5}, {"MinVersion", 0}, {"MaxVersion", 5}}));
  EXPECT_EQ(Walk("Vq534BoardType"), (Keys{{"None", 0}, {"AES", 1}, {"Analog", 2}, {"Dante", 3}, {"Dante_Ex", 4},
                                          {"DECT", 5}, {"MIC", 6}}));
  EXPECT_EQ(Walk("DectCtrlType"), (Keys{{"DECT_536", 0}, {"DECT_536N", 1}, {"DECT_536N2", 2}}));
  // The resampler list starts with ByPass although it is the smallest value only by sign.
  Keys resampler = Walk("AudioResamplerType");
  // Must be an ASSERT: calling front() on the empty vector of a missing enum would be undefined
  // behaviour.
  ASSERT_EQ(resampler.size(), 9u);
  EXPECT_EQ(resampler.front(), (std::pair<QByteArray, int>{"ByPass", -1}));
}

TEST(UiEnumsTest, ValuesTheScreensAndMapsRelyOn) {
  QMetaEnum vu = EnumNamed("VuIconValue");
  ASSERT_TRUE(vu.isValid());
  EXPECT_EQ(vu.keyCount(), 42);
  EXPECT_EQ(vu.keyToValue("FFListening"), 34);
  EXPECT_EQ(vu.keyToValue("FBTalkingIdle"), 35);
  // key() takes an index, not a value. Both are 35 here because no number is skipped or repeated
  // before this key; inserting a key earlier would shift them.
  EXPECT_STREQ(vu.key(35), "FBTalkingIdle");
  EXPECT_STREQ(vu.key(34), "FFListening");
  EXPECT_EQ(vu.keyToValue("FFTalkingIdle"), 41);

  QMetaEnum device = EnumNamed("DeviceType");
  EXPECT_EQ(device.keyCount(), 25);
  EXPECT_STREQ(device.key(22), "DECT");
  EXPECT_EQ(device.keyToValue("VQ537"), 23);
  EXPECT_EQ(device.keyToValue("Omnimed"), 24);

  // Signed enums keep their negative values.
  EXPECT_EQ(EnumNamed("AudioResamplerType").keyToValue("ByPass"), -1);
  EXPECT_EQ(EnumNamed("RtpStreamState").keyToValue("Unknown"), -1);
  EXPECT_EQ(EnumNamed("DbgLevel").keyToValue("NoLevel"), -1);
  EXPECT_TRUE(std::is_signed_v<std::underlying_type_t<AudioResamplerType>>);
  EXPECT_TRUE(std::is_signed_v<std::underlying_type_t<RtpStreamState>>);
  EXPECT_TRUE(std::is_signed_v<std::underlying_type_t<DbgLevel>>);

  // Gaps: no key for the numbers between.
  QMetaEnum codec = EnumNamed("AudioCodecType");
  EXPECT_EQ(codec.valueToKey(2), nullptr);
  // The expected side is a QByteArray so that the text is compared; two plain char pointers would
  // be compared by address.
  EXPECT_EQ(codec.valueToKey(28), QByteArray("CompressedPCM"));
  QMetaEnum transport = EnumNamed("SipTransportType");
  EXPECT_EQ(transport.valueToKey(9), nullptr);
  EXPECT_EQ(transport.valueToKey(127), nullptr);
  EXPECT_EQ(transport.valueToKey(129), QByteArray("UDP6"));

  EXPECT_EQ(sizeof(DectClientStateParamId), 1u);
  EXPECT_TRUE(std::is_unsigned_v<std::underlying_type_t<DectClientStateParamId>>);
  EXPECT_EQ(sizeof(IntercomOperationMode), 4u);
}

TEST(UiEnumsTest, EveryEnumIsScopedAndOnlyTheCommentEnumIsHidden) {
  const QMetaObject& mo = staticMetaObject;
  EXPECT_EQ(mo.enumeratorCount(), 82);
  for (int i = 0; i < mo.enumeratorCount(); ++i) {
    SCOPED_TRACE(mo.enumerator(i).name());
    EXPECT_TRUE(mo.enumerator(i).isScoped());
  }
  // The enum exists in C++, as the next line proves by using it, but a negative index shows that
  // the meta-object doesn't list it.
  EXPECT_LT(mo.indexOfEnumerator("IntercomOperationModeComment"), 0);
  EXPECT_EQ(static_cast<int>(IntercomOperationModeComment::TelephoneHybrid), 5);
}

TEST(UiEnumsTest, VariantCarriesTheValueAsItsNumberAndBack) {
  QVariant omnimed = QVariant::fromValue(DeviceType::Omnimed);
  EXPECT_EQ(omnimed.metaType(), QMetaType::fromType<DeviceType>());
  EXPECT_EQ(omnimed.toInt(), 24);
  // The variant holds a plain int here, so this covers the conversion from number to enum, the
  // reverse of the line above.
  EXPECT_EQ(QVariant(24).value<DeviceType>(), DeviceType::Omnimed);
  EXPECT_EQ(QVariant::fromValue(AudioResamplerType::ByPass).toInt(), -1);
  EXPECT_EQ(QVariant(-1).value<DbgLevel>(), DbgLevel::NoLevel);
  EXPECT_EQ(QVariant::fromValue(DectClientStateParamId::DectBaseReset).toInt(), 6);
  // The target enum is one byte wide, so the int 5 is narrowed on the way in.
  EXPECT_EQ(QVariant(5).value<DectClientStateParamId>(), DectClientStateParamId::DectUnitRegistered);
  EXPECT_EQ(QVariant::fromValue(OpusAppType::RestrictedDelay).toInt(), 2051);
  EXPECT_STREQ(QMetaType::fromType<SipStatus>().name(), "CorvaneCommon::Ui::SipStatus");
}

}  // namespace
}  // namespace CorvaneCommon::Ui
