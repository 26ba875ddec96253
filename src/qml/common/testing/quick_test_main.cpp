/*
 * Runs a Qt Quick Test program with a message handler and a setup object around it. Quick Test
 * calls the setup's slots by name: applicationAvailable first, which routes URL opening to the
 * recorder, then qmlEngineAvailable for each engine, which provides the fakes before the caller's
 * hook runs. The message handler and the engines' warnings signal feed one counter, and a run that
 * passed still returns 1 when that counter is above zero.
 */
#include "quick_test_main.h"

#include <QtCore/QObject>
#include <QtCore/QTextStream>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuickControls2/QQuickStyle>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

#include <atomic>

#include "fake_abonent_rows.h"
#include "fake_qml_bridge.h"
#include "gui/qml_instances.h"
#include "url_open_recorder.h"

namespace orvqmltest {
namespace {

// Atomic because Qt may call a message handler from whichever thread logs.
std::atomic<int> g_warnings{0};
QtMessageHandler g_previous = nullptr;

// A warning of the QML engine: its categories, or a message that names a QML location.
bool IsQmlMessage(const QMessageLogContext& context, const QString& message) {
  const QLatin1String category(context.category ? context.category : "");
  return category == QLatin1String("qml") || category == QLatin1String("js") ||
         category.startsWith(QLatin1String("qt.qml")) || category.startsWith(QLatin1String("qt.quick")) ||
         message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String("qrc:/"));
}

void CountingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Critical messages count as well as warnings, and counting does not stop the line from being
  // passed on.
  if (type != QtDebugMsg && type != QtInfoMsg && IsQmlMessage(context, message)) ++g_warnings;
  if (g_previous) g_previous(type, context, message);
}

class Setup : public QObject {
  Q_OBJECT
 public:
  explicit Setup(std::function<void(QQmlEngine*)> afterFakes) : afterFakes_(std::move(afterFakes)) {}

 public slots:
  void applicationAvailable() {
    // URL handlers are set per scheme: one missing from this list would still reach the desktop's
    // opener.
    for (const char* scheme : {"http", "https", "file", "mailto"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &UrlOpenRecorder::instance(), "openUrl");
  }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Inside a test function CrvTestCase fails on any warning; the engine's warnings outside one
    // (creating a test file's objects, cleaning up) are counted here, since QtTest's log takes them.
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError>& warnings) {
      if (!QTest::currentTestFunction()) g_warnings += static_cast<int>(warnings.size());
    });
    auto* bridge = new FakeQmlBridge(engine);
    auto* rows = new FakeAbonentRows(engine);
    CrvDesktop::ProvideQmlInstance(*engine, "QmlBridge", bridge);
    CrvDesktop::ProvideQmlInstance(*engine, "AbonentsTableModel", rows);
    // The hook is empty by default, and calling an empty std::function would throw.
    if (afterFakes_) afterFakes_(engine);
  }

 private:
  std::function<void(QQmlEngine*)> afterFakes_;
};

}  // namespace

int UnexpectedWarningCount() { return g_warnings.load(); }

int RunQuickTests(int argc, char** argv, const char* name, const char* sourceDir,
                  std::function<void(QQmlEngine*)> afterFakes) {
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  g_previous = qInstallMessageHandler(CountingHandler);
  Setup setup(std::move(afterFakes));
  int rc = quick_test_main_with_setup(argc, argv, name, sourceDir, &setup);
  qInstallMessageHandler(g_previous);
  // A non-zero result of Quick Test is kept as it is; only 0 is turned into 1.
  if (rc == 0 && g_warnings.load() > 0) {
    QTextStream(stderr) << "FAIL: " << g_warnings.load() << " QML warning(s) outside the test functions\n";
    rc = 1;
  }
  return rc;
}

}  // namespace orvqmltest

#include "quick_test_main.moc"
