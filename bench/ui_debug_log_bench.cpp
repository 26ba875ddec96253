// Debug-log view costs: the log's throughput with the live view attached beside the same log
// without it, and the GUI thread's time to take 1000 lines into a view already at its row cap.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base_log/debug_log.h"
#include "base_testing/temp_folder.h"
#include "support/bench_support.h"
#include "uicommon/ui_debug_log_sniffer.h"
#include "uicommon/ui_debug_logger.h"
#include "uicommon_testing/gui_test_app.h"

namespace {

using testing_support::TempFolder;

constexpr int kThreads = 4;
constexpr int kLinesPerThread = 50000;

// Registered after the view's sniffer: when it has seen every line, so has the view's.
class CountingSniffer : public IDebugLogCallbackSniffer {
 public:
  void OnLogItem(const IDebugLog::LogItem&) override { count.fetch_add(1, std::memory_order_release); }
  std::atomic<uint64_t> count{0};
};

// Seconds from the first write until the log has handed every line to its sniffers; the GUI
// thread (this one) keeps running its queued calls meanwhile.
double RunWriters(IDebugLog& log, CountingSniffer& counter) {
  const uint64_t total = static_cast<uint64_t>(kThreads) * kLinesPerThread;
  const uint64_t before = counter.count.load();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> writers = bench::StartLogWriters(log, kThreads, kLinesPerThread);
  while (counter.count.load(std::memory_order_acquire) - before < total)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const auto end = std::chrono::steady_clock::now();
  for (auto& w : writers) w.join();
  QCoreApplication::processEvents();
  return std::chrono::duration<double>(end - start).count();
}

void BM_LogLinesPerSecond(benchmark::State& state) {
  testing_support::EnsureGuiApplication();
  const bool withView = state.range(0) != 0;
  TempFolder dir;
  auto log = bench::DiskLog(dir);
  std::unique_ptr<QtCommon::UiDebugLogger> view;
  if (withView) {
    view = std::make_unique<QtCommon::UiDebugLogger>(log);
    view->init(std::make_unique<QtCommon::UiDebugLogSniffer>(log));
  }
  CountingSniffer counter;
  const uint64_t counterId = log->AddSniffer(&counter);
  double seconds = 0;
  for (auto _ : state) {
    const double s = RunWriters(*log, counter);
    state.SetIterationTime(s);
    seconds += s;
  }
  log->RemoveSniffer(counterId);
  const double lines = static_cast<double>(state.iterations()) * kThreads * kLinesPerThread;
  state.counters["lines_per_s"] = lines / seconds;
  if (view) state.counters["view_rows"] = view->lineCount();
  view.reset();
  log->Shutdown();
}
BENCHMARK(BM_LogLinesPerSecond)->Arg(0)->Arg(1)->ArgName("view")->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// GUI-thread time of one drain of 1000 queued lines into a view holding 10000 rows.
void BM_Append1000AtCap(benchmark::State& state) {
  testing_support::EnsureGuiApplication();
  QtCommon::UiDebugLogger view(nullptr);
  auto owned = std::make_unique<QtCommon::UiDebugLogSniffer>(nullptr);
  QtCommon::UiDebugLogSniffer* feed = owned.get();
  owned->SetBuffering(true);
  IDebugLog::LogItem item;
  item.threadId = 0x1234;
  for (int i = 0; i < QtCommon::UiDebugLogger::kMaxRows; ++i) {
    item.text = L"buffered line " + std::to_wstring(i);
    owned->OnLogItem(item);
  }
  view.init(std::move(owned));
  view.setDebugLogFilterString(QStringLiteral("line"));  // the filter sees every row
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i) {
      item.text = L"live line " + std::to_wstring(n++);
      feed->OnLogItem(item);  // formatted here, as on the log's thread
    }
    state.ResumeTiming();
    QCoreApplication::processEvents();
  }
  state.counters["rows"] = view.lineCount();
  state.counters["filtered_rows"] = view.debugLogFilterModel()->rowCount();
}
BENCHMARK(BM_Append1000AtCap)->Unit(benchmark::kMillisecond);

}  // namespace
