// Debug log costs: an accepted Write and a filtered-out one on the producer thread against a bare
// mutex + deque push, and the writer's throughput against write(2) of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "base_log/debug_log.h"
#include "base_testing/temp_folder.h"

namespace {

const std::wstring kText = L"NetManager: TCP socket 42 (0000BEEF): event = READ, 1460 bytes";

using testing_support::TempFolder;

// Lets the bench thread sleep until a given number of items has come through the log's callback.
// The count is cumulative and never reset, so callers wait for a running total.
class CountingSniffer : public IDebugLogCallbackSniffer {
 public:
  void OnLogItem(const IDebugLog::LogItem&) override {
    if (++count_ >= target_) {
      // Taking the mutex keeps this notification from falling between the waiter's check of count_
      // and its going to sleep, where it would be lost.
      std::lock_guard<std::mutex> lock(m_);
      cv_.notify_all();
    }
  }
  void WaitFor(uint64_t n) {
    // Set before count_ is checked: either a callback sees the new target and notifies, or the
    // check below already sees that callback's count. The target stays at the last total until the
    // next call, so callbacks of a later batch may notify early; the predicate absorbs that.
    target_ = n;
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return count_.load() >= n; });
  }
  std::atomic<uint64_t> count_{0};
  std::atomic<uint64_t> target_{~0ULL};
  std::mutex m_;
  std::condition_variable cv_;
};

// A sink that takes a millisecond per line: the writer falls far behind.
class SlowSink : public IDebugLogSniffer {
 public:
  void OnLogLine(const std::wstring&) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

// No level is set here, so whether level 2 is accepted and level 4 dropped rests on defaults
// outside this function.
DebugLogParams DiskParams(const TempFolder& dir) {
  DebugLogParams p;
  p.logFolderPath = std::filesystem::path(dir.path()).wstring();
  p.debugLogName = L"bench";
  p.entriesPerMinute = 0;
  p.logSegmentSize = 64 * 1024 * 1024;
  p.totalBytesLimit = 0;
  p.maxDaysKeepAlive = 0;
  return p;
}

// With two threads, each runs this whole function with its own folder and log, so the second
// figure shows two logs side by side and not two producers sharing one.
void BM_WriteAccepted(benchmark::State& state) {
  TempFolder dir;
  auto log = CreateDebugLog(DiskParams(dir), std::filesystem::path(dir.path()).wstring().c_str());
  for (auto _ : state) log->Write(kText, 2);
  state.SetItemsProcessed(state.iterations());
  log.reset();
}
BENCHMARK(BM_WriteAccepted)->Threads(1)->Threads(2);

void BM_WriteAcceptedSlowSink(benchmark::State& state) {
  TempFolder dir;
  auto log = CreateDebugLog(DiskParams(dir), std::filesystem::path(dir.path()).wstring().c_str());
  SlowSink slow;
  log->SetPrimarySink(&slow);
  for (auto _ : state) log->Write(kText, 2);
  state.SetItemsProcessed(state.iterations());
  log->SetPrimarySink(nullptr);  // lets the writer drain quickly
  // Destroys the log while the sink still exists; left to scope exit, slow would go first, being
  // declared later.
  log.reset();
}
// The count is fixed because the backlog grows with it: at a millisecond a line, the sink would
// need at least 200 seconds for all of these.
BENCHMARK(BM_WriteAcceptedSlowSink)->Iterations(200000);

void BM_WriteFilteredOut(benchmark::State& state) {
  TempFolder dir;
  auto log = CreateDebugLog(DiskParams(dir), std::filesystem::path(dir.path()).wstring().c_str());
  for (auto _ : state) log->Write(kText, 4);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteFilteredOut);

void BM_BareMutexDequePush(benchmark::State& state) {
  std::mutex m;
  std::deque<IDebugLog::LogItem> q;
  for (auto _ : state) {
    IDebugLog::LogItem item;
    item.time = 1;
    item.text = kText;
    item.level = 2;
    // Only the push and the occasional clear run under the lock; the item and its text copy are
    // made before it.
    std::lock_guard<std::mutex> lock(m);
    q.push_back(std::move(item));
    // Bounds the memory, as nothing consumes the queue.
    if (q.size() > 100000) q.clear();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareMutexDequePush);

// Lines per second through the writer thread: format, sinks, UTF-8 conversion and file write.
void BM_WriterThroughput(benchmark::State& state) {
  TempFolder dir;
  auto log = CreateDebugLog(DiskParams(dir), std::filesystem::path(dir.path()).wstring().c_str());
  CountingSniffer counter;
  log->AddSniffer(&counter);
  const int batch = 20000;
  uint64_t total = 0;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) log->Write(kText, 2);
    total += batch;
    // Keeps the callbacks for the whole batch inside the timed iteration. The third round, for
    // example, waits for a total of 60000.
    counter.WaitFor(total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(total));
  // The counter is declared after the log and so destroyed before it; it has to be detached first.
  log->RemoveSniffer(0);
}
BENCHMARK(BM_WriterThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same line bytes written with one write(2) each.
void BM_RawWriteSyscall(benchmark::State& state) {
  TempFolder dir;
  int fd = ::open((dir.path() + "/raw.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::string line =
      "2026/01/01 12:00:00.000 @ 0000abcd @ "
      "NetManager: TCP socket 42 (0000BEEF): event = READ, 1460 bytes\r\n";
  const int batch = 20000;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
  }
  // One iteration is 20000 writes, so the rate is in lines, as in BM_WriterThroughput.
  state.SetItemsProcessed(state.iterations() * batch);
  ::close(fd);
}
BENCHMARK(BM_RawWriteSyscall)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
