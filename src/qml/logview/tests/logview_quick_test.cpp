// The debug-log view over the real log model: a debug log with its settings file in a temporary
// folder, the model as "logModel" and a probe that writes records and reads the clipboard.
#include <QtCore/QObject>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include <memory>

#include "qml_common_testing/quick_test_main.h"
#include "uicommon/ui_debug_log_sniffer.h"
#include "uicommon/ui_debug_logger.h"
#include "uicommon_testing/temp_debug_log.h"

class LogProbe : public QObject {
  Q_OBJECT

 public:
  explicit LogProbe(testing_support::TempDebugLog& log) : log_(log) {}
  Q_INVOKABLE void write(const QString& text) { log_.log()->WriteAlways(text.toStdWString()); }
  Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
  Q_INVOKABLE void clearClipboard() const { QGuiApplication::clipboard()->clear(); }
  Q_INVOKABLE QString settingsFile() const { return QString::fromStdString(log_.ReadSettings()); }

 private:
  testing_support::TempDebugLog& log_;
};

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  testing_support::TempDebugLog log(R"("LoggingLevel":2,"LogStates":[{"alpha":true},{"beta":false}])");
  QtCommon::UiDebugLogger logger(log.log());
  logger.init(std::make_unique<QtCommon::UiDebugLogSniffer>(log.log()));
  LogProbe probe(log);
  return orvqmltest::RunQuickTests(argc, argv, "qml_logview_quick_tests", QUICK_TEST_SOURCE_DIR,
                                   [&](QQmlEngine* engine) {
                                     engine->rootContext()->setContextProperty(QStringLiteral("logModel"), &logger);
                                     engine->rootContext()->setContextProperty(QStringLiteral("logProbe"), &probe);
                                   });
}

#include "logview_quick_test.moc"
