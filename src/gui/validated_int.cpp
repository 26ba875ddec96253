/*
 * Checks an integer against a range, both bounds included, and keeps its notice text, calling back
 * only when that text differs from before.
 */
#include "gui/validated_int.h"

#include "gui/validation_notice_translator.h"

namespace CrvDesktop::Ui {

void ValidatedInt::validate(int32_t lo, int32_t hi) {
  valid = lo <= value && value <= hi;
  QString next = valid ? QString() : ValidationNoticeTranslator::intervalNotice(lo, hi);
  if (next == notice) return;
  notice = std::move(next);
  if (onNoticeChanged) onNoticeChanged();
}

void ValidatedInt::setValue(int32_t v) {
  value = v;
  if (onValueChanged) onValueChanged();
}

}  // namespace CrvDesktop::Ui
