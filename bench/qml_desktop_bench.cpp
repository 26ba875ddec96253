// The desktop frames' cost at start-up: a new engine, the component and its window up to the first
// frame swapped (offscreen, software scene graph, Basic style), for a CommonScreen with an open
// AlertDialog beside a window holding one Basic Button started the same way.
#include <benchmark/benchmark.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

#include "support/qml_bench_support.h"

namespace {

const char kButton[] =
    "import QtQuick\nimport QtQuick.Controls\n"
    "Item { width: 800; height: 600\n  Button { anchors.centerIn: parent; text: 'Yes' }\n}\n";

const char kAlertOverScreen[] =
    "import QtQuick\nimport QtQuick.Controls\nimport desktop.gui as DesktopUi\n"
    "Item { width: 800; height: 600\n"
    "  DesktopUi.CommonScreen { anchors.fill: parent; headerText: 'Settings' }\n"
    "  DesktopUi.AlertDialog { title: 'Warning'; message: 'Apply unsaved changes?'\n"
    "    standardButtons: Dialog.Yes | Dialog.No | Dialog.Cancel\n"
    "    Component.onCompleted: open() }\n}\n";

void StartToFirstFrame(benchmark::State& state, const char* qml) {
  bench::OffscreenApp("bench_qml_desktop");
  for (auto _ : state) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench.qml")));
    QQuickWindow window;
    window.resize(800, 600);
    std::unique_ptr<QObject> root(component.beginCreate(engine.rootContext()));
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (!item) {
      state.SkipWithError(component.errorString().toUtf8().constData());
      return;
    }
    // Parented before completion, so the dialog opens inside the window's overlay.
    item->setParentItem(window.contentItem());
    component.completeCreate();
    bench::ShowToFrameSwapped(window);
    root.reset();
  }
}

void BM_BasicButtonWindow(benchmark::State& state) { StartToFirstFrame(state, kButton); }
void BM_AlertOverCommonScreen(benchmark::State& state) { StartToFirstFrame(state, kAlertOverScreen); }

BENCHMARK(BM_BasicButtonWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlertOverCommonScreen)->Unit(benchmark::kMillisecond);

}  // namespace
