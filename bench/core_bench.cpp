// Brain event delivery and synchronous calls against a bare condition-variable ping-pong, and
// key storage writes with key, type and all-change listeners.

#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "core/base_brain.h"
#include "core/key_storage.h"
#include "json/value.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

struct BenchRecord {
  int N = 0;
  void ToJson(JSON::Value& target) const { target[L"N"] = N; }
  bool FromJson(const JSON::Value& source) {
    // A missing N keeps the current value, and the result is true either way.
    N = source.GetInt32Or(L"N", N);
    return true;
  }
};
inline constexpr const wchar_t* BenchRecordTypeId = L"BenchRecord";

}  // namespace

// Stands at global scope, which is why the unnamed namespace is closed above and reopened below.
STORAGE_VALUE_TYPE(BenchRecord, BenchRecordTypeId);

namespace {

constexpr int kBenchEventId = 500;

// A started brain in a temporary base folder.
class RunningBrain {
 public:
  RunningBrain() {
    Core::BrainParams params;
    params.BaseFolder = cmn::Utf8ToWide(_folder.path());
    params.SuppressTimeEvents = true;
    brain = std::make_unique<Core::BaseBrain>(params);
    brain->Init().SetChecked();
    brain->Start();
  }
  ~RunningBrain() {
    brain->Stop();
    brain->Deinit();
    // Members are destroyed in reverse order, so _folder would go before brain. Resetting here
    // ends the brain while its base folder object still exists.
    brain.reset();
  }
  std::unique_ptr<Core::BaseBrain> brain;

 private:
  testing_support::TempFolder _folder;
};

// Signals the waiting bench thread from the handler.
struct Reply {
  std::mutex mutex;
  std::condition_variable cv;
  uint64_t count = 0;

  // Raises the count under the mutex, then notifies after releasing it, so the woken thread need
  // not wait for the lock. One notification is enough for the single waiting bench thread.
  void Signal() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++count;
    }
    cv.notify_one();
  }
  // Takes a running total, not a number of new signals. If the handler has already signalled, the
  // predicate holds at once and the call returns without sleeping.
  void WaitFor(uint64_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return count >= n; });
  }
};

void BM_PostEventToHandlerLatency(benchmark::State& state) {
  RunningBrain rb;
  Reply reply;
  rb.brain->Subscribe(kBenchEventId, [&](const Sync::Event&) { reply.Signal(); });
  // Made once and posted again on each pass, so the latency leaves out building the event;
  // BM_PostEventThroughput includes it.
  auto event = Sync::MakeEvent(kBenchEventId);
  uint64_t n = 0;
  for (auto _ : state) {
    rb.brain->PostEvent(event);
    reply.WaitFor(++n);
  }
}
BENCHMARK(BM_PostEventToHandlerLatency)->UseRealTime();

void BM_PostEventThroughput(benchmark::State& state) {
  RunningBrain rb;
  Reply reply;
  std::atomic<uint64_t> handled{0};
  const uint64_t batch = uint64_t(state.range(0));
  rb.brain->Subscribe(kBenchEventId, [&](const Sync::Event&) {
    // Signals once per batch: with 1000 events, at 1000, 2000 and so on. The bench thread posts
    // the next batch only after that signal, so signals and rounds stay paired.
    if (++handled % batch == 0) reply.Signal();
  });
  uint64_t rounds = 0;
  for (auto _ : state) {
    for (uint64_t i = 0; i < batch; ++i) rb.brain->PostEvent(Sync::MakeEvent(kBenchEventId));
    reply.WaitFor(++rounds);
  }
  state.SetItemsProcessed(int64_t(rounds * batch));
}
BENCHMARK(BM_PostEventThroughput)->Arg(1000)->UseRealTime();

void BM_DoVoidFuncSyncFromForeignThread(benchmark::State& state) {
  RunningBrain rb;
  int x = 0;
  // x needs no lock as long as each call returns only after its function has run, which leaves one
  // increment at a time.
  for (auto _ : state) rb.brain->DoVoidFuncSync([&x] { ++x; });
  benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_DoVoidFuncSyncFromForeignThread)->UseRealTime();

// The floor for any cross-thread round trip: a request and a reply over one condition variable.
void BM_BareConditionVariablePingPong(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable cv;
  uint64_t requests = 0, replies = 0;
  bool stop = false;
  std::thread peer([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // A request is open while requests exceeds replies. From 0 and 0, the bench thread makes it
      // 1 and 0, the peer answers with 1 and 1, and the equality releases the bench thread.
      cv.wait(lock, [&] { return stop || requests > replies; });
      if (stop) return;
      ++replies;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> lock(mutex);
    ++requests;
    cv.notify_all();
    // Waiting releases the mutex, which the peer needs in order to answer.
    cv.wait(lock, [&] { return replies == requests; });
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Set under the mutex so that the peer cannot miss it between testing its predicate and going
    // to sleep.
    stop = true;
  }
  cv.notify_all();
  // The peer uses the locals above by reference, and destroying a thread that is still joinable
  // would terminate the program.
  peer.join();
}
BENCHMARK(BM_BareConditionVariablePingPong)->UseRealTime();

void BM_SetValueWithThreeListenerKinds(benchmark::State& state) {
  Storage::KeyStorage storage;
  uint64_t calls = 0;
  // The loop writes Key0 with a BenchRecord, so each timed write matches the key, the type and the
  // all-change registration.
  storage.AddKeyChangeListener(L"Key0", [&](const Storage::NotifyBatch& b) { calls += b.size(); });
  storage.AddTypeChangeListener(BenchRecordTypeId, [&](const Storage::NotifyBatch& b) { calls += b.size(); });
  storage.AddChangeListener([&](const Storage::NotifyBatch& b) { calls += b.size(); });
  for (int i = 0; i < 100; ++i)
    storage.SetValue(L"Key" + std::to_wstring(i), Storage::MakeValue(BenchRecord{i}), nullptr);
  // The value and the operation info are built once, which keeps their cost out of the timed
  // writes.
  auto value = Storage::MakeValue(BenchRecord{7});
  auto info = Storage::MakeOperationInfo(L"Bench");
  const std::wstring key = L"Key0";
  for (auto _ : state) storage.SetValue(key, value, info);
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SetValueWithThreeListenerKinds);

// Uses the same 100 keys and the same written key as the bench above, but passes no operation
// info, so the difference between the two covers the info as well as the listeners.
void BM_SetValueWithoutListeners(benchmark::State& state) {
  Storage::KeyStorage storage;
  for (int i = 0; i < 100; ++i)
    storage.SetValue(L"Key" + std::to_wstring(i), Storage::MakeValue(BenchRecord{i}), nullptr);
  auto value = Storage::MakeValue(BenchRecord{7});
  const std::wstring key = L"Key0";
  for (auto _ : state) storage.SetValue(key, value, nullptr);
}
BENCHMARK(BM_SetValueWithoutListeners);

}  // namespace
