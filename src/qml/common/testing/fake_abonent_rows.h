#pragma once
// Fake abonent rows for the QML screen tests: a one-column table with the role names (and, where the
// screens rely on them, the role numbers) of the abonent table model. A test fills it with maps of
// role name to value; enum roles hand QML the UI enum types, as the real model does. Only
// sipUserDestAddr is writable; reopenDialerWindows() is recorded; the free channel stays empty. The
// grid's own signals and flashing are the test's to raise and set.

#include <QtCore/QVariantList>

#include "gui/abonents_model_interface.h"

namespace orvqmltest {

class FakeAbonentRows : public CrvDesktop::AbonentsModelInterface {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(int reopenDialerWindowsCalls READ reopenDialerWindowsCalls NOTIFY reopenDialerWindowsCallsChanged)

 public:
  explicit FakeAbonentRows(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(rows_.size()); }
  int reopenDialerWindowsCalls() const { return reopenCalls_; }

  // Replaces all rows (each a map of role name to value; missing roles read as empty or 0).
  Q_INVOKABLE void setRows(const QVariantList& rows);
  // Changes one role of one row and announces it.
  Q_INVOKABLE void setRowValue(int row, const QString& role, const QVariant& value);
  Q_INVOKABLE QVariant get(int row, const QString& role) const;
  void reopenDialerWindows() override;
  QVariantMap freeChAbonent() const override { return {}; }
  void nextFreeChAbo() override {}
  void prevFreeChAbo() override {}
  bool flashing() const override { return flashing_; }
  Q_INVOKABLE void setFlashing(bool on);
  // The row's values as they are now, as properties (null outside the rows).
  QObject* slotRow(int row) override;

 signals:
  void countChanged();
  void reopenDialerWindowsCallsChanged();

 private:
  int roleOf(const QString& name) const;

  QList<QVariantMap> rows_;
  int reopenCalls_ = 0;
  bool flashing_ = false;
};

}  // namespace orvqmltest
