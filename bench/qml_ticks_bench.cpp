// The desktop controls at the 10 Hz model tick, offscreen; one tick = a new value on every control up
// to the frame swapped. Level meters: four dialer-sized scenes (8 desktop vertical bars of 92 cells
// with their scales) beside one Rectangle per bar recoloured the same way; the canvas paints the
// level changes caused are counted (there should be none). Gain sliders: 100 GainSliders bound to
// model values beside 100 Basic Sliders bound alike. Horizontal meters: 16 common meters (92 cells
// bound to the common Style's colours) beside 16 desktop bars with fixed colours. Reports the p99 of
// the tick.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/qml_bench_support.h"

namespace {

const char kMeters[] =
    "import QtQuick\nimport desktop.gui as DesktopUi\n"
    "Row { width: 800; height: 320; spacing: 8; property int level: -100\n"
    "  Repeater { model: 8\n"
    "    Row { spacing: 4\n"
    "      DesktopUi.LevelIndicatorVertical { height: 300; objectName: 'bar'\n"
    "        audioLevel: (level + index * 7) % 92 - 80 }\n"
    "      DesktopUi.LevelScaleVertical { height: 300 } } } }\n";

const char kRectangles[] =
    "import QtQuick\n"
    "Row { width: 800; height: 320; spacing: 8; property int level: -100\n"
    "  Repeater { model: 8\n"
    "    Rectangle { width: 12; height: 300\n"
    "      color: ((level + index * 7) % 92 - 80) > 0 ? 'red' : 'green' } } }\n";

const char kGainSliders[] =
    "import QtQuick\nimport desktop.gui as DesktopUi\n"
    "Grid { width: 800; height: 600; columns: 25; spacing: 4; property int level: 0\n"
    "  Repeater { model: 100\n"
    "    DesktopUi.GainSlider { orientation: Qt.Vertical; height: 60; from: -12; to: 12\n"
    "      value: (level + index) % 25 - 12 } } }\n";

const char kBasicSliders[] =
    "import QtQuick\nimport QtQuick.Controls\n"
    "Grid { width: 800; height: 600; columns: 25; spacing: 4; property int level: 0\n"
    "  Repeater { model: 100\n"
    "    Slider { orientation: Qt.Vertical; height: 60; from: -12; to: 12; stepSize: 1\n"
    "      value: (level + index) % 25 - 12 } } }\n";

const char kCommonHorizontalMeters[] =
    "import QtQuick\nimport corvane_common.gui as CrvCommonUi\n"
    "Column { width: 800; height: 600; spacing: 2; property int level: -100\n"
    "  Repeater { model: 16\n"
    "    CrvCommonUi.CommonVolumeControlHorizontal { width: 400; height: 28\n"
    "      inLevel: (level + index * 7) % 92 - 80 } } }\n";

const char kDesktopHorizontalBars[] =
    "import QtQuick\nimport desktop.gui as DesktopUi\n"
    "Column { width: 800; height: 600; spacing: 2; property int level: -100\n"
    "  Repeater { model: 16\n"
    "    DesktopUi.VolumeLevelsControlHorizontal { width: 400; height: 28\n"
    "      inLevel: (level + index * 7) % 92 - 80 } } }\n";

int CanvasPaints(QObject* root) {
  int paints = 0;
  for (QObject* o : root->findChildren<QObject*>()) {
    const QVariant v = o->property("paintCount");
    if (v.isValid()) paints += v.toInt();
  }
  return paints;
}

void LevelTick(benchmark::State& state, const char* qml) {
  bench::OffscreenApp("bench_qml_ticks");
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QObject> root = bench::ShowInWindow(state, engine, qml, window, 800, 600);
  if (!root) return;
  // Let the canvases finish their first paints.
  QEventLoop loop;
  QTimer::singleShot(200, &loop, &QEventLoop::quit);
  loop.exec();
  const int paintsBefore = CanvasPaints(root.get());
  std::vector<double> ticks;
  int level = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    root->setProperty("level", ++level);
    bench::CallToFrameSwapped(window, nullptr, nullptr);
    ticks.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(ticks.begin(), ticks.end());
  if (!ticks.empty()) state.counters["p99_ms"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
  state.counters["canvas_paints"] = CanvasPaints(root.get()) - paintsBefore;
}

void BM_RectanglePerBarTick(benchmark::State& state) { LevelTick(state, kRectangles); }
void BM_EightMeterBarsTick(benchmark::State& state) { LevelTick(state, kMeters); }

void BM_BasicSlidersTick(benchmark::State& state) { LevelTick(state, kBasicSliders); }
void BM_GainSlidersTick(benchmark::State& state) { LevelTick(state, kGainSliders); }

void BM_DesktopHorizontalBarsTick(benchmark::State& state) { LevelTick(state, kDesktopHorizontalBars); }
void BM_CommonHorizontalMetersTick(benchmark::State& state) { LevelTick(state, kCommonHorizontalMeters); }

BENCHMARK(BM_RectanglePerBarTick)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_EightMeterBarsTick)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_BasicSlidersTick)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_GainSlidersTick)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_DesktopHorizontalBarsTick)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_CommonHorizontalMetersTick)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
