// A language switch with the main window (the settings screen on its stack) and two dialer windows open,
// offscreen, over the QML test kit's fake bridge: the catalogues swapped and the engine re-translated, up
// to the next frame of every window swapped, beside destroying and re-creating the same views up to their
// first frames in the same run. Both alternate between en_US and ru_RU.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTranslator>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <array>
#include <memory>
#include <vector>

#include "gui/qml_instances.h"
#include "qml_common_testing/fake_abonent_rows.h"
#include "qml_common_testing/fake_qml_bridge.h"
#include "support/qml_bench_support.h"

namespace {

// The script hands its result to Stage::Create through the windows property: the main window
// first, then two dialers, in that order. Each dialer takes its abonent from objectAt(0) or
// objectAt(1) of the Instantiator, whose delegate only exposes the row's model object, so the
// model needs two rows before this component is created. StackView.Immediate pushes the settings
// screen without a transition, which would otherwise add animation frames.
const char kViews[] =
    "import QtQuick\nimport QtQuick.Controls\nimport desktop.gui as DesktopUi\n"
    "Window { id: main; width: 1000; height: 700; visible: true\n"
    "  property var windows: []\n"
    "  Instantiator { id: rows; model: DesktopUi.AbonentsTableModel\n"
    "    delegate: QtObject { required property var model } }\n"
    "  Component { id: settings; DesktopUi.SettingsWindowArea {} }\n"
    "  Component { id: dialer; DesktopUi.DialerWindow {} }\n"
    "  StackView { id: stack; anchors.fill: parent\n"
    "    initialItem: DesktopUi.ApplicationWindowArea { stackView: stack } }\n"
    "  Component.onCompleted: {\n"
    "    stack.push(settings, { stackView: stack, passwordProtection: false }, StackView.Immediate)\n"
    "    const list = [main]\n"
    "    for (let i = 0; i < 2; ++i) {\n"
    "      const w = dialer.createObject(main, { abonent: rows.objectAt(i).model })\n"
    "      w.openPrepare()\n"
    "      w.show()\n"
    "      list.push(w)\n"
    "    }\n"
    "    windows = list\n"
    "  }\n"
    "}\n";

// Entry i is loaded into translators[i] with the locale name appended, so this list and that array
// must keep the same length.
const char* const kCataloguePrefixes[] = {":/corvane/common/translations/", ":/corvane/desktop/translations/",
                                          ":/qt_common_gui/translations/"};

// The application exists before the bridge and the engine.
struct App {
  App() {
    // Qt's platform layer waits this many milliseconds before it delivers a requested window
    // update. At 0 the wait does not add to the frames being timed, and it is set before the
    // application starts.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    bench::OffscreenApp("bench_language_switch");
  }
};

// Owns everything one benchmark run needs. Member order matters: the application comes first and
// dies last, the bridge and the rows outlive the engine that exposes them, and the views go before
// the component and the engine.
struct Stage {
  explicit Stage(benchmark::State& state) : component(&engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QVariantList list;
    for (const char* id : {"1", "2"})
      list << QVariantMap{{QStringLiteral("connectionId"), QStringLiteral("conn-") + id},
                          {QStringLiteral("slotName"), QStringLiteral("Gate ") + id},
                          {QStringLiteral("sipAbonentId"), QStringLiteral("sip-") + id}};
    rows.setRows(list);
    CrvDesktop::ProvideQmlInstance(engine, "QmlBridge", &bridge);
    CrvDesktop::ProvideQmlInstance(engine, "AbonentsTableModel", &rows);
    component.setData(kViews, QUrl(QStringLiteral("qrc:/bench_language_switch.qml")));
    // Loading does not install anything, so the first views are created with English texts. A
    // failed load leaves ready false, and the benchmark returns without touching the missing
    // views.
    for (size_t i = 0; i < translators.size(); ++i) {
      if (!translators[i].load(QString::fromLatin1(kCataloguePrefixes[i]) + QStringLiteral("ru_RU"))) {
        state.SkipWithError("a catalogue did not load");
        return;
      }
    }
    ready = Create(state);
  }
  // A run that stops on an error may leave the Russian catalogues installed. Removing one that is
  // not installed does nothing.
  ~Stage() { SetRussian(false); }

  // Serves the constructor and each iteration of the re-creating benchmark, so its waiting for
  // first frames is part of that measured time.
  bool Create(benchmark::State& state) {
    views.reset(component.create());
    windows.clear();
    if (views) {
      for (const QVariant& w : views->property("windows").toList())
        if (auto* quick = qobject_cast<QQuickWindow*>(w.value<QObject*>())) windows.push_back(quick);
    }
    // One main window plus two dialers. A component that failed to create anything also ends here,
    // as the list was cleared above.
    if (windows.size() != 3) {
      state.SkipWithError(component.errorString().toUtf8().constData());
      return false;
    }
    // The empty callback changes nothing: only the first frames of the new windows are awaited.
    if (!bench::UpdateAllToFrameSwapped(windows, [] {})) {
      state.SkipWithError("a window swapped no first frame");
      return false;
    }
    return true;
  }

  // Swapping catalogues does not refresh existing QML texts by itself. The caller follows with
  // engine.retranslate() or creates the views afterwards.
  void SetRussian(bool on) {
    for (QTranslator& t : translators) {
      if (on)
        QCoreApplication::installTranslator(&t);
      else
        QCoreApplication::removeTranslator(&t);
    }
  }

  App app;
  orvqmltest::FakeQmlBridge bridge;
  orvqmltest::FakeAbonentRows rows;
  QQmlEngine engine;
  QQmlComponent component;
  std::array<QTranslator, 3> translators;
  std::unique_ptr<QObject> views;
  std::vector<QQuickWindow*> windows;
  bool ready = false;
};

void BM_LanguageSwitchRetranslate(benchmark::State& state) {
  Stage stage(state);
  if (!stage.ready) return;
  // The switch reaches the views: a dialer's title turns Russian and back.
  const QString english = stage.windows[1]->title();
  stage.SetRussian(true);
  stage.engine.retranslate();
  const QString russianTitle = stage.windows[1]->title();
  stage.SetRussian(false);
  stage.engine.retranslate();
  if (russianTitle == english || stage.windows[1]->title() != english) {
    state.SkipWithError("the titles did not follow the language");
    return;
  }
  // The check above ended in English, so the first iteration switches to Russian and every
  // iteration is a real change.
  bool russian = false;
  for (auto _ : state) {
    russian = !russian;
    if (!bench::UpdateAllToFrameSwapped(stage.windows, [&] {
          stage.SetRussian(russian);
          stage.engine.retranslate();
        })) {
      state.SkipWithError("a window swapped no frame");
      return;
    }
  }
}

void BM_LanguageSwitchRecreate(benchmark::State& state) {
  Stage stage(state);
  if (!stage.ready) return;
  bool russian = false;
  for (auto _ : state) {
    russian = !russian;
    stage.views.reset();
    // Objects released with deleteLater() are destroyed here, inside the iteration that dropped
    // them and before the catalogues change. From the reset above until Create() refills it,
    // stage.windows holds pointers to destroyed windows and must not be read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stage.SetRussian(russian);
    if (!stage.Create(state)) {
      state.SkipWithError("a window swapped no frame");
      return;
    }
  }
}

// A fixed even count gives both benchmarks 20 switches in each direction.
BENCHMARK(BM_LanguageSwitchRetranslate)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_LanguageSwitchRecreate)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
