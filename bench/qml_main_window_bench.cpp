// The main window's grid while scrolling, offscreen: 20 x 10 filled cells of the real grid model (a
// brain over a temporary folder), 100 of them flashing (the partner speaks unanswered), in the
// ApplicationWindowArea, beside a bare TableView over the same model whose delegates are plain
// Rectangles; one frame per step of the scroll, p99 reported. Also the time from one cell's
// dataChanged to the next frame swapped, and how many frames came between.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/qml_instances.h"
#include "gui_testing/grid_rig.h"
#include "support/qml_bench_support.h"
#include "uicommon_testing/gui_test_app.h"

namespace {

using CS = CorvaneCommon::IntercomConnectionState;

const std::string kMainWindow = bench::MainWindowAreaQml(
    "width: 1200; height: 800\n"
    "  function scrollTo(x, y) { const v = stack.currentItem.viewport; v.contentX = x; v.contentY = y; return v.contentX + v.contentY }\n"
    "  function find(item, name) {\n"
    "    for (let i = 0; i < item.children.length; ++i) {\n"
    "      const c = item.children[i]\n"
    "      const found = c.objectName === name ? c : find(c, name)\n"
    "      if (found) return found }\n"
    "    return null }\n"
    "  function firstCellShown() { const g = find(stack.currentItem, 'gridView'); return g !== null && g.itemAtCell(Qt.point(0, 0)) !== null }");

const char kBareTable[] =
    "import QtQuick\nimport desktop.gui as DesktopUi\n"
    "Item { width: 1200; height: 800\n"
    "  function scrollTo(x, y) { flick.contentX = x; flick.contentY = y; return flick.contentX + flick.contentY }\n"
    "  function firstCellShown() { return table.itemAtCell(Qt.point(0, 0)) !== null }\n"
    "  Flickable { id: flick; anchors.fill: parent; anchors.margins: 8; anchors.topMargin: 96\n"
    "    anchors.bottomMargin: 86; clip: true; contentWidth: table.width; contentHeight: table.height\n"
    "    TableView { id: table; width: columns * 350; height: rows * 150; interactive: false\n"
    "      model: DesktopUi.AbonentsTableModel\n"
    "      delegate: Rectangle { required property int selfIcomConnState; implicitWidth: 350\n"
    "        implicitHeight: 150; color: selfIcomConnState === 3 ? 'red' : 'gray' } } } }\n";

std::shared_ptr<const CrvDesktop::ConversationList> FlashingList() {
  auto list = std::make_shared<CrvDesktop::ConversationList>();
  for (int i = 0; i < 200; ++i) {
    auto c = GuiTest::GridConversation(L"connection-" + std::to_wstring(i), uint32_t(i), CS::Off, 0.0f);
    c.PartnerStatus = CorvaneCommon::IntercomNetworkStatus::NetConnected;
    if (i % 2 == 0) c.PartnerIntercomState.ConnectState = CS::Speak;
    list->push_back(c);
  }
  return list;
}

bool Until(const std::function<bool()>& pred) { return testing_support::ProcessEventsUntil(pred, 10000); }

struct Scene {
  GuiTest::GridRig rig{20, 10};
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QObject> root;

  bool Make(benchmark::State& state, const char* qml) {
    if (!rig.ready) return state.SkipWithError("rig not ready"), false;
    auto* model = rig.manager->Model();
    GuiTest::PostListReset(*rig.brain, FlashingList());
    if (!Until([&] { return model->data(model->index(9, 19), CrvDesktop::AbonentsTableModel::InitializedRole).toBool(); }))
      return state.SkipWithError("list not applied"), false;
    // The cell size comes with the stored desktop configuration; the module's singletons take their
    // objects from the engine, as in the program.
    rig.LoadStoredDesktopConfig();
    CrvDesktop::ProvideQmlInstance(engine, "QmlBridge", rig.bridge.get());
    CrvDesktop::ProvideQmlInstance(engine, "AbonentsTableModel", model);
    window.resize(1200, 800);
    root = bench::CreateInWindow(state, engine, qml, window);
    if (!root || !bench::ShowToFrameSwapped(window)) return false;
    // A view over no model scrolls as well: the grid must have made its cells.
    QVariant shown;
    QMetaObject::invokeMethod(root.get(), "firstCellShown", Q_RETURN_ARG(QVariant, shown));
    if (!shown.toBool()) return state.SkipWithError("no cell shown"), false;
    return true;
  }
};

void ScrollFrames(benchmark::State& state, const char* qml) {
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  bench::OffscreenApp("bench_qml_main_window");
  Scene scene;
  if (!scene.Make(state, qml)) return;
  std::vector<double> frames;
  int step = 0;
  for (auto _ : state) {
    // Down and right across the grid and back, 10 px a frame.
    const int phase = step++ % 400;
    const int offset = (phase < 200 ? phase : 400 - phase) * 10;
    QElapsedTimer timer;
    timer.start();
    QVariant scrolled;
    QMetaObject::invokeMethod(scene.root.get(), "scrollTo", Q_RETURN_ARG(QVariant, scrolled), Q_ARG(QVariant, offset * 3),
                              Q_ARG(QVariant, offset));
    if (offset > 0 && scrolled.toDouble() <= 0) return state.SkipWithError("the grid did not scroll");
    if (!bench::CallToFrameSwapped(scene.window, nullptr, nullptr)) return state.SkipWithError("no frame");
    frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
}

void BM_BareTableScrollFrame(benchmark::State& state) { ScrollFrames(state, kBareTable); }
void BM_MainWindowScrollFrame(benchmark::State& state) { ScrollFrames(state, kMainWindow.c_str()); }

// One cell's state change: from its dataChanged on the GUI thread to the next frame swapped.
void BM_CellChangeToFrame(benchmark::State& state) {
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  bench::OffscreenApp("bench_qml_main_window");
  Scene scene;
  if (!scene.Make(state, kMainWindow.c_str())) return;
  auto* model = scene.rig.manager->Model();
  QElapsedTimer since;
  bool changed = false;
  int framesBetween = 0, maxFramesBetween = 0;
  QObject::connect(model, &QAbstractItemModel::dataChanged, [&] {
    since.start();
    changed = true;
    framesBetween = 0;
  });
  QObject::connect(&scene.window, &QQuickWindow::frameSwapped, [&] {
    if (changed) ++framesBetween;
  });
  int n = 0;
  for (auto _ : state) {
    auto update = std::make_shared<CrvDesktop::ConversationList>();
    auto c = GuiTest::GridConversation(L"connection-1", 1u, (n++ % 2) ? CS::Off : CS::Speak, 0.0f);
    c.PartnerStatus = CorvaneCommon::IntercomNetworkStatus::NetConnected;
    update->push_back(c);
    changed = false;
    GuiTest::PostListUpdate(*scene.rig.brain, update);
    if (!Until([&] { return changed; })) return state.SkipWithError("no dataChanged");
    if (!bench::CallToFrameSwapped(scene.window, nullptr, nullptr)) return state.SkipWithError("no frame");
    state.SetIterationTime(static_cast<double>(since.nsecsElapsed()) / 1e9);
    maxFramesBetween = std::max(maxFramesBetween, framesBetween);
  }
  state.counters["max_frames_swapped"] = maxFramesBetween;
}

BENCHMARK(BM_BareTableScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_MainWindowScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_CellChangeToFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

}  // namespace
