#pragma once
// The abonent grid as the desktop QML declares it (the QML singleton `AbonentsTableModel`): a table
// of cells with the free channel's current entry and its steps. The grid model implements it, the
// QML tests' fake rows too.
#include <QtCore/QAbstractTableModel>
#include <QtCore/QVariantMap>

namespace CrvDesktop {

class AbonentsModelInterface : public QAbstractTableModel {
  Q_OBJECT
  Q_PROPERTY(QVariantMap freeChAbonent READ freeChAbonent NOTIFY freeChAbonentChanged)

 public:
  using QAbstractTableModel::QAbstractTableModel;

  virtual QVariantMap freeChAbonent() const = 0;
  Q_INVOKABLE virtual void nextFreeChAbo() = 0;
  Q_INVOKABLE virtual void prevFreeChAbo() = 0;
  Q_INVOKABLE virtual void reopenDialerWindows() = 0;

 signals:
  void freeChAbonentChanged();
};

}  // namespace CrvDesktop
