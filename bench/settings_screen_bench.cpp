// The settings screen on a stack view, offscreen (software scene graph, Basic style), over the QML
// test kit's fake bridge: a push up to the first frame swapped beside a push of a page of 60 plain
// TextFields in the same run, and a switch between the Network and Audio categories.
#include <benchmark/benchmark.h>

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <memory>

#include "gui/qml_instances.h"
#include "qml_common_testing/fake_qml_bridge.h"
#include "support/qml_bench_support.h"

namespace {

const char kStack[] =
    "import QtQuick\nimport QtQuick.Controls\nimport desktop.gui as DesktopUi\n"
    "Item { width: 1024; height: 768\n"
    "  StackView { id: stack; anchors.fill: parent; initialItem: Item {} }\n"
    "  Component { id: settings; DesktopUi.SettingsWindowArea { passwordProtection: false } }\n"
    "  Component { id: fields\n"
    "    Flickable { contentHeight: grid.height; clip: true\n"
    "      Grid { id: grid; columns: 2; spacing: 16\n"
    "        Repeater { model: 60; TextField { width: 250; text: 'value ' + index } } } } }\n"
    "  function pushSettings() { stack.push(settings, { stackView: stack }, StackView.Immediate) }\n"
    "  function pushFields() { stack.push(fields, {}, StackView.Immediate) }\n"
    "  function popAll() { stack.pop(null, StackView.Immediate) }\n"
    "  function showNetwork() { stack.currentItem.currentCategory = 1 }\n"
    "  function showAudio() { stack.currentItem.currentCategory = 2 }\n"
    "}\n";

// The application exists before the bridge and the engine.
struct App {
  App() { bench::OffscreenApp("bench_settings_screen"); }
};

struct Stage {
  explicit Stage(benchmark::State& state) {
    CrvDesktop::ProvideQmlInstance(engine, "QmlBridge", &bridge);
    window.resize(1024, 768);
    root = bench::CreateInWindow(state, engine, kStack, window);
    ready = root && bench::ShowToFrameSwapped(window);
  }

  App app;
  orvqmltest::FakeQmlBridge bridge;
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QObject> root;
  bool ready = false;
};

void PushToFirstFrame(benchmark::State& state, const char* push) {
  Stage stage(state);
  if (!stage.ready) return;
  for (auto _ : state) {
    bench::CallToFrameSwapped(stage.window, stage.root.get(), push);
    state.PauseTiming();
    bench::CallToFrameSwapped(stage.window, stage.root.get(), "popAll");
    state.ResumeTiming();
  }
}

void BM_PushSixtyTextFields(benchmark::State& state) { PushToFirstFrame(state, "pushFields"); }
void BM_PushSettingsScreen(benchmark::State& state) { PushToFirstFrame(state, "pushSettings"); }

void BM_SettingsCategorySwitch(benchmark::State& state) {
  Stage stage(state);
  if (!stage.ready) return;
  bench::CallToFrameSwapped(stage.window, stage.root.get(), "pushSettings");
  bool network = false;
  for (auto _ : state) {
    network = !network;
    bench::CallToFrameSwapped(stage.window, stage.root.get(), network ? "showNetwork" : "showAudio");
  }
}

BENCHMARK(BM_PushSixtyTextFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushSettingsScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsCategorySwitch)->Unit(benchmark::kMillisecond);

}  // namespace
