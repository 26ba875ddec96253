/*
 * Checks that the validator judges text by the bytes each Unicode character needs, not by its
 * UTF-16 units, and that it leaves the text and cursor alone. One test runs a table of limits and
 * texts through both validate and userValidate; the other checks that a refused limit keeps the
 * previous one.
 */
#include "uicommon/character_byte_limit_validator.h"

#include <gtest/gtest.h>

namespace CorvaneCommon::Ui {
namespace {

QValidator::State Validate(const CharacterByteLimitValidator& v, QString text) {
  // Starts away from 0, so a validator that reset the cursor would be noticed.
  int pos = 1;
  const QString before = text;
  const QValidator::State state = v.validate(text, pos);
  EXPECT_EQ(text, before);
  EXPECT_EQ(pos, 1);
  return state;
}

TEST(CharacterByteLimitValidatorTest, EveryCharacterMustFitTheByteLimit) {
  CharacterByteLimitValidator v;
  EXPECT_EQ(v.length(), 2);
  // The emoji is a single character above U+FFFF: it needs three bytes, although each of its two
  // UTF-16 units would fit in two.
  const QString emoji = QString::fromUtf8("ok \xF0\x9F\x98\x80");
  const QString latinCyrillic = QString::fromUtf8("Abc \xD0\x96\xD0\xB8\xD0\xB2");
  struct Case {
    int length;
    QString text;
    QValidator::State expected;
  };
  // U+0100 has a zero low byte, so only a check of the higher byte rejects it at limit 1.
  const Case cases[] = {
      {2, emoji, QValidator::Invalid},
      {2, latinCyrillic, QValidator::Acceptable},
      {2, QString(), QValidator::Acceptable},
      {2, QString(QChar(0xFFFF)), QValidator::Acceptable},
      {1, QString(QChar(0x00E9)), QValidator::Acceptable},
      {1, QString(QChar(0x0416)), QValidator::Invalid},
      {1, QString(QChar(0x8000)), QValidator::Invalid},
      {1, QString(QChar(0x0100)), QValidator::Invalid},
      {3, emoji, QValidator::Acceptable},
      {4, emoji, QValidator::Acceptable},
      {0, QString(QChar(0x0001)), QValidator::Invalid},
      {0, QString(), QValidator::Acceptable},
  };
  for (const Case& c : cases) {
    v.setLength(c.length);
    EXPECT_EQ(Validate(v, c.text), c.expected) << c.length << " " << c.text.toStdString();
    EXPECT_EQ(v.userValidate(c.text), c.expected == QValidator::Acceptable);
  }
}

TEST(CharacterByteLimitValidatorTest, LengthOutsideACodeUnitIsRefused) {
  CharacterByteLimitValidator v;
  v.setLength(1);
  v.setLength(5);
  EXPECT_EQ(v.length(), 1);
  v.setLength(-1);
  EXPECT_EQ(v.length(), 1);
  EXPECT_EQ(Validate(v, QString(QChar(0x0416))), QValidator::Invalid);
  // The property as QML writes it.
  EXPECT_TRUE(v.setProperty("length", 4));
  EXPECT_EQ(v.property("length").toInt(), 4);
  // setProperty reports success even though the setter ignores 9, so the value has to be read
  // back.
  EXPECT_TRUE(v.setProperty("length", 9));
  EXPECT_EQ(v.length(), 4);
}

}  // namespace
}  // namespace CorvaneCommon::Ui
