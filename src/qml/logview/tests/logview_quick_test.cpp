// The debug-log view over the real log model: a debug log with its settings file in a temporary
// folder, the model as "logModel" and a probe that writes records and reads the clipboard.
#include <QtCore/QDeadlineTimer>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include <atomic>
#include <memory>

#include "qml_common_testing/quick_test_main.h"
#include "uicommon/ui_debug_log_sniffer.h"
#include "uicommon/ui_debug_logger.h"
#include "uicommon_testing/temp_debug_log.h"

// Registered after the model's sniffer: a record it has counted has reached the model's queue.
class CountingSniffer : public IDebugLogCallbackSniffer {
 public:
  void OnLogItem(const IDebugLog::LogItem&) override { count.fetch_add(1, std::memory_order_release); }
  std::atomic<uint64_t> count{0};
};

class LogProbe : public QObject {
  Q_OBJECT

 public:
  LogProbe(testing_support::TempDebugLog& log, QtCommon::UiDebugLogger& model, CountingSniffer& counter)
      : log_(log), model_(model), counter_(counter) {}
  Q_INVOKABLE void write(const QString& text) { log_.log()->WriteAlways(text.toStdWString()); }
  // Writes and hands the record to the model at once, inside the caller's event-loop turn; false
  // when the log did not deliver it within 5 s.
  Q_INVOKABLE bool writeNow(const QString& text) {
    const uint64_t before = counter_.count.load(std::memory_order_acquire);
    write(text);
    const QDeadlineTimer deadline(5000);
    while (counter_.count.load(std::memory_order_acquire) == before) {
      if (deadline.hasExpired()) return false;
      QThread::yieldCurrentThread();
    }
    return QMetaObject::invokeMethod(&model_, "appendPendingLines", Qt::DirectConnection);
  }
  // Makes id one of the log's known stream ids (the ones the add menu offers).
  Q_INVOKABLE void query(const QString& id) { log_.log()->IsLogEnabled(id.toStdWString()); }
  Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
  Q_INVOKABLE void clearClipboard() const { QGuiApplication::clipboard()->clear(); }
  // The stream list as a model made now reads it from the settings file, as at the next start.
  Q_INVOKABLE QVariantList statesReadAtStart() const {
    return QtCommon::UiDebugLogger(log_.log()).getDebugLogStates();
  }
  Q_INVOKABLE QString settingsFile() const { return QString::fromStdString(log_.ReadSettings()); }
  // Replaces the settings file's text, so that any later write of the model shows.
  Q_INVOKABLE void overwriteSettingsFile(const QString& text) {
    log_.folder().Write(log_.SettingsFileName(), text.toStdString());
  }

 private:
  testing_support::TempDebugLog& log_;
  QtCommon::UiDebugLogger& model_;
  CountingSniffer& counter_;
};

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  testing_support::TempDebugLog log(R"("LoggingLevel":2,"LogStates":[{"alpha":true},{"beta":false}])");
  QtCommon::UiDebugLogger logger(log.log());
  logger.init(std::make_unique<QtCommon::UiDebugLogSniffer>(log.log()));
  CountingSniffer counter;
  const uint64_t counterId = log.log()->AddSniffer(&counter);
  LogProbe probe(log, logger, counter);
  const int rc = orvqmltest::RunQuickTests(argc, argv, "qml_logview_quick_tests", QUICK_TEST_SOURCE_DIR,
                                           [&](QQmlEngine* engine) {
                                             engine->rootContext()->setContextProperty(QStringLiteral("logModel"),
                                                                                       &logger);
                                             engine->rootContext()->setContextProperty(QStringLiteral("logProbe"),
                                                                                       &probe);
                                           });
  log.log()->RemoveSniffer(counterId);
  return rc;
}

#include "logview_quick_test.moc"
