/*
 * Shows debug log records as rows of a Qt list model behind a text filter, and edits the log level
 * and stream states kept in the log's settings file. Records arrive on the thread that delivers
 * them, wait in a mutex-guarded queue and enter the model through a queued call on the GUI thread.
 * The init method first fills the model with what the sniffer had buffered. The settings setters
 * change the value in memory and rewrite the file only if it was read as a JSON object at
 * construction.
 */
#include "uicommon/ui_debug_logger.h"

#include <QAbstractListModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QSortFilterProxyModel>
#include <QVariantMap>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>

#include "base/mutex.h"
#include "base/whole_file.h"
#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "json/parsing_builder.h"
#include "uicommon/qstring_convert.h"
#include "uicommon/ui_debug_log_sniffer.h"

namespace QtCommon {

// The line list: rows are appended and trimmed in blocks, so a burst costs one insertion and at
// most one removal for the views and the filter above it.
class DebugLogLineModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // Views also ask for the children of a row; a flat list has none.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return lines_.at(index.row());
    return {};
  }
  const QString& At(int row) const { return lines_.at(row); }

  void Replace(QStringList lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
  }
  // Appends, first removing the oldest rows so that at most limit rows remain.
  void Append(QStringList lines, int limit) {
    // With a limit of 10000 and 10050 new lines, the first 50 are erased here; excess then equals
    // the current row count, so all the old rows go.
    if (lines.size() > limit) lines.erase(lines.begin(), lines.end() - limit);
    const qsizetype excess = lines_.size() + lines.size() - limit;
    if (excess > 0) {
      // Qt takes the last row inclusively: an excess of 1 removes rows 0 to 0.
      beginRemoveRows({}, 0, static_cast<int>(excess - 1));
      lines_.remove(0, excess);
      endRemoveRows();
    }
    // An empty insertion would announce a last row before the first, which Qt's model calls do not
    // allow.
    if (lines.isEmpty()) return;
    const int first = static_cast<int>(lines_.size());
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    lines_.append(std::move(lines));
    endInsertRows();
  }

 private:
  QStringList lines_;
};

// Records wait here for the GUI thread; one queued call drains them. Only the newest kMaxRows
// are kept: older ones would be trimmed from the view at once.
struct DebugLogPendingLines {
  os::Mutex mutex;
  std::deque<IDebugLog::LogItem> items GUARDED_BY(mutex);
  bool drainQueued GUARDED_BY(mutex) = false;
};

namespace {

std::shared_ptr<IDebugLog> ProcessLog() { return EnvironmentRef().Get()->GetDebugLog(); }

QString FormatLine(const IDebugLog::LogItem& item) { return WStringToQString(FormatLogRecord(item, true, true)); }

// An empty list leaves the clipboard as it was. Without a QGuiApplication nothing is copied,
// because the clipboard belongs to that class.
void SetClipboardText(const QStringList& texts) {
  if (texts.isEmpty()) return;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(texts.join(u'\n'));
}

}  // namespace

UiDebugLogger::UiDebugLogger(QObject* parent) : UiDebugLogger(ProcessLog(), parent) {}

UiDebugLogger::UiDebugLogger(std::shared_ptr<IDebugLog> log, QObject* parent)
    : QObject(parent),
      log_(std::move(log)),
      lines_(new DebugLogLineModel(this)),
      filter_(new QSortFilterProxyModel(this)),
      pending_(std::make_shared<DebugLogPendingLines>()) {
  // The slot is found by its text signature, so renaming appendPendingLines means changing this
  // string too; the compiler does not notice a mismatch.
  drainMethod_ = metaObject()->method(metaObject()->indexOfSlot("appendPendingLines()"));
  filter_->setSourceModel(lines_);
  filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  filter_->setFilterRole(Qt::DisplayRole);
  if (log_) settingsPath_ = log_->GetSettingsFilePath();
  ReadSettingsFile();
}

UiDebugLogger::~UiDebugLogger() {
  // No log thread may post to this object once it is gone.
  if (sniffer_) sniffer_->StopDelivery();
  // The filter goes before the model it reads from. Both can be deleted here because StopDelivery
  // has already waited for the last running callback.
  delete filter_;
  delete lines_;
  sniffer_.reset();
}

void UiDebugLogger::init(std::unique_ptr<UiDebugLogSniffer> sniffer) {
  DCHECK_RUN_ON(&guiThread_);
  // Once this returns, no callback of the previous sniffer is still using this object, and it can
  // be replaced.
  if (sniffer_) sniffer_->StopDelivery();
  sniffer_ = std::move(sniffer);
  if (!sniffer_) return;
  auto pending = pending_;
  auto buffered = sniffer_->StartDelivery([this, pending](const IDebugLog::LogItem& item) {
    bool queueDrain = false;
    {
      os::MutexLock lock(pending->mutex);
      // The view keeps only the newest rows; a stalled GUI thread must not grow this without bound.
      if (pending->items.size() >= static_cast<size_t>(kMaxRows)) pending->items.pop_front();
      pending->items.push_back(item);
      // Only the record that turns the flag from false to true queues a drain; later ones in the
      // same burst just join the queue.
      queueDrain = !std::exchange(pending->drainQueued, true);
    }
    // Always queued: a line logged from a handler on the GUI thread never re-enters the model.
    // A queued call by meta-method carries no object of ours across threads, only the mutex-held
    // records do.
    if (queueDrain) drainMethod_.invoke(this, Qt::QueuedConnection);
  });
  // Live records that arrive from here on wait in the pending queue. Their drain is queued to this
  // same thread, so it runs after the Replace below and adds them under the buffered lines instead
  // of being overwritten.
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(buffered.size()));
  for (const auto& item : buffered) lines.append(FormatLine(item));
  lines_->Replace(std::move(lines));
}

void UiDebugLogger::appendPendingLines() {
  DCHECK_RUN_ON(&guiThread_);
  std::deque<IDebugLog::LogItem> items;
  {
    os::MutexLock lock(pending_->mutex);
    items.swap(pending_->items);
    // Cleared under the same lock as the swap: a record that comes later finds the flag false and
    // queues a new drain, so none is left waiting.
    pending_->drainQueued = false;
  }
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(items.size()));
  for (const auto& item : items) lines.append(FormatLine(item));
  lines_->Append(std::move(lines), kMaxRows);
}

QAbstractItemModel* UiDebugLogger::debugLogFilterModel() const { return filter_; }

// Counts the lines held, including those the filter hides.
int UiDebugLogger::lineCount() const { return lines_->rowCount(); }

void UiDebugLogger::setDebugLogFilterString(QString filter_str) {
  // Setting the same text again neither refilters nor emits the signal.
  if (filter_str == filterString_) return;
  filterString_ = std::move(filter_str);
  filter_->setFilterFixedString(filterString_);
  emit debugLogFilterStringChanged();
}

void UiDebugLogger::clearDebugLogRecords() { lines_->Replace({}); }

void UiDebugLogger::copyDebugAllLogRecordsToClipboard() {
  const int n = lines_->rowCount();
  QStringList texts;
  texts.reserve(n);
  for (int row = 0; row < n; ++row) texts.append(lines_->At(row));
  SetClipboardText(texts);
}

// Both bounds are rows of the filtered model and the last one is included; out-of-range values are
// clamped.
void UiDebugLogger::copyDebugLogRecordsToClipboard(int from, int to) {
  const int n = filter_->rowCount();
  const int first = std::min(n, std::max(from, 0));
  // Widened before adding, since INT_MAX + 1 would overflow an int. With 4 rows, 2 to 100 gives
  // first 2 and end 4, so rows 2 and 3; 3 to 1 gives end 2 and copies nothing.
  const int64_t wantedEnd = static_cast<int64_t>(to) + 1;
  const int end = static_cast<int>(std::min<int64_t>(n, std::max<int64_t>(wantedEnd, 0)));
  QStringList texts;
  for (int row = first; row < end; ++row) texts.append(filter_->index(row, 0).data(Qt::DisplayRole).toString());
  SetClipboardText(texts);
}

bool UiDebugLogger::canEditDebugLogSettings() const { return settings_.has_value() && !settingsPath_.empty(); }

QStringList UiDebugLogger::getAllDebugLogStreamIds() const {
  QStringList ids;
  if (log_) log_->ForEachLogStreamId([&ids](const std::wstring& id) { ids.append(WStringToQString(id)); });
  return ids;
}

void UiDebugLogger::ReadSettingsFile() {
  if (settingsPath_.empty()) return;
  JSON::Value doc;
  // On a failed read or another top-level type, settings_ stays empty and that turns editing off.
  if (!JSON::ParseFile(settingsPath_, doc) || doc.GetType() != JSON::ValueType::Object) return;
  level_ = doc.GetInt32Or(L"LoggingLevel", 2);
  if (const JSON::Value* states = doc.FindItem(L"LogStates"); states && states->GetType() == JSON::ValueType::Array) {
    for (size_t i = 0; i < states->ArraySize(); ++i) {
      const JSON::Value& element = (*states)[i];
      // One element stands for one stream: {"Audio":true} is taken as enabled and {"Off":null} as
      // not enabled, while {"A":true,"B":false} and {"Num":1} are passed over.
      if (element.GetType() != JSON::ValueType::Object || element.ObjectSize() != 1) continue;
      element.ForEachItem([this](const std::wstring& key, const JSON::Value& value) {
        if (key.empty() || value.GetType() != JSON::ValueType::Literal) return;
        QVariantMap state;
        state[QStringLiteral("id")] = WStringToQString(key);
        state[QStringLiteral("enabled")] = value.GetLiteral() == JSON::LiteralTrue;
        states_.append(state);
      });
    }
  }
  // The whole document is kept so that members not edited here survive a rewrite. It is moved last
  // because states points into it.
  settings_ = std::move(doc);
}

void UiDebugLogger::WriteSettingsFile() {
  if (!canEditDebugLogSettings()) return;
  std::wstring text;
  try {
    text = settings_->ToString();
  } catch (const std::exception&) {
    // If the document cannot be turned into text, the file stays as it was.
    return;
  }
  // A failed write reports itself to the log when the unchecked result goes.
  fs::WriteTextFile(settingsPath_, text);
}

void UiDebugLogger::setDebugLogLevel(int level) {
  if (level == level_) return;
  // Stored before the check, so the new level holds in memory even when there is no file to write.
  level_ = level;
  if (!canEditDebugLogSettings()) return;
  (*settings_)[L"LoggingLevel"] = level;
  WriteSettingsFile();
}

void UiDebugLogger::setDebugLogStates(QVariantList states) {
  if (states == states_) return;
  states_ = std::move(states);
  if (!canEditDebugLogSettings()) return;
  JSON::Value array;
  array.MakeArray();
  for (const QVariant& entry : states_) {
    const QVariantMap map = entry.toMap();
    // Entries without a usable id are left out of the file but stay in states_ as given.
    if (map.isEmpty()) continue;
    const std::wstring id = QStringToWString(map.value(QStringLiteral("id")).toString());
    if (id.empty()) continue;
    JSON::Value element;
    element[id] = map.value(QStringLiteral("enabled")).toBool();
    // Assigning at the index one past the end appends the element.
    array[array.ArraySize()] = std::move(element);
  }
  (*settings_)[L"LogStates"] = std::move(array);
  WriteSettingsFile();
}

}  // namespace QtCommon
