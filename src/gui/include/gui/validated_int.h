#pragma once
// One integer setting checked against an interval, with the notice shown under its field.
#include <QString>
#include <cstdint>
#include <functional>

namespace CrvDesktop::Ui {

struct ValidatedInt {
  int32_t value = 0;
  int32_t lowerBound = 0;
  int32_t upperBound = 0;
  bool valid = false;
  QString notice;
  std::function<void()> onValueChanged;
  std::function<void()> onNoticeChanged;

  // valid := lo <= value <= hi; the notice names the interval when not; a changed notice is reported.
  void validate(int32_t lo, int32_t hi);
  void setValue(int32_t v);
};

}  // namespace CrvDesktop::Ui
