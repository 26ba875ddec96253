#pragma once
// The model of the debug-log view: the live log lines behind a filter, clipboard copies, and the
// two items of the log settings file the view edits (taking effect at the next start).
#include <QAbstractItemModel>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>
#include <string>

#include "base/sequence_checker.h"
#include "json/value.h"

class IDebugLog;
class QSortFilterProxyModel;

namespace QtCommon {

class UiDebugLogSniffer;
class DebugLogLineModel;
struct DebugLogPendingLines;

class UiDebugLogger : public QObject {
  Q_OBJECT
  Q_PROPERTY(QAbstractItemModel* debugLogFilterModel READ debugLogFilterModel CONSTANT)
  Q_PROPERTY(QString debugLogFilterString READ debugLogFilterString WRITE setDebugLogFilterString NOTIFY
                 debugLogFilterStringChanged)

 public:
  static constexpr int kMaxRows = 10000;

  // Reads the settings file of the process debug log.
  explicit UiDebugLogger(QObject* parent = nullptr);
  // Reads the settings file of the given log (null: no file, nothing to list).
  explicit UiDebugLogger(std::shared_ptr<IDebugLog> log, QObject* parent = nullptr);
  ~UiDebugLogger() override;

  // GUI thread, once the view exists: shows the buffered records and from then on every new one.
  void init(std::unique_ptr<UiDebugLogSniffer> sniffer);

  QAbstractItemModel* debugLogFilterModel() const;
  QString debugLogFilterString() const { return filterString_; }
  // The unfiltered line count.
  int lineCount() const;

  Q_INVOKABLE void clearDebugLogRecords();
  Q_INVOKABLE bool canEditDebugLogSettings() const;
  Q_INVOKABLE QVariantList getDebugLogStates() const { return states_; }
  Q_INVOKABLE void setDebugLogStates(QVariantList states);
  Q_INVOKABLE int getDebugLogLevel() const { return level_; }
  Q_INVOKABLE void setDebugLogLevel(int level);
  Q_INVOKABLE void copyDebugAllLogRecordsToClipboard();
  Q_INVOKABLE void copyDebugLogRecordsToClipboard(int from, int to);
  Q_INVOKABLE QStringList getAllDebugLogStreamIds() const;

 signals:
  void debugLogFilterStringChanged();

 public slots:
  void setDebugLogFilterString(QString filter_str);

 private:
  void ReadSettingsFile();
  void WriteSettingsFile();

 private slots:
  // Takes the records queued by the log threads; the newest kMaxRows stay.
  void appendPendingLines();

 private:
  QMetaMethod drainMethod_;

  os::SequenceChecker guiThread_;
  std::shared_ptr<IDebugLog> log_;
  DebugLogLineModel* lines_;
  QSortFilterProxyModel* filter_;
  QString filterString_;
  std::wstring settingsPath_;
  int level_ = 2;
  QVariantList states_;
  std::optional<JSON::Value> settings_;
  std::shared_ptr<DebugLogPendingLines> pending_;
  std::unique_ptr<UiDebugLogSniffer> sniffer_;
};

}  // namespace QtCommon
