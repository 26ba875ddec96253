// The windowed program's start: GuiController::Run of a started brain (temporary folder, recording
// audio engine) up to the first frame swapped on the offscreen platform, beside a one-rectangle Qt
// Quick window started the same way (a new engine, load, first frame). One QGuiApplication serves
// both; each iteration measures only the start, then closes the window.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include <optional>

#include "base_log/debug_log.h"
#include "base_testing/temp_folder.h"
#include "desktop/desktop_brain.h"
#include "desktop_testing/recording_rtp_audio_client.h"
#include "gui/gui_controller.h"
#include "gui/qml_bridge.h"

namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "bench_app";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  return *app;
}

// Calls done() once the first top-level Quick window has swapped a frame. The window may have drawn
// its first frame while being shown, so one more is asked for: both cases count the same frame.
void OnFirstFrame(std::function<void()> done, int triesLeft = 5000) {
  QTimer::singleShot(0, [done, triesLeft] {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (auto* quick = qobject_cast<QQuickWindow*>(w)) {
        QObject::connect(quick, &QQuickWindow::frameSwapped, quick, done, Qt::SingleShotConnection);
        quick->update();
        return;
      }
    if (triesLeft > 0) OnFirstFrame(done, triesLeft - 1);
  });
}

void BM_OneRectangleWindow(benchmark::State& state) {
  App();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QQmlApplicationEngine engine;
    QEventLoop loop;
    OnFirstFrame([&] { loop.quit(); });
    engine.loadData("import QtQuick\nWindow { width: 1200; height: 800; visible: true\n"
                    "  Rectangle { anchors.fill: parent; color: '#333333' } }\n");
    loop.exec();
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    for (QWindow* w : QGuiApplication::topLevelWindows()) w->close();
  }
}

void BM_OrvalisRunToFirstFrame(benchmark::State& state) {
  App();
  for (auto _ : state) {
    testing_support::TempFolder folder;
    Core::BrainParams params;
    params.BaseFolder = folder.wpath();
    params.SuppressTimeEvents = true;
    CrvDesktop::DesktopBrain brain(params);
    brain.SetGuiControllerFactory(&CrvDesktop::GuiController::Create);
    brain.SetRtpAudioClientFactory(DesktopTest::RecordingRtpAudioClient::Factory(
        std::make_shared<DesktopTest::RecordingRtpAudioClient::Shared>()));
    if (!brain.Init().IsOk() || !brain.Start().IsOk()) {
      state.SkipWithError("brain did not start");
      return;
    }
    auto* controller = dynamic_cast<CrvDesktop::GuiController*>(brain.GetGuiController());
    QElapsedTimer timer;
    double seconds = 0;
    QMetaObject::invokeMethod(&controller->Bridge(), [&] {
      OnFirstFrame([&] {
        seconds = timer.nsecsElapsed() / 1e9;
        for (QWindow* w : QGuiApplication::topLevelWindows()) w->close();
      });
    }, Qt::QueuedConnection);
    static int argc = 1;
    static char name[] = "bench_app";
    static char* argv[] = {name, nullptr};
    timer.start();
    controller->Run(argc, argv, nullptr);
    state.SetIterationTime(seconds);
    brain.Stop();
    brain.Deinit();
  }
}

BENCHMARK(BM_OneRectangleWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OrvalisRunToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
