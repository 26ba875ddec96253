// Four dialer windows at the 10 Hz level tick, offscreen (software scene graph, Basic style): one
// tick = new playback and capture levels on the bridge, up to a frame swapped by every window; the
// same windows with still levels (a frame requested, nothing changed) in the same run. Reports the
// p99 of the tick. The platform's 5 ms pause before an update request is turned off, so the tick
// measures the work, not that pause.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <memory>
#include <vector>

#include "gui/qml_instances.h"
#include "qml_common_testing/fake_qml_bridge.h"
#include "support/qml_bench_support.h"

namespace {

constexpr int kWindows = 4;

void DialerTick(benchmark::State& state, bool levels_move) {
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  bench::OffscreenApp("bench_qml_dialer");
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  orvqmltest::FakeQmlBridge bridge;
  CrvDesktop::ProvideQmlInstance(engine, "QmlBridge", &bridge);
  QQmlComponent component(&engine);
  component.setData("import desktop.gui\nDialerWindow {}\n", QUrl(QStringLiteral("qrc:/bench.qml")));
  std::vector<std::unique_ptr<QObject>> owners;
  std::vector<QQuickWindow*> windows;
  for (int i = 0; i < kWindows; ++i) {
    owners.emplace_back(component.create());
    auto* window = qobject_cast<QQuickWindow*>(owners.back().get());
    if (!window) {
      state.SkipWithError(component.errorString().toUtf8().constData());
      return;
    }
    windows.push_back(window);
  }
  if (!bench::UpdateAllToFrameSwapped(windows, [&] {
        for (QQuickWindow* w : windows) w->show();
      })) {
    state.SkipWithError("the windows showed no first frame");
    return;
  }
  auto* meter = windows.front()->findChild<QObject*>(QStringLiteral("playbackMeter"));
  if (!meter) {
    state.SkipWithError("no playback meter");
    return;
  }
  std::vector<double> ticks;
  int step = 0;
  for (auto _ : state) {
    ++step;
    QElapsedTimer timer;
    timer.start();
    const bool swapped = bench::UpdateAllToFrameSwapped(windows, [&] {
      if (!levels_move) return;
      // Levels sweep the whole scale, capture and playback apart.
      bridge.set(QStringLiteral("playbackLevel"), float(step % 92 - 80));
      bridge.set(QStringLiteral("captureLevel"), float((step * 7) % 92 - 80));
    });
    ticks.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (!swapped) {
      state.SkipWithError("a window swapped no frame");
      return;
    }
    if (levels_move && meter->property("audioLevel").toFloat() != bridge.playbackLevel()) {
      state.SkipWithError("the playback meter did not follow the level");
      return;
    }
  }
  std::sort(ticks.begin(), ticks.end());
  if (!ticks.empty()) state.counters["p99_ms"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
}

void BM_FourDialersStillLevels(benchmark::State& state) { DialerTick(state, false); }
void BM_FourDialersLevelTick(benchmark::State& state) { DialerTick(state, true); }

BENCHMARK(BM_FourDialersStillLevels)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_FourDialersLevelTick)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
