#pragma once
// The abonent grid as the desktop QML declares it (the QML singleton `AbonentsTableModel`): a table
// of cells with the free channel's current entry and its steps, whether anything flashes, calls and
// dialer requests, and per-slot rows that outlive the cells. The grid model implements it, the
// QML tests' fake rows too.
#include <QtCore/QAbstractTableModel>
#include <QtCore/QVariantMap>

namespace CrvDesktop {

class AbonentsModelInterface : public QAbstractTableModel {
  Q_OBJECT
  Q_PROPERTY(QVariantMap freeChAbonent READ freeChAbonent NOTIFY freeChAbonentChanged)
  // Some slot's partner or the operator speaks in it: the grid's flashing has something to show.
  Q_PROPERTY(bool flashing READ flashing NOTIFY flashingChanged)

 public:
  using QAbstractTableModel::QAbstractTableModel;

  virtual QVariantMap freeChAbonent() const = 0;
  Q_INVOKABLE virtual void nextFreeChAbo() = 0;
  Q_INVOKABLE virtual void prevFreeChAbo() = 0;
  Q_INVOKABLE virtual void reopenDialerWindows() = 0;
  virtual bool flashing() const = 0;
  // The slot's row for holders that outlive the view's cells (a dialer, the partner information):
  // the role names as properties, following the slot through every change; sipUserDestAddr is
  // writable. Made on first ask and owned by the model; null for a negative slot.
  Q_INVOKABLE virtual QObject* slotRow(int slot) = 0;

 signals:
  void freeChAbonentChanged();
  void flashingChanged();
  // The partner of a slot, shown or not, began (true) or ended (false) calling unanswered: it
  // speaks and the operator does not.
  void callingChanged(const QString& partnerAbonentId, bool calling);
  // The slot's SIP dialer is to open: the only SIP connection of the first list, or a reopening.
  void dialerRequested(int slot);
};

}  // namespace CrvDesktop
