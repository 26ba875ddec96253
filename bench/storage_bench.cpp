// One batch of N changed records costs 2N+2 flushed writes (marker, N main files, marker, N
// mirrors) plus two folder syncs. BM_FilerBatch measures records/s through the filer thread;
// BM_FlushedWritesLimit does the same 2N+2 truncate-write-fsync calls directly on the same disk,
// the physical limit for that batch.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "core/key_storage.h"
#include "core/key_storage_filer.h"
#include "json/value.h"

namespace {

// The value stored in each batch: a counter that tells one batch from the next, and a fixed text
// that gives the record a realistic size.
struct BenchRecord {
  int N = 0;
  std::wstring Text = L"a record of about the size of a small settings value";
  void ToJson(JSON::Value& target) const {
    target.Clear();
    target[L"N"] = N;
    target[L"Text"] = Text;
  }
  bool FromJson(const JSON::Value& source) {
    N = source.GetInt32Or(L"N", N);
    return true;
  }
};

}  // namespace

// The anonymous namespace is closed before this macro and reopened after it, so that it expands at
// global scope.
STORAGE_VALUE_TYPE(BenchRecord, L"BenchRecord");

namespace {

const Storage::ValueTypeRegistration<BenchRecord> g_benchRecord;

// ORV_STORAGE_BENCH_DIR picks the disk; default the temp folder.
struct BenchFolder {
  static std::filesystem::path Parent() {
    const char* base = std::getenv("ORV_STORAGE_BENCH_DIR");
    // An empty variable counts as unset: both fall back to the system's temp folder.
    return (base && *base) ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
  }
  // Declared before path, because members are initialised in declaration order and path is read
  // from this folder.
  testing_support::TempFolder folder{Parent()};
  const std::string path = folder.path();
};

void BM_FilerBatch(benchmark::State& state) {
  const int n = int(state.range(0));
  BenchFolder dir;
  std::mutex m;
  std::condition_variable cv;
  size_t done = 0;
  // For n = 10 this is step 22, the only one the hook below counts; the other steps return before
  // taking the lock.
  const size_t lastStep = size_t(2 * n + 2);
  Storage::FilerTiming timing;
  timing.TransactionHook = [&](size_t step) {
    if (step != lastStep) return;
    std::lock_guard<std::mutex> lock(m);
    ++done;
    cv.notify_all();
  };
  auto storage = Storage::KeyStorage::Create();
  auto filer = Storage::KeyStorageFiler::Create(timing);
  const std::wstring folder = cmn::Utf8ToWide(dir.path);
  filer->AddStorage(storage, folder.c_str(), (folder + L"/backup").c_str(), (folder + L"/edit").c_str(),
                    storage);
  // Serves twice: as the content that makes every record of a batch differ from the batch before,
  // and as the number of batches that must be finished.
  int generation = 0;
  for (auto _ : state) {
    std::vector<Storage::KeyValuePair> values;
    values.reserve(size_t(n));
    ++generation;
    for (int i = 0; i < n; ++i) {
      auto v = std::make_shared<Storage::Value<BenchRecord>>();
      v->N = generation;
      values.emplace_back(L"Key" + std::to_wstring(i), v);
    }
    // The k-th batch waits for done to reach k. As done is never reset, a batch that finishes
    // before the wait starts is still seen by the predicate, and its notification may be lost
    // without harm.
    const size_t target = size_t(generation);
    storage->SetValues(std::move(values), nullptr);
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return done >= target; });
  }
  filer->RemoveStorage(0);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["flushed_writes_per_batch"] = double(2 * n + 2);
}

void WriteFlushed(const std::string& path, const std::string& text) {
  // Truncating rewrites the file whole each time. A failed or short write, or a failed flush, ends
  // the program, as the timing would then not cover the full work.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  if (::write(fd, text.data(), text.size()) != ssize_t(text.size()) || ::fsync(fd) != 0) std::abort();
  ::close(fd);
}

// Flushing a file does not by itself make its folder entry durable, so the folder is opened and
// flushed too.
void SyncFolder(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(fd);
  ::close(fd);
}

void BM_FlushedWritesLimit(benchmark::State& state) {
  const int n = int(state.range(0));
  BenchFolder dir;
  std::filesystem::create_directories(dir.path + "/copy");
  const std::string record(160, 'x');
  for (auto _ : state) {
    // The marker is set and flushed before any main file is touched, and cleared only once the
    // main files and their folder are flushed. With n = 10 that makes 1 + 10 + 1 + 10 = 22 flushed
    // writes.
    WriteFlushed(dir.path + "/copy/_transaction.state", "{ \"transaction\": true }");
    for (int i = 0; i < n; ++i) WriteFlushed(dir.path + "/r" + std::to_string(i) + ".json", record);
    SyncFolder(dir.path);
    WriteFlushed(dir.path + "/copy/_transaction.state", "{ \"transaction\": false }");
    for (int i = 0; i < n; ++i) WriteFlushed(dir.path + "/copy/r" + std::to_string(i) + ".json", record);
    SyncFolder(dir.path + "/copy");
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["flushed_writes_per_batch"] = double(2 * n + 2);
}

}  // namespace

// Real time is used because the work is done on another thread while this one sleeps, which its
// CPU time would not show.
BENCHMARK(BM_FilerBatch)->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlushedWritesLimit)->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
