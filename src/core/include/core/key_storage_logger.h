#pragma once
// Journal of the operations that changed a key storage: one line per change descriptor, written
// to a log of its own from the task queue "storage-oplog" once the descriptor's group is a second old.

#include "base/clock.h"
#include "base/mutex.h"
#include "base/task_queue.h"
#include "core/key_storage.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IDebugLog;

namespace Storage {

struct KeyStorageLoggerTiming {
  // A group is written once its first change is this old.
  std::chrono::milliseconds GroupAge{1000};
  // Longest time between two checks for due groups.
  std::chrono::milliseconds Wait{1000};
  // Ages the groups and times the checks; null: the system clock. Must outlive the logger.
  cmn::Clock* Clock = nullptr;
};

class KeyStorageLogger {
 public:
  explicit KeyStorageLogger(KeyStorageLoggerTiming timing = {});
  // Stops the thread and removes the listener; groups younger than the age are dropped.
  ~KeyStorageLogger();
  KeyStorageLogger(const KeyStorageLogger&) = delete;
  KeyStorageLogger& operator=(const KeyStorageLogger&) = delete;

  // Owner's thread. A second call while running does nothing. Throws std::system_error when the
  // queue's thread cannot be started.
  void Start(std::shared_ptr<IKeyStorage> storage, const std::wstring& folder, const std::wstring& name,
             int32_t keepDays, int64_t totalBytesLimit);
  // Storage's thread: removes the listener, writes the due groups and ends the queue.
  void Stop();
  bool IsRunning() const { return _running.load(); }

  // "YYYY/MM/DD HH:MM:SS.mmm @ Section @ Operation @ Description"
  static std::wstring FormatLine(const std::wstring& time, const OperationInfo& info);

 private:
  struct Group {
    std::wstring localTime;
    cmn::Clock::SteadyTime first;
    std::vector<NotifyStruct> changes;
  };

  void OnChanges(const NotifyBatch& changes);
  // On the queue: writes the groups that are old enough, in Id order.
  void WriteDueGroups();
  void PeriodicCheck();

  const KeyStorageLoggerTiming _timing;
  cmn::Clock& _clock;
  std::shared_ptr<IKeyStorage> _storage;
  uint64_t _listener = 0;
  std::shared_ptr<IDebugLog> _log;
  os::Mutex _mutex;  // held while due groups are handed to the log
  std::map<std::wstring, Group> _groups GUARDED_BY(_mutex);
  std::atomic<bool> _running{false};
  std::unique_ptr<os::TaskQueue> _queue;
};

}  // namespace Storage
