/*
 * Creates QML items in offscreen windows and turns Qt's asynchronous rendering into blocking
 * calls. The waits connect to frameSwapped first, then trigger the change, and run a local event
 * loop until the signal or a timeout. OffscreenApp has to be called before any window or engine is
 * used, since these need the application.
 */
#include "qml_bench_support.h"

#include <benchmark/benchmark.h>

#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace bench {
namespace {

constexpr int kFrameTimeoutMs = 10000;

// Runs start, then spins the event loop until the window swaps a frame or the timeout.
template <typename Start>
bool UntilFrameSwapped(QQuickWindow& window, Start start) {
  QEventLoop loop;
  bool swapped = false;
  // With the loop as context the lambda runs in the loop's thread, even when the render thread
  // emits the signal, so swapped needs no lock.
  auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
    swapped = true;
    loop.quit();
  });
  // The loop is the timer's context too: if the frame comes first, the loop's destruction cancels
  // the pending quit.
  QTimer::singleShot(kFrameTimeoutMs, &loop, &QEventLoop::quit);
  start();
  loop.exec();
  QObject::disconnect(c);
  return swapped;
}

}  // namespace

// findViewport searches the children depth first for the object name gridViewport and gives null
// when there is none.
std::string MainWindowAreaQml(const std::string& root_head) {
  return "import QtQuick\nimport QtQuick.Controls\nimport desktop.gui as DesktopUi\n"
         "Item { " + root_head + "\n"
         "  StackView { id: stack; anchors.fill: parent\n"
         "    initialItem: DesktopUi.ApplicationWindowArea { stackView: stack\n"
         "      readonly property Item viewport: findViewport(this)\n"
         "      function findViewport(item) {\n"
         "        for (let i = 0; i < item.children.length; ++i) {\n"
         "          const c = item.children[i]\n"
         "          if (c.objectName === 'gridViewport') return c\n"
         "          const found = findViewport(c)\n"
         "          if (found) return found }\n"
         "        return null } } } }\n";
}

QGuiApplication& OffscreenApp(const char* program_name) {
  // QGuiApplication keeps references to argc and argv, so both must live as long as it does. Only
  // the first call's program_name is used, and its text must stay valid.
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(program_name), nullptr};
  static QGuiApplication* app = [] {
    // Both variables must be set before the application is constructed, which is when the platform
    // is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    return new QGuiApplication(argc, argv);
  }();
  return *app;
}

std::unique_ptr<QObject> CreateInWindow(benchmark::State& state, QQmlEngine& engine, const char* qml,
                                        QQuickWindow& window) {
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  QQmlComponent component(&engine);
  component.setData(qml, QUrl(QStringLiteral("qrc:/bench.qml")));
  std::unique_ptr<QObject> root(component.create());
  auto* item = qobject_cast<QQuickItem*>(root.get());
  // Covers a component that failed to compile, where create returns null, as well as a root that
  // is no item.
  if (!item) {
    state.SkipWithError(component.errorString().toUtf8().constData());
    return nullptr;
  }
  // This sets the visual parent only; the returned pointer still owns the item.
  item->setParentItem(window.contentItem());
  return root;
}

bool ShowToFrameSwapped(QQuickWindow& window) {
  return UntilFrameSwapped(window, [&] { window.show(); });
}

std::unique_ptr<QObject> ShowInWindow(benchmark::State& state, QQmlEngine& engine, const char* qml,
                                      QQuickWindow& window, int width, int height) {
  window.resize(width, height);
  std::unique_ptr<QObject> root = CreateInWindow(state, engine, qml, window);
  if (!root) return nullptr;
  if (!ShowToFrameSwapped(window)) {
    state.SkipWithError("no first frame");
    return nullptr;
  }
  return root;
}

bool UpdateToFrameSwapped(QQuickWindow& window, const std::function<void()>& change) {
  return UntilFrameSwapped(window, [&] {
    // The change comes before the update request, so the awaited frame is asked for with the
    // change in place.
    change();
    window.update();
  });
}

bool CallToFrameSwapped(QQuickWindow& window, QObject* root, const char* call) {
  return UpdateToFrameSwapped(window, [&] {
    // Without a root or a call this only waits for a plain redraw.
    if (root && call) QMetaObject::invokeMethod(root, call);
  });
}

bool UpdateAllToFrameSwapped(const std::vector<QQuickWindow*>& windows, const std::function<void()>& change) {
  QEventLoop loop;
  int pending = static_cast<int>(windows.size());
  std::vector<QMetaObject::Connection> connections;
  for (QQuickWindow* w : windows) {
    // Each connection has its own done flag, so a window that swaps twice is counted once: with
    // two windows, two frames of the first still leave pending at 1.
    connections.push_back(QObject::connect(w, &QQuickWindow::frameSwapped, &loop, [&, done = false]() mutable {
      if (done) return;
      done = true;
      if (--pending == 0) loop.quit();
    }));
  }
  QTimer::singleShot(kFrameTimeoutMs, &loop, &QEventLoop::quit);
  change();
  for (QQuickWindow* w : windows) w->update();
  // exec would discard an earlier quit, so it is entered only while a window is pending. An empty
  // list returns true at once.
  if (pending > 0) loop.exec();
  for (const auto& c : connections) QObject::disconnect(c);
  return pending == 0;
}

}  // namespace bench
