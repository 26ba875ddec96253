#pragma once
// A named pool of threads running posted jobs, ordered per key.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base_log/duration_statistics.h"
#include "base_log/period_gate.h"

namespace cmn {
class IProcessLog;
}

namespace os {

struct BackgroundWorkerOptions {
  // UTC time of the once-a-minute statistics block; null: the system clock. Must outlive the worker.
  const cmn::Clock* clock = nullptr;
  // Where the lines go; empty: the process log of the moment.
  std::shared_ptr<cmn::IProcessLog> log;
};

// Jobs posted under one key (a workflow) run in posting order and never two at a time; different
// keys run in parallel on the pool. Each job is timed, and once a minute a statistics block with
// the counted error texts is written to the log. Jobs must not throw.
class BackgroundWorker {
 public:
  explicit BackgroundWorker(const std::wstring& name, BackgroundWorkerOptions options = {});
  // Stops the threads. Must not run on one of the worker's own threads.
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // Starts threadCount threads unless started. priorityType is for os::SetCurrentThreadPriority
  // (0 normal, 1 highest, 2 time-critical); niceValue, when not 0, is the nice value each thread
  // then takes, which is what counts when the realtime class is refused. Refusals are logged
  // once by each thread, which runs on.
  void Start(unsigned threadCount, int priorityType, int niceValue = 0);
  bool IsStarted() const { return _started.load(); }

  // Queues a copy of the job on the workflow of key; dropped when not started or stopping.
  void Post(const void* key, const std::function<void()>& job);
  // Blocks until the workflow of key has neither queued nor running jobs. Returns at once for an
  // unknown key, when not started or stopping, and when called from a job of that workflow.
  void Wait(const void* key);
  // Counts one occurrence of the text for the next statistics block.
  void AddErrorCount(const std::wstring& text);

  // Ends the threads: a thread busy with a batch finishes it and whatever is ready, then ends;
  // jobs still queued stay for a later Start. Called from one of the worker's own jobs, it asks
  // the threads to end and returns without waiting for its own thread. Blocked waiters return.
  void Stop();

 private:
  // A waiter's wake-up; done is read and written under the worker's main mutex.
  struct WaitHandle {
    os::ConditionVariable cv;
    bool done = false;
  };
  struct Workflow {
    bool busy = false;
    std::vector<std::function<void()>> jobs;
    std::shared_ptr<WaitHandle> waitHandle;
  };
  using WorkflowMap = std::map<const void*, Workflow>;

  void ThreadBody(unsigned index, uint64_t generation, int priorityType, int niceValue);
  // Runs ready workflows until none is left; called and returns with the main mutex held.
  void RunReady() REQUIRES(_mutex);
  bool Ending(uint64_t generation) const REQUIRES(_mutex) {
    return _stopping.load() || _generation != generation;
  }
  void WriteStatisticsLocked() REQUIRES(_mutex);
  void ReleaseWaitersLocked() REQUIRES(_mutex);
  std::shared_ptr<cmn::IProcessLog> Log() const;

  const std::wstring _name;
  const BackgroundWorkerOptions _options;

  Mutex _startStopMutex;
  std::vector<std::thread> _threads GUARDED_BY(_startStopMutex);
  std::atomic<bool> _started{false};
  std::atomic<bool> _stopping{false};

  Mutex _mutex;  // main mutex: everything below
  ConditionVariable _wakeCv;
  ConditionVariable _threadEndedCv;
  bool _wake GUARDED_BY(_mutex) = false;
  // Threads of an earlier Start end at their next wait.
  uint64_t _generation GUARDED_BY(_mutex) = 0;
  unsigned _runningThreads GUARDED_BY(_mutex) = 0;
  WorkflowMap _workflows GUARDED_BY(_mutex);
  // Workflows with jobs, in the order they became ready.
  std::list<WorkflowMap::iterator> _ready GUARDED_BY(_mutex);
  DurationStatistics _jobStatistics GUARDED_BY(_mutex);
  MinutePeriodGate _statisticsGate GUARDED_BY(_mutex);

  Mutex _statisticsMutex;
  std::map<std::wstring, int> _errorCounts GUARDED_BY(_statisticsMutex);
};

}  // namespace os
