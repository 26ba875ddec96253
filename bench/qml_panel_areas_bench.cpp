// The largest emulated panel, Vq570TArea (10 screen canvases, 41 joysticks, 15 keys), created in a fresh
// engine up to its first frame swapped (offscreen, software scene graph), beside 66 Basic Buttons and
// 10 plain Canvas items started the same way; and, on a shown panel, one region update on each of its
// ten screens through the panel bridge up to the frame that shows them. The wall time includes the
// offscreen window's frame pacing; the CPU time is the work.
#include <benchmark/benchmark.h>

#include <QtCore/QVariantList>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <memory>

#include "support/qml_bench_support.h"
#include "uicommon/qml_vq5xx_bridge.h"

namespace {

const char kPanel[] = R"(import QtQuick
import corvane_common.gui as CrvCommonUi
CrvCommonUi.Vq570TArea { deviceObj: panelBridge; bridgeObj: panelBridge })";

// As many plain controls: a Button per joystick, key and screen slot, and a canvas per screen.
const char kBaseline[] = R"(import QtQuick
import QtQuick.Controls.Basic
Item {
  width: 1582; height: 319
  Flow {
    anchors.fill: parent
    Repeater { model: 66; Button { text: index; width: 42; height: 30 } }
    Repeater {
      model: 10
      Canvas {
        width: 256; height: 64
        onPaint: { const ctx = getContext("2d"); ctx.fillStyle = "black"; ctx.fillRect(0, 0, width, height) }
      }
    }
  }
})";

struct Engine {
  QQmlEngine engine;
  Vq5xx::QmlVq5xxBridge bridge;

  Engine() {
    bridge.setDeviceId(QStringLiteral("bench"));
    engine.rootContext()->setContextProperty(QStringLiteral("panelBridge"), &bridge);
  }
};

void StartToFirstFrame(benchmark::State& state, const char* qml) {
  bench::OffscreenApp("bench_qml_panel_areas");
  for (auto _ : state) {
    Engine e;
    QQuickWindow window;
    std::unique_ptr<QObject> root = bench::ShowInWindow(state, e.engine, qml, window, 1600, 330);
    if (!root) return;
    root.reset();
  }
}

void BM_Vq570TAreaFirstFrame(benchmark::State& state) { StartToFirstFrame(state, kPanel); }
void BM_BasicButtonsAndCanvasesFirstFrame(benchmark::State& state) { StartToFirstFrame(state, kBaseline); }

BENCHMARK(BM_Vq570TAreaFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BasicButtonsAndCanvasesFirstFrame)->Unit(benchmark::kMillisecond);

QVariantList Pattern(int bytes, int seed) {
  QVariantList data;
  data.reserve(bytes);
  for (int i = 0; i < bytes; ++i) data.append((i * 37 + seed) & 0xff);
  return data;
}

// Each screen shows 128 x 32 device pixels at scale 2: the update covers all of it.
void BM_Vq570TTenScreensOneRegionEach(benchmark::State& state) {
  bench::OffscreenApp("bench_qml_panel_areas");
  Engine e;
  QQuickWindow window;
  std::unique_ptr<QObject> root = bench::ShowInWindow(state, e.engine, kPanel, window, 1600, 330);
  if (!root) return;
  // Lets every canvas create its store.
  bench::UpdateToFrameSwapped(window, [] {});
  const QVariantList data[2] = {Pattern(512, 0), Pattern(512, 1)};
  int n = 0;
  for (auto _ : state) {
    const QVariantList& d = data[n++ & 1];
    if (!bench::UpdateToFrameSwapped(window, [&] {
          for (int screen = 0; screen < 10; ++screen)
            emit e.bridge.screenRegionUpdated(QStringLiteral("bench"), screen, 0, 0, 128, 32, d);
        })) {
      state.SkipWithError("no frame");
      break;
    }
  }
}

BENCHMARK(BM_Vq570TTenScreensOneRegionEach)->Unit(benchmark::kMicrosecond);

}  // namespace
