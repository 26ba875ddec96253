/*
 * Stores the slot's id and intercom abonent; setting an equal value emits nothing, so bindings are
 * not re-run.
 */
#include "fake_emu_slot.h"

namespace orvqmltest {

void FakeEmuSlot::setSlotId(const QString& id) {
  if (id == slotId_) return;
  slotId_ = id;
  emit slotIdChanged();
}

void FakeEmuSlot::setSelfIcomAbonent(QObject* abonent) {
  if (abonent == selfIcomAbonent_) return;
  selfIcomAbonent_ = abonent;
  emit selfIcomAbonentChanged();
}

}  // namespace orvqmltest
