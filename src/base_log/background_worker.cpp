#include "base_log/background_worker.h"

#include <sstream>
#include <system_error>

#include "base/err_info.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/string_utils.h"
#include "base/thread.h"
#include "base/time_utils.h"
#include "platform/crash_handler.h"
#include "platform/thread_priority.h"

namespace os {
namespace {

// The worker and workflow whose batch the calling thread is running, if any.
thread_local const BackgroundWorker* t_worker = nullptr;
thread_local const void* t_key = nullptr;

}  // namespace

BackgroundWorker::BackgroundWorker(const std::wstring& name, BackgroundWorkerOptions options)
    : _name(name),
      _options(std::move(options)),
      _jobStatistics(L"STATISTICS: BgWorker: " + name + L" (mks)"),
      _statisticsGate(1, _options.clock) {
  _jobStatistics.Init(1, 1000000.0 / static_cast<double>(cmn::GetPerfFrequency()));
}

BackgroundWorker::~BackgroundWorker() {
  Stop();
  // Threads that a Stop from inside a job could not join end on their own; wait for them.
  if (t_worker == this) return;
  MutexLock lock(_mutex);
  while (_runningThreads != 0) _threadEndedCv.Wait(_mutex);
}

std::shared_ptr<cmn::IProcessLog> BackgroundWorker::Log() const {
  return _options.log ? _options.log : cmn::GetProcessLog();
}

void BackgroundWorker::Start(unsigned threadCount, int priorityType, int niceValue) {
  MutexLock startStop(_startStopMutex);
  if (_started.load()) return;
  uint64_t generation = 0;
  {
    MutexLock lock(_mutex);
    generation = ++_generation;
    _runningThreads += threadCount;
    _stopping.store(false);
    // Workflows left queued by an earlier Stop run once a thread looks at the ready list.
    _wake = !_ready.empty();
  }
  _started.store(true);
  for (unsigned i = 0; i < threadCount; ++i) {
    try {
      _threads.emplace_back(&BackgroundWorker::ThreadBody, this, i, generation, priorityType, niceValue);
    } catch (const std::system_error& e) {
      ERR_INFO_HERE("os::BackgroundWorker::Start")
          .SetError(static_cast<uint32_t>(e.code().value()), L"Can not create a worker thread");
      MutexLock lock(_mutex);
      _runningThreads -= threadCount - i;
      break;
    }
  }
}

void BackgroundWorker::Post(const void* key, const std::function<void()>& job) {
  if (!_started.load() || _stopping.load()) return;
  bool wake = false;
  {
    MutexLock lock(_mutex);
    auto [it, created] = _workflows.try_emplace(key);
    Workflow& wf = it->second;
    if (created || wf.jobs.empty()) {
      // A busy workflow with an empty list had its jobs taken by the running batch.
      _ready.push_back(it);
    }
    wf.jobs.push_back(job);
    if (!wf.busy) wake = _wake = true;
  }
  // Outside the lock, so that the woken thread does not at once block on it.
  if (wake) _wakeCv.NotifyOne();
}

void BackgroundWorker::Wait(const void* key) {
  if (!_started.load() || _stopping.load()) return;
  // Waiting for one's own workflow would never end.
  if (t_worker == this && t_key == key) return;
  MutexLock lock(_mutex);
  auto it = _workflows.find(key);
  if (it == _workflows.end()) return;
  Workflow& wf = it->second;
  if (wf.busy || !wf.jobs.empty()) {
    if (wf.waitHandle) {
      wf.waitHandle->done = false;
    } else {
      wf.waitHandle = std::make_shared<WaitHandle>();
    }
    std::shared_ptr<WaitHandle> handle = wf.waitHandle;
    while (!handle->done) handle->cv.Wait(_mutex);
    return;
  }
  if (auto log = Log()) {
    log->Write(0, StringFormat(L"ASSERT(!L\"Workflow should have been deleted in the worker thread\") "
                               L"Method=os::BackgroundWorker::Wait File='%s' Line=%d",
                               __FILE__, __LINE__));
  }
  _ready.remove(it);
  _workflows.erase(it);
}

void BackgroundWorker::AddErrorCount(const std::wstring& text) {
  MutexLock lock(_statisticsMutex);
  ++_errorCounts[text];
}

void BackgroundWorker::Stop() {
  std::vector<std::thread> threads;
  {
    MutexLock startStop(_startStopMutex);
    _stopping.store(true);
    {
      MutexLock lock(_mutex);
      _wakeCv.NotifyAll();
    }
    threads.swap(_threads);
    _started.store(false);
  }
  // Joined outside the start/stop mutex, so that a job calling Stop or Start meanwhile does not
  // wait for the thread that is waiting for it.
  for (std::thread& t : threads) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();  // Stop from one of our own jobs: this thread ends after its batch
    } else if (t.joinable()) {
      t.join();
    }
  }
  MutexLock lock(_mutex);
  ReleaseWaitersLocked();
}

void BackgroundWorker::ReleaseWaitersLocked() {
  for (auto& [key, wf] : _workflows) {
    if (wf.waitHandle) {
      wf.waitHandle->done = true;
      wf.waitHandle->cv.NotifyAll();
    }
  }
}

void BackgroundWorker::ThreadBody(unsigned index, uint64_t generation, int priorityType, int niceValue) {
  platform::EnsureCrashSignalStack();
  // "<start of the pool's name>-<index>" within the OS's 15 characters.
  const std::string suffix = "-" + std::to_string(index);
  SetCurrentThreadName(cmn::WideToUtf8(_name).substr(0, 15 - suffix.size()) + suffix);
  if (uint32_t err = SetCurrentThreadPriority(priorityType); err != 0) {
    ERR_INFO_HERE("os::BackgroundWorker::RealtimeThreadBody").SetError(err, L"Can not set realtime priority");
  }
  if (niceValue != 0) {
    if (int err = platform::SetCurrentThreadNice(niceValue); err != 0) {
      ERR_INFO_HERE("os::BackgroundWorker::RealtimeThreadBody")
          .SetError(static_cast<uint32_t>(err), StringFormat(L"Can not set thread nice value %d", niceValue));
    }
  }
  if (auto log = Log())
    log->Write(1, StringFormat(L"BgWorker: %ls: Thread %02u: Started", _name.c_str(), index));

  t_worker = this;
  {
    MutexLock lock(_mutex);
    for (;;) {
      while (!_wake && !Ending(generation)) _wakeCv.Wait(_mutex);
      if (Ending(generation)) break;
      RunReady();
      _wake = false;
    }
  }
  t_worker = nullptr;

  if (auto log = Log())
    log->Write(1, StringFormat(L"BgWorker: %ls: Thread %02u: Ended", _name.c_str(), index));
  MutexLock lock(_mutex);
  --_runningThreads;
  _threadEndedCv.NotifyAll();
}

void BackgroundWorker::RunReady() {
  for (;;) {
    auto entry = _ready.begin();
    while (entry != _ready.end() && ((*entry)->second.busy || (*entry)->second.jobs.empty())) ++entry;
    if (entry == _ready.end()) return;

    WorkflowMap::iterator it = *entry;
    _ready.erase(entry);
    std::vector<std::function<void()>> batch;
    batch.swap(it->second.jobs);
    it->second.busy = true;
    _mutex.unlock();

    t_key = it->first;
    std::vector<std::pair<uint64_t, uint64_t>> times(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
      times[i].first = cmn::GetPerfCounter();
      batch[i]();
      times[i].second = cmn::GetPerfCounter();
    }
    t_key = nullptr;

    _mutex.lock();
    for (auto [begin, end] : times) {
      _jobStatistics.AddInterval(static_cast<int64_t>(begin), static_cast<int64_t>(end));
    }
    if (_statisticsGate.IsNewPeriod()) WriteStatisticsLocked();
    Workflow& wf = it->second;
    if (wf.jobs.empty()) {
      if (wf.waitHandle) {
        wf.waitHandle->done = true;
        wf.waitHandle->cv.NotifyAll();
      }
      _workflows.erase(it);
    } else {
      wf.busy = false;  // back in the ready list through Post
    }
    _mutex.unlock();
    batch.clear();
    _mutex.lock();
  }
}

void BackgroundWorker::WriteStatisticsLocked() {
  std::shared_ptr<cmn::IProcessLog> log = Log();
  if (!log) return;
  std::wostringstream text;
  _jobStatistics.PrintAndReset(text);
  {
    MutexLock lock(_statisticsMutex);
    if (!_errorCounts.empty()) {
      const std::wstring separator = log->GetContinuationSeparator();
      for (const auto& [error, count] : _errorCounts)
        text << separator << L"Error: " << error << L"=" << count;
      _errorCounts.clear();
    }
  }
  log->WriteAlways(text.str());
}

}  // namespace os
