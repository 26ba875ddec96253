// The main window's footprint with a large layout, offscreen with the software renderer: the
// ApplicationWindowArea over the real grid model (a brain over a temporary folder) in a 1560 x 920
// window, the size an operator gives it on a 1600 x 1000 screen. Each figure is printed beside its
// goal. Every measurement runs in a child process of its own, so that each starts from a fresh heap
// and a cold QML engine as the program does: memory is the child's VmRSS, CPU its own user+sys time
// over the wall time (repeated, with the range and the machine's load, since both depend on load).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/qml_instances.h"
#include "gui_testing/grid_rig.h"
#include "support/qml_bench_support.h"
#include "uicommon_testing/gui_test_app.h"

namespace {

using CS = CorvaneCommon::IntercomConnectionState;

constexpr int kWidth = 1560, kHeight = 920;

const std::string kMainWindow = bench::MainWindowAreaQml(
    "anchors.fill: parent\n"
    "  function scrollTo(x, y) { const v = stack.currentItem.viewport; v.contentX = x; v.contentY = y; return v.contentY }\n"
    "  function scrollRange() { const v = stack.currentItem.viewport; return Math.max(0, v.contentHeight - v.height) }");

// Runs measure in a child process and hands back what it returned; nothing when the child failed.
std::optional<std::vector<double>> InChild(const std::function<std::optional<std::vector<double>>()>& measure) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(fds[0]);
    const auto figures = measure();
    if (!figures) _exit(1);
    const size_t bytes = figures->size() * sizeof(double);
    _exit(write(fds[1], figures->data(), bytes) == ssize_t(bytes) ? 0 : 1);
  }
  close(fds[1]);
  std::vector<double> figures;
  double value = 0;
  while (read(fds[0], &value, sizeof value) == ssize_t(sizeof value)) figures.push_back(value);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return figures;
}

double RssMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double LoadAverage() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// Runs the event loop for ms milliseconds, sleeping while nothing is due.
void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

CorvaneCommon::ConversationInfo Abonent(int i, CS self) {
  auto c = GuiTest::GridConversation(L"connection-" + std::to_wstring(i), uint32_t(i), self, 0.0f);
  c.PartnerInfo.Name = L"ABONENT " + std::to_wstring(i + 1);
  c.PartnerStatus = CorvaneCommon::IntercomNetworkStatus::NetConnected;
  return c;
}

// The area over a grid of columns x rows whose first `abonents` slots are filled.
struct Scene {
  // The brain ticks every second as in the program, so that idle CPU counts what the tick wakes.
  Scene(uint32_t columns, uint32_t rows) : rig(columns, rows, true), columns(int(columns)), rows(int(rows)) {}

  bool Fill(int abonents) {
    if (!rig.ready) return false;
    auto list = std::make_shared<CrvDesktop::ConversationList>();
    for (int i = 0; i < abonents; ++i) list->push_back(Abonent(i, CS::Off));
    GuiTest::PostListReset(*rig.brain, list);
    const int last = std::min(abonents, columns * rows) - 1;
    if (last < 0) return true;
    auto* model = rig.manager->Model();
    return testing_support::ProcessEventsUntil(
        [&] {
          return model->data(model->index(last / columns, last % columns), CrvDesktop::AbonentsTableModel::InitializedRole)
              .toBool();
        },
        10000);
  }

  bool Show(benchmark::State& state) {
    rig.LoadStoredDesktopConfig();
    // The module's singletons take their objects from the engine, as in the program.
    CrvDesktop::ProvideQmlInstance(engine, "QmlBridge", rig.bridge.get());
    CrvDesktop::ProvideQmlInstance(engine, "AbonentsTableModel", rig.manager->Model());
    root = bench::ShowInWindow(state, engine, kMainWindow.c_str(), window, kWidth, kHeight);
    return root != nullptr;
  }

  // One change from the server: connection i's own state.
  void Change(int i, CS self) {
    auto update = std::make_shared<CrvDesktop::ConversationList>();
    update->push_back(Abonent(i, self));
    GuiTest::PostListUpdate(*rig.brain, update);
  }

  // Down the whole grid a row a frame, and back to the top.
  bool ScrollThrough() {
    QVariant range;
    QMetaObject::invokeMethod(root.get(), "scrollRange", Q_RETURN_ARG(QVariant, range));
    auto to = [&](double y) {
      return bench::UpdateToFrameSwapped(window, [&] {
        QVariant at;
        QMetaObject::invokeMethod(root.get(), "scrollTo", Q_RETURN_ARG(QVariant, at), Q_ARG(QVariant, 0), Q_ARG(QVariant, y));
      });
    };
    for (double y = 0; y < range.toDouble() + 150; y += 150)
      if (!to(std::min(y, range.toDouble()))) return false;
    return to(0);
  }

  GuiTest::GridRig rig;
  const int columns, rows;
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QObject> root;
};

// A shown scene, settled for two seconds: null when it could not be made.
std::unique_ptr<Scene> Shown(benchmark::State& state, uint32_t columns, uint32_t rows, int abonents) {
  bench::OffscreenApp("bench_grid_footprint");
  auto scene = std::make_unique<Scene>(columns, rows);
  if (!scene->Fill(abonents) || !scene->Show(state)) return nullptr;
  Spin(2000);
  return scene;
}

std::optional<double> RssOf(benchmark::State& state, uint32_t columns, uint32_t rows, int abonents) {
  const auto figures = InChild([&]() -> std::optional<std::vector<double>> {
    auto scene = Shown(state, columns, rows, abonents);
    if (!scene) return std::nullopt;
    return std::vector<double>{RssMb()};
  });
  if (!figures || figures->empty()) return std::nullopt;
  return figures->front();
}

// 200 abonents in a 4 x 50 layout: VmRSS once shown, and after scrolling through the whole grid.
void BM_Rss200In4x50(benchmark::State& state) {
  for (auto _ : state) {
    const auto figures = InChild([&]() -> std::optional<std::vector<double>> {
      auto scene = Shown(state, 4, 50, 200);
      if (!scene) return std::nullopt;
      const double shown = RssMb();
      if (!scene->ScrollThrough()) return std::nullopt;
      Spin(1000);
      return std::vector<double>{shown, RssMb()};
    });
    if (!figures || figures->size() != 2) return state.SkipWithError("the scene failed in its child");
    state.counters["rss_MB"] = (*figures)[0];
    state.counters["scrolled_rss_MB"] = (*figures)[1];
    state.counters["goal_MB"] = 120;
  }
}

// What a filled slot of the layout costs (200 filled against none, in 4 x 50), and what a filled slot
// out of view costs (4 x 50 against 4 x 6, which fills the window's view, both with 200 abonents).
void BM_RssPerSlot(benchmark::State& state) {
  for (auto _ : state) {
    const auto filled = RssOf(state, 4, 50, 200), empty = RssOf(state, 4, 50, 0), view = RssOf(state, 4, 6, 200);
    if (!filled || !empty || !view) return state.SkipWithError("a scene failed in its child");
    state.counters["per_filled_slot_MB"] = (*filled - *empty) / 200;
    state.counters["goal_per_filled_slot_MB"] = 0.1;
    state.counters["per_slot_out_of_view_MB"] = (*filled - *view) / (200 - 24);
    state.counters["goal_per_slot_out_of_view_MB"] = 0;
  }
}

// 200 abonents in the default 4 x 3 layout (12 shown).
void BM_Rss200In4x3(benchmark::State& state) {
  for (auto _ : state) {
    const auto rss = RssOf(state, 4, 3, 200);
    if (!rss) return state.SkipWithError("the scene failed in its child");
    state.counters["rss_MB"] = *rss;
    state.counters["goal_MB"] = 100;
  }
}

// CPU of the process over `seconds` while `drive` runs every `intervalMs` (none: idle), in the shown
// 4 x 50 scene with 200 abonents; three children, whose lowest, middle and highest figure are kept.
void CpuWhile(benchmark::State& state, int seconds, int intervalMs, const std::function<void(Scene&, int)>& drive,
              double goalPct) {
  for (auto _ : state) {
    std::vector<double> pcts;
    double load = 0;
    for (int run = 0; run < 3; ++run) {
      const auto figures = InChild([&]() -> std::optional<std::vector<double>> {
        auto scene = Shown(state, 4, 50, 200);
        if (!scene) return std::nullopt;
        QTimer timer;
        int tick = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] { drive(*scene, tick++); });
        const double cpuFrom = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        if (drive) timer.start(intervalMs);
        Spin(seconds * 1000);
        return std::vector<double>{100.0 * (CpuSeconds() - cpuFrom) / (double(wall.nsecsElapsed()) / 1e9),
                                   LoadAverage()};
      });
      if (!figures || figures->size() != 2) return state.SkipWithError("the scene failed in its child");
      pcts.push_back((*figures)[0]);
      load = std::max(load, (*figures)[1]);
    }
    std::sort(pcts.begin(), pcts.end());
    state.counters["cpu_pct_min"] = pcts.front();
    state.counters["cpu_pct_mid"] = pcts[1];
    state.counters["cpu_pct_max"] = pcts.back();
    state.counters["goal_pct"] = goalPct;
    state.counters["load1"] = load;
  }
}

// A change toggles a connection's own listen state; the changes walk through all 200 slots.
CS Toggled(int n) { return (n / 200) % 2 == 0 ? CS::Listen : CS::Off; }

void BM_Cpu100ChangesPerSecond(benchmark::State& state) {
  CpuWhile(state, 10, 10, [](Scene& s, int tick) { s.Change(tick % 200, Toggled(tick)); }, 5);
}

void BM_Cpu10ChangesEvery2s(benchmark::State& state) {
  CpuWhile(
      state, 20, 2000,
      [](Scene& s, int tick) {
        for (int i = 0; i < 10; ++i) s.Change((tick * 10 + i) % 200, Toggled(tick * 10 + i));
      },
      0.5);
}

void BM_CpuIdle(benchmark::State& state) { CpuWhile(state, 20, 0, nullptr, 0.2); }

// From creating the window's scene over a filled 4 x 50 grid to its first frame swapped, cold (a
// fresh process each time); five runs, lowest, middle and highest kept.
void BM_FirstCompleteFrame(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
      const auto figures = InChild([&]() -> std::optional<std::vector<double>> {
        bench::OffscreenApp("bench_grid_footprint");
        Scene scene(4, 50);
        if (!scene.Fill(200)) return std::nullopt;
        QElapsedTimer timer;
        timer.start();
        if (!scene.Show(state)) return std::nullopt;
        return std::vector<double>{double(timer.nsecsElapsed()) / 1e6, LoadAverage()};
      });
      if (!figures || figures->size() != 2) return state.SkipWithError("the scene failed in its child");
      ms.push_back((*figures)[0]);
      state.counters["load1"] = (*figures)[1];
    }
    std::sort(ms.begin(), ms.end());
    state.counters["ms_min"] = ms.front();
    state.counters["ms_mid"] = ms[ms.size() / 2];
    state.counters["ms_max"] = ms.back();
    state.counters["goal_ms"] = 300;
  }
}

BENCHMARK(BM_Rss200In4x50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RssPerSlot)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rss200In4x3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cpu100ChangesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cpu10ChangesEvery2s)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuIdle)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstCompleteFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
