#pragma once
// The abonent object behind an emulator test's device: channel slots by joystick id and free-channel
// slots by abonent id, set by the test; a lookup without an entry gives null. Every lookup is
// recorded as "channel:<id>" or "free:<id>".

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

namespace orvqmltest {

class FakeEmuAbonent : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList lookups READ lookups NOTIFY lookupsChanged)

 public:
  explicit FakeEmuAbonent(QObject* parent = nullptr) : QObject(parent) {}

  QStringList lookups() const { return lookups_; }

  Q_INVOKABLE QObject* getChannelSlot(int joystick_id);
  Q_INVOKABLE QObject* getFreeChannelSlot(const QString& abonent_id);

  // The test's side.
  Q_INVOKABLE void setChannelSlot(int joystick_id, QObject* slot);
  Q_INVOKABLE void setFreeChannelSlot(const QString& abonent_id, QObject* slot);
  Q_INVOKABLE void clearLookups();

 signals:
  void lookupsChanged();

 private:
  void record(const QString& lookup);

  QHash<int, QPointer<QObject>> channelSlots_;
  QHash<QString, QPointer<QObject>> freeChannelSlots_;
  QStringList lookups_;
};

}  // namespace orvqmltest
