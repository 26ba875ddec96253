// Four dialer windows opened by the main window area's openDialerWindow, up to the first frame each
// swapped, offscreen; four plain windows holding one Rectangle opened alike in the same run.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <memory>
#include <vector>

#include "gui/qml_instances.h"
#include "qml_common_testing/fake_abonent_rows.h"
#include "qml_common_testing/fake_qml_bridge.h"
#include "support/qml_bench_support.h"

namespace {

constexpr int kWindows = 4;

// Both benches share this body; dialers chooses the QML and who opens and owns the windows, so the
// other steps are alike and the two times can be compared.
void OpenFour(benchmark::State& state, bool dialers) {
  // Set before any window exists, so the platform's pause ahead of an update request stays out of
  // the measured time.
  qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  bench::OffscreenApp("bench_qml_area_dialers");
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  orvqmltest::FakeQmlBridge bridge;
  orvqmltest::FakeAbonentRows rows;
  rows.setRows({QVariantMap{{QStringLiteral("sipAbonentId"), QStringLiteral("sip-1")}}});
  CrvDesktop::ProvideQmlInstance(engine, "QmlBridge", &bridge);
  CrvDesktop::ProvideQmlInstance(engine, "AbonentsTableModel", &rows);
  QQmlComponent component(&engine);
  component.setData(dialers ? "import QtQuick\nimport QtQuick.Controls\nimport desktop.gui\n"
                              "Item { property alias area: a\n StackView { id: s\n initialItem: "
                              "ApplicationWindowArea { id: a\n stackView: s } } }\n"
                            : "import QtQuick\nWindow { width: 400; height: 510\n Rectangle { anchors.fill: parent; "
                              "color: \"gray\" } }\n",
                    QUrl(QStringLiteral("qrc:/bench.qml")));
  // Declared after the engine, the fakes and the component, so it is destroyed before them and its
  // QML objects do not outlive what they use.
  std::unique_ptr<QObject> host;
  QObject* area = nullptr;
  if (dialers) {
    host.reset(component.create());
    area = host ? host->property("area").value<QObject*>() : nullptr;
    if (!area) {
      state.SkipWithError(component.errorString().toUtf8().constData());
      return;
    }
  }
  const QVariant row = QVariant::fromValue(QVariantMap{{QStringLiteral("sipAbonentId"), QStringLiteral("sip-1")}});
  for (auto _ : state) {
    std::vector<QQuickWindow*> windows;
    std::vector<std::unique_ptr<QObject>> owned;
    for (int i = 0; i < kWindows; ++i) {
      QObject* window = nullptr;
      if (dialers) {
        QVariant result;
        // Argument and result both travel as QVariant, hence the wrapped map; if the call fails,
        // result stays invalid and window becomes null, which the check below catches.
        QMetaObject::invokeMethod(area, "openDialerWindow", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, row));
        window = result.value<QObject*>();
      } else {
        owned.emplace_back(component.create());
        window = owned.back().get();
        // A QML Window starts hidden, so the plain one has to be shown by hand.
        if (auto* w = qobject_cast<QQuickWindow*>(window)) w->show();
      }
      auto* quick = qobject_cast<QQuickWindow*>(window);
      if (!quick) {
        state.SkipWithError("no window");
        return;
      }
      windows.push_back(quick);
    }
    const bool swapped = bench::UpdateAllToFrameSwapped(windows, [] {});
    state.PauseTiming();
    // A closed dialer leaves the area's list and is freed by it; the plain windows are owned here.
    for (QQuickWindow* w : windows) w->close();
    owned.clear();
    // deleteLater takes effect only when these events are delivered; doing it here, with the clock
    // paused, keeps that work out of the next timed pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
    // Tested after the clean-up, so a pass without a frame still closes its windows.
    if (!swapped) {
      state.SkipWithError("a window swapped no frame");
      return;
    }
  }
}

void BM_FourPlainWindows(benchmark::State& state) { OpenFour(state, false); }
void BM_FourDialerWindows(benchmark::State& state) { OpenFour(state, true); }

// The fixed count gives both benches the same load: 30 passes of 4 windows are 120 openings, and
// each reported time covers four windows.
BENCHMARK(BM_FourPlainWindows)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FourDialerWindows)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
