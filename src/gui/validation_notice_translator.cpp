/*
 * Builds the translated range notice, filling in the lower bound first.
 */
#include "gui/validation_notice_translator.h"

namespace CrvDesktop::Ui {

QString ValidationNoticeTranslator::intervalNotice(int lo, int hi) {
  return tr("Must be in interval between %1 and %2").arg(lo).arg(hi);
}

}  // namespace CrvDesktop::Ui
