// The debug-log view at a flood, offscreen: 100,000 records from 4 threads through a real debug log
// with the log popup open and a filter active, beside the same ListView over a bare QStringListModel
// fed from the same kind of log in the same run. Reported: records per second (first write until
// the GUI thread has taken the last record), frame time (update request to swapped frame) p50, p99
// and maximum, and whether the newest 10,000 records are the rows left.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QStringListModel>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base_log/debug_log.h"
#include "base_testing/temp_folder.h"
#include "support/bench_support.h"
#include "support/qml_bench_support.h"
#include "uicommon/qstring_convert.h"
#include "uicommon/ui_debug_log_sniffer.h"
#include "uicommon/ui_debug_logger.h"

namespace {

using testing_support::TempFolder;

constexpr int kThreads = 4;
constexpr int kRecordsPerThread = 25000;
constexpr int kRows = QtCommon::UiDebugLogger::kMaxRows;

// The settings window's log popup: 700 x 500 window, popup 660 x 460, the view filling it.
const char kLogView[] =
    "import QtQuick\nimport QtQuick.Controls\nimport qt_common_gui 1.0 as QtCommonUi\n"
    "Item { width: 700; height: 500\n"
    "  Popup { id: logs_popup; x: 20; y: 20; width: 660; height: 460; modal: true; visible: true\n"
    "    QtCommonUi.DebugLogArea { anchors.fill: parent; debugLogger: logModel } } }\n";

// The view's list and rows as they are, over the bare model.
const char kBareList[] =
    "import QtQuick\nimport QtQuick.Controls\n"
    "Item { width: 700; height: 500\n"
    "  Popup { x: 20; y: 20; width: 660; height: 460; modal: true; visible: true\n"
    "    ListView { id: logList; anchors.fill: parent; anchors.topMargin: 90\n"
    "      property int bottomIndex: indexAt(width / 2, contentY + height - 1)\n"
    "      property bool autoScrollToEnd: true\n"
    "      clip: true; boundsBehavior: Flickable.StopAtBounds; rightMargin: logScrollBar.width + 3\n"
    "      model: bareModel; currentIndex: -1\n"
    "      ScrollBar.vertical: ScrollBar { id: logScrollBar\n"
    "        policy: logList.contentHeight > logList.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }\n"
    "      onBottomIndexChanged: autoScrollToEnd = bottomIndex < 0 || bottomIndex === count - 1\n"
    "      onCountChanged: if (autoScrollToEnd) toEnd.restart()\n"
    "      Timer { id: toEnd; interval: 0; onTriggered: logList.positionViewAtEnd() }\n"
    "      delegate: ItemDelegate { id: logRow; required property int index; required property var model\n"
    "        width: ListView.view.width - ListView.view.rightMargin\n"
    "        onClicked: logList.currentIndex = logList.currentIndex === index ? -1 : index\n"
    "        contentItem: TextEdit { text: String(logRow.model.display).replace(/\\r?\\n$/, '')\n"
    "          readOnly: true; wrapMode: TextEdit.Wrap; color: logRow.palette.windowText; selectByMouse: true } } } } }\n";

// Removes a sniffer from the log when the bench leaves, early returns included.
class SnifferRegistration {
 public:
  SnifferRegistration(IDebugLog& log, IDebugLogCallbackSniffer* sniffer)
      : log_(log), id_(log.AddSniffer(sniffer)) {}
  ~SnifferRegistration() { log_.RemoveSniffer(id_); }
  SnifferRegistration(const SnifferRegistration&) = delete;
  SnifferRegistration& operator=(const SnifferRegistration&) = delete;

 private:
  IDebugLog& log_;
  const uint64_t id_;
};

// Registered after the feeding sniffer: counts the records and keeps the texts of the newest kRows.
// Called on the log's one delivery thread; read once the count shows every record.
class NewestRecords : public IDebugLogCallbackSniffer {
 public:
  void OnLogItem(const IDebugLog::LogItem& item) override {
    const uint64_t n = count.load(std::memory_order_relaxed);
    texts_[n % kRows] = item.text;
    count.store(n + 1, std::memory_order_release);
  }
  // Oldest first.
  std::vector<std::wstring> Texts() const {
    const uint64_t n = count.load(std::memory_order_acquire);
    std::vector<std::wstring> out;
    for (uint64_t i = n > kRows ? n - kRows : 0; i < n; ++i) out.push_back(texts_[i % kRows]);
    return out;
  }
  std::atomic<uint64_t> count{0};

 private:
  std::vector<std::wstring> texts_ = std::vector<std::wstring>(kRows);
};

// The bare feed, alike the view's model: records wait under a lock, one queued call per batch
// appends them, removing the oldest rows past kRows.
class BareFeed : public IDebugLogCallbackSniffer {
 public:
  explicit BareFeed(QStringListModel& model) : model_(model) {}
  void OnLogItem(const IDebugLog::LogItem& item) override {
    bool queue = false;
    {
      os::MutexLock lock(mutex_);
      if (items_.size() >= static_cast<size_t>(kRows)) items_.pop_front();
      items_.push_back(item);
      queue = !std::exchange(queued_, true);
    }
    if (queue) QMetaObject::invokeMethod(&model_, [this] { Drain(); }, Qt::QueuedConnection);
  }

 private:
  void Drain() {
    std::deque<IDebugLog::LogItem> items;
    {
      os::MutexLock lock(mutex_);
      items.swap(items_);
      queued_ = false;
    }
    const int n = static_cast<int>(items.size());
    const int excess = model_.rowCount() + n - kRows;
    if (excess > 0) model_.removeRows(0, std::min(excess, model_.rowCount()));
    const int first = model_.rowCount();
    model_.insertRows(first, n);
    for (int i = 0; i < n; ++i)
      model_.setData(model_.index(first + i), QtCommon::WStringToQString(FormatLogRecord(items[i], true, true)));
  }

  QStringListModel& model_;
  os::Mutex mutex_;
  std::deque<IDebugLog::LogItem> items_ GUARDED_BY(mutex_);
  bool queued_ GUARDED_BY(mutex_) = false;
};

// Times every frame of the window: from its update request until the frame is swapped.
class FrameTimer : public QObject {
 public:
  explicit FrameTimer(QQuickWindow& window) : window_(window) {
    window.installEventFilter(this);
    connection_ = QObject::connect(&window, &QQuickWindow::frameSwapped, [this] {
      if (started_) frames.push_back(clock_.nsecsElapsed() / 1e6);
      started_ = false;
    });
  }
  ~FrameTimer() override {
    QObject::disconnect(connection_);
    window_.removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) {
      clock_.start();
      started_ = true;
    }
    return false;
  }
  std::vector<double> frames;  // ms

 private:
  QQuickWindow& window_;
  QMetaObject::Connection connection_;
  QElapsedTimer clock_;
  bool started_ = false;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Seconds from the first write until the GUI thread has run every append the records queued.
double Flood(IDebugLog& log, NewestRecords& newest, QObject& guiObject) {
  const uint64_t total = static_cast<uint64_t>(kThreads) * kRecordsPerThread + newest.count.load();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> writers = bench::StartLogWriters(log, kThreads, kRecordsPerThread);
  while (newest.count.load(std::memory_order_acquire) < total)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // Every append is queued by now; this call runs after them.
  bool taken = false;
  QMetaObject::invokeMethod(&guiObject, [&taken] { taken = true; }, Qt::QueuedConnection);
  while (!taken) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const auto end = std::chrono::steady_clock::now();
  for (auto& w : writers) w.join();
  return std::chrono::duration<double>(end - start).count();
}

// 1 when the model's rows are the newest kRows records in order (each row ends with its text).
double NewestRowsLeft(const QAbstractItemModel& model, const NewestRecords& newest) {
  const std::vector<std::wstring> texts = newest.Texts();
  if (model.rowCount() != static_cast<int>(texts.size())) return 0;
  for (int row = 0; row < model.rowCount(); ++row) {
    QString shown = model.index(row, 0).data().toString();
    while (shown.endsWith(u'\n') || shown.endsWith(u'\r')) shown.chop(1);
    if (!shown.endsWith(QtCommon::WStringToQString(texts[row]))) return 0;
  }
  return 1;
}

QQuickItem* FindItem(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = FindItem(child, name)) return found;
  return nullptr;
}

struct App {
  App() { bench::OffscreenApp("bench_qml_logview"); }
};

// Floods once an iteration, timed by hand, with the window's frames timed; removes the newest-record
// sniffer, then reports against the rows `rows` kept.
void FloodAndReport(benchmark::State& state, QQuickWindow& window, IDebugLog& log,
                    std::optional<SnifferRegistration>& newestReg, NewestRecords& newest, QObject& guiObject,
                    const QAbstractItemModel& rows) {
  FrameTimer frames(window);
  double seconds = 0;
  for (auto _ : state) {
    const double s = Flood(log, newest, guiObject);
    state.SetIterationTime(s);
    seconds += s;
  }
  newestReg.reset();
  state.counters["records_per_s"] = static_cast<double>(state.iterations()) * kThreads * kRecordsPerThread / seconds;
  state.counters["frames"] = static_cast<double>(frames.frames.size());
  state.counters["frame_p50_ms"] = Percentile(frames.frames, 0.5);
  state.counters["frame_p99_ms"] = Percentile(frames.frames, 0.99);
  state.counters["frame_max_ms"] = Percentile(frames.frames, 1.0);
  state.counters["newest_rows_left"] = NewestRowsLeft(rows, newest);
}

void BM_LogViewFlood(benchmark::State& state) {
  App app;
  TempFolder dir;
  auto log = bench::DiskLog(dir);
  QtCommon::UiDebugLogger model(log);
  model.init(std::make_unique<QtCommon::UiDebugLogSniffer>(log));
  NewestRecords newest;
  std::optional<SnifferRegistration> newestReg(std::in_place, *log, &newest);
  QQmlEngine engine;
  engine.rootContext()->setContextProperty(QStringLiteral("logModel"), &model);
  QQuickWindow window;
  auto root = bench::ShowInWindow(state, engine, kLogView, window, 700, 500);
  if (!root) return;
  // Every record matches, in another case than typed: the filter keeps every row.
  QQuickItem* field = FindItem(window.contentItem(), QStringLiteral("filterField"));
  if (!field) return state.SkipWithError("no filter field");
  bench::UpdateToFrameSwapped(window, [field] { field->setProperty("text", QStringLiteral("read")); });
  FloodAndReport(state, window, *log, newestReg, newest, model, *model.debugLogFilterModel());
  state.counters["filtered_rows"] = model.debugLogFilterModel()->rowCount();
  root.reset();
  log->Shutdown();
}

void BM_BareListFlood(benchmark::State& state) {
  App app;
  TempFolder dir;
  auto log = bench::DiskLog(dir);
  QStringListModel model;
  BareFeed feed(model);
  std::optional<SnifferRegistration> feedReg(std::in_place, *log, &feed);
  NewestRecords newest;
  std::optional<SnifferRegistration> newestReg(std::in_place, *log, &newest);
  QQmlEngine engine;
  engine.rootContext()->setContextProperty(QStringLiteral("bareModel"), &model);
  QQuickWindow window;
  auto root = bench::ShowInWindow(state, engine, kBareList, window, 700, 500);
  if (!root) return;
  FloodAndReport(state, window, *log, newestReg, newest, model, model);
  feedReg.reset();
  root.reset();
  log->Shutdown();
}

BENCHMARK(BM_BareListFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LogViewFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
