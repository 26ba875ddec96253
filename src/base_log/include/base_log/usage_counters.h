#pragma once
// Named counts of live instances of leak-prone classes, written once a minute.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/task_queue.h"
#include "base_log/period_gate.h"

class IDebugLog;

namespace cmn {

class IProcessLog;

// A counter index of the counted class: 0 not registered yet, this value refused (counting
// switched off), n the counter at position n - 1.
inline constexpr size_t kUsageCounterRefused = SIZE_MAX;

// The pattern in a counted class: in every constructor, while its static index is 0, call
// RegisterCounter (name, &count, &index), then IncrementCounter (index); in the destructor
// DecrementCounter (index).
class IUsageCounterManager {
 public:
  virtual ~IUsageCounterManager() = default;
  // count is the class's own storage; a name registered before counts into the first storage.
  virtual void RegisterCounter(const char* name, std::atomic<int32_t>* count, size_t* index) = 0;
  virtual void IncrementCounter(size_t index) = 0;
  virtual void DecrementCounter(size_t index) = 0;
};

struct UsageCounterManagerOptions {
  // Where the lines go and whose stream switches apply; empty: the process log of the moment.
  std::shared_ptr<IProcessLog> log;
  // UTC time of the minutes and the steady time of the looks at it; null: the system clock. Must
  // outlive the manager.
  Clock* clock = nullptr;
};

// Counting can be switched off with the log stream "UsageCounters-Stat" (all counters) or
// "counter." + name (one). A statistics queue ("orv-usage") wakes at each UTC minute boundary and
// writes every non-zero counter.
class UsageCounterManager : public IUsageCounterManager {
 public:
  explicit UsageCounterManager(UsageCounterManagerOptions options = {});
  ~UsageCounterManager() override;
  UsageCounterManager(const UsageCounterManager&) = delete;
  UsageCounterManager& operator=(const UsageCounterManager&) = delete;

  void RegisterCounter(const char* name, std::atomic<int32_t>* count, size_t* index) override;
  void IncrementCounter(size_t index) override;
  void DecrementCounter(size_t index) override;

 private:
  struct Counter {
    std::string name;
    std::atomic<int32_t>* count;
  };

  // One look at the minute; posts the next look first.
  void Tick() RUN_ON(_queue);
  // A look at the next UTC minute boundary.
  void PostNextLook();
  void Add(size_t index, int32_t delta);
  std::shared_ptr<IProcessLog> Log() const;
  void WriteLine(const std::string& utf8) const;
  int64_t Minute() const;

  const UsageCounterManagerOptions _options;
  os::Mutex _mutex;
  std::vector<Counter> _counters GUARDED_BY(_mutex);
  // The minute of the last look; taken at construction, so that a minute that turns while the
  // queue starts up still counts as new.
  int64_t _minute GUARDED_BY(_queue);
  bool _streamChecked GUARDED_BY(_queue) = false;
  os::TaskQueue _queue;  // last: its thread ends before the members above go
};

// The environment's maker: a manager on the given log.
std::shared_ptr<IUsageCounterManager> MakeUsageCounterManager(const std::shared_ptr<IDebugLog>& log);

}  // namespace cmn
