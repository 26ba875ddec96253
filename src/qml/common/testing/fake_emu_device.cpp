/*
 * Swaps the abonent object, staying silent when it is unchanged.
 */
#include "fake_emu_device.h"

namespace orvqmltest {

void FakeEmuDevice::setAbonent(QObject* abonent) {
  if (abonent == abonent_) return;
  abonent_ = abonent;
  emit abonentChanged();
}

}  // namespace orvqmltest
