#include "uicommon/character_byte_limit_validator.h"

#include <QtCore/QStringEncoder>

namespace CorvaneCommon::Ui {

CharacterByteLimitValidator::CharacterByteLimitValidator(QObject* parent) : QValidator(parent) {}

QValidator::State CharacterByteLimitValidator::validate(QString& input, int& pos) const {
  // Little-endian by name, so byte i of a code unit is its i-th least significant byte on any host.
  QStringEncoder encoder(QStringConverter::Utf32LE);
  const QByteArray bytes = encoder.encode(input);
  for (qsizetype unit = 0; unit + 4 <= bytes.size(); unit += 4)
    for (int i = length_; i < 4; ++i)
      if (bytes[unit + i] != 0) return Invalid;
  return Acceptable;
}

bool CharacterByteLimitValidator::userValidate(QString input) const {
  int pos = 0;
  return validate(input, pos) == Acceptable;
}

void CharacterByteLimitValidator::setLength(int length) {
  if (length < 0 || length > 4) return;
  length_ = length;
}

}  // namespace CorvaneCommon::Ui
