#pragma once
// A text-field validator that accepts a text only when every character fits into `length` bytes of its
// UTF-32 code (2: the Basic Multilingual Plane). Never Intermediate.

#include <QtGui/QValidator>

namespace CorvaneCommon::Ui {

class CharacterByteLimitValidator : public QValidator {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "auto")
  Q_PROPERTY(int length READ length WRITE setLength)

 public:
  explicit CharacterByteLimitValidator(QObject* parent = nullptr);

  State validate(QString& input, int& pos) const override;
  Q_INVOKABLE bool userValidate(QString input) const;

  int length() const { return length_; }
  // Values outside 0 to 4 are refused: a code unit has four bytes.
  void setLength(int length);

 private:
  int length_ = 2;
};

}  // namespace CorvaneCommon::Ui
