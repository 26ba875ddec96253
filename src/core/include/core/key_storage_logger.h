#pragma once
// Journal of the operations that changed a key storage: one line per change descriptor, written
// to a log of its own by a thread of its own once the descriptor's group is a second old.

#include "core/key_storage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IDebugLog;

namespace Storage {

struct KeyStorageLoggerTiming {
  // A group is written once its first change is this old.
  std::chrono::milliseconds GroupAge{1000};
  // Longest wait of the logger thread between checks.
  std::chrono::milliseconds Wait{1000};
};

class KeyStorageLogger {
 public:
  explicit KeyStorageLogger(KeyStorageLoggerTiming timing = {});
  // Stops the thread and removes the listener; groups younger than the age are dropped.
  ~KeyStorageLogger();
  KeyStorageLogger(const KeyStorageLogger&) = delete;
  KeyStorageLogger& operator=(const KeyStorageLogger&) = delete;

  // Owner's thread. A second call while running does nothing. Throws std::system_error when the
  // thread cannot be started.
  void Start(std::shared_ptr<IKeyStorage> storage, const std::wstring& folder, const std::wstring& name,
             int32_t keepDays, int64_t totalBytesLimit);
  // Storage's thread: removes the listener, writes the due groups and ends the thread.
  void Stop();
  bool IsRunning() const { return _running.load(); }

  // "YYYY/MM/DD HH:MM:SS.mmm @ Section @ Operation @ Description"
  static std::wstring FormatLine(const std::wstring& time, const OperationInfo& info);

 private:
  struct Group {
    std::wstring localTime;
    std::chrono::steady_clock::time_point first;
    std::vector<NotifyStruct> changes;
  };

  void OnChanges(const NotifyBatch& changes);
  void ThreadProc();

  const KeyStorageLoggerTiming _timing;
  std::shared_ptr<IKeyStorage> _storage;
  uint64_t _listener = 0;
  std::shared_ptr<IDebugLog> _log;
  std::mutex _mutex;
  std::condition_variable _cv;
  std::map<std::wstring, Group> _groups;
  std::atomic<bool> _running{false};
  bool _wake = false;
  std::thread _thread;
};

}  // namespace Storage
