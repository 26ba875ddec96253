/*
 * Answers slot lookups from two tables the test fills, and logs each lookup before reading its
 * answer.
 */
#include "fake_emu_abonent.h"

namespace orvqmltest {

void FakeEmuAbonent::record(const QString& lookup) {
  lookups_.append(lookup);
  emit lookupsChanged();
}

QObject* FakeEmuAbonent::getChannelSlot(int joystick_id) {
  record(QStringLiteral("channel:%1").arg(joystick_id));
  // Null both for an id with no entry and for a slot destroyed since it was set, as the table
  // holds QPointers.
  return channelSlots_.value(joystick_id);
}

QObject* FakeEmuAbonent::getFreeChannelSlot(const QString& abonent_id) {
  record(QStringLiteral("free:%1").arg(abonent_id));
  return freeChannelSlots_.value(abonent_id);
}

void FakeEmuAbonent::setChannelSlot(int joystick_id, QObject* slot) { channelSlots_.insert(joystick_id, slot); }

void FakeEmuAbonent::setFreeChannelSlot(const QString& abonent_id, QObject* slot) {
  freeChannelSlots_.insert(abonent_id, slot);
}

void FakeEmuAbonent::clearLookups() {
  lookups_.clear();
  emit lookupsChanged();
}

}  // namespace orvqmltest
