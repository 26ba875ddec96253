// The common style's cost at start-up: a new engine, the component and its window up to the first
// frame swapped (offscreen, software scene graph), for a rectangle with 20 colour properties bound to
// the common `Style` singleton, beside a plain Rectangle window started the same way. Each iteration
// starts a fresh engine, so the singleton and its palettes are built every time.
// Also: opening the login dialog (needUserAuthorization) up to the first frame swapped in a window
// that is already shown, beside opening a plain modal Popup with two TextFields.
// Also: the emulator's largest key row (15 keys) with the gain encoder, created in a fresh engine up
// to its first frame, beside 16 Basic Buttons started the same way; and 40 joysticks (the largest
// panel) beside 40 Basic Buttons.
#include <benchmark/benchmark.h>

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <memory>

#include "support/qml_bench_support.h"

namespace {

const char kPlain[] = "import QtQuick\nRectangle { width: 400; height: 300; color: 'gray' }\n";

const char kStyled[] =
    "import QtQuick\nimport corvane_common.gui as CrvCommonUi\n"
    "Rectangle { width: 400; height: 300; color: CrvCommonUi.Style.backgroundColor\n"
    "  border.color: CrvCommonUi.Style.separatorLineColor\n"
    "  property color c0: CrvCommonUi.Style.commonRectColor\n"
    "  property color c1: CrvCommonUi.Style.commonButtonColor\n"
    "  property color c2: CrvCommonUi.Style.commonButtonReleaseColor\n"
    "  property color c3: CrvCommonUi.Style.commonButtonHoverColor\n"
    "  property color c4: CrvCommonUi.Style.commonButtonPressColor\n"
    "  property color c5: CrvCommonUi.Style.commonButtonFontColor\n"
    "  property color c6: CrvCommonUi.Style.commonButtonFontPressColor\n"
    "  property color c7: CrvCommonUi.Style.commonLabelColor\n"
    "  property color c8: CrvCommonUi.Style.commonDisabledLabelColor\n"
    "  property color c9: CrvCommonUi.Style.commonCheckboxColor\n"
    "  property color c10: CrvCommonUi.Style.okStatusColor\n"
    "  property color c11: CrvCommonUi.Style.warningStatusColor\n"
    "  property color c12: CrvCommonUi.Style.errorStatusColor\n"
    "  property color c13: CrvCommonUi.Style.commonButtonHeldColor\n"
    "  property color c14: CrvCommonUi.Style.joystickMenuColor\n"
    "  property color c15: CrvCommonUi.Style.joystickControlColor\n"
    "  property color c16: CrvCommonUi.Style.settingTextColor\n"
    "  property color c17: CrvCommonUi.Style.pageBorderColor\n" "}\n";

void StartToFirstFrame(benchmark::State& state, const char* qml) {
  bench::OffscreenApp("bench_qml_common");
  for (auto _ : state) {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root = bench::ShowInWindow(state, engine, qml, window, 400, 300);
    if (!root) return;
    root.reset();
  }
}

const char kPlainPopup[] = R"(import QtQuick
import QtQuick.Controls
Item {
  anchors.fill: parent
  function open() { popup.open() }
  function close() { popup.close() }
  Popup {
    id: popup
    anchors.centerIn: Overlay.overlay
    width: 260; height: 200; modal: true; focus: true
    onOpened: login.forceActiveFocus()
    Column {
      TextField { id: login; text: "operator" }
      TextField { echoMode: TextInput.Password }
    }
  }
})";

const char kLoginDialog[] = R"(import QtQuick
import corvane_common.gui as CrvCommonUi
Item {
  anchors.fill: parent
  function open() { dialog.needUserAuthorization("operator", "Enter login and password") }
  function close() { dialog.closeDialog() }
  CrvCommonUi.LoginPasswordDialogWindow { id: dialog }
})";

void OpenToFirstFrame(benchmark::State& state, const char* qml) {
  bench::OffscreenApp("bench_qml_common");
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QObject> root = bench::ShowInWindow(state, engine, qml, window, 800, 600);
  if (!root) return;
  for (auto _ : state) {
    if (!bench::CallToFrameSwapped(window, root.get(), "open")) {
      state.SkipWithError("no frame after opening");
      break;
    }
    state.PauseTiming();
    bench::CallToFrameSwapped(window, root.get(), "close");
    state.ResumeTiming();
  }
  root.reset();
}

void BM_PlainPopupOpen(benchmark::State& state) { OpenToFirstFrame(state, kPlainPopup); }
void BM_LoginDialogOpen(benchmark::State& state) { OpenToFirstFrame(state, kLoginDialog); }

BENCHMARK(BM_PlainPopupOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoginDialogOpen)->Unit(benchmark::kMicrosecond);

const char kBasicButtons[] = R"(import QtQuick
import QtQuick.Controls
Row {
  width: 1200; height: 80; spacing: 5
  Repeater { model: 16; Button { width: 70; height: 80; text: "v" } }
})";

const char kKeyRowWithKnob[] = R"(import QtQuick
import QtQuick.Layouts
import corvane_common.gui as CrvCommonUi
RowLayout {
  width: 1200; height: 80
  CrvCommonUi.ButtonControl { btnAmount: 15; bridgeObj: null; screenId: 0; useClick: true; Layout.fillHeight: true }
  CrvCommonUi.EncoderControl { controlId: 2 }
})";

const char kFortyBasicButtons[] = R"(import QtQuick
import QtQuick.Controls
Grid {
  columns: 10; spacing: 4
  Repeater { model: 40; Button { width: 46; height: 64; text: "1" } }
})";

const char kFortyJoysticks[] = R"(import QtQuick
import corvane_common.gui as CrvCommonUi
Grid {
  columns: 10; spacing: 4
  Repeater { model: 40; CrvCommonUi.Joystick { required property int index; joystick_id: index } }
})";

void BM_FortyBasicButtonsWindow(benchmark::State& state) { StartToFirstFrame(state, kFortyBasicButtons); }
void BM_FortyJoysticksWindow(benchmark::State& state) { StartToFirstFrame(state, kFortyJoysticks); }

BENCHMARK(BM_FortyBasicButtonsWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FortyJoysticksWindow)->Unit(benchmark::kMillisecond);

void BM_BasicButtonsWindow(benchmark::State& state) { StartToFirstFrame(state, kBasicButtons); }
void BM_KeyRowWithKnobWindow(benchmark::State& state) { StartToFirstFrame(state, kKeyRowWithKnob); }

BENCHMARK(BM_BasicButtonsWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyRowWithKnobWindow)->Unit(benchmark::kMillisecond);

void BM_PlainRectangleWindow(benchmark::State& state) { StartToFirstFrame(state, kPlain); }
void BM_StyleBoundWindow(benchmark::State& state) { StartToFirstFrame(state, kStyled); }

BENCHMARK(BM_PlainRectangleWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleBoundWindow)->Unit(benchmark::kMillisecond);

}  // namespace
