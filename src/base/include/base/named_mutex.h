#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/thread_annotations.h"

// A plain or recursive mutex with a diagnostic name; usable with std::lock_guard. A capability of
// the thread-safety analysis, so GUARDED_BY(mutex) is checked.
class CAPABILITY("mutex") NamedMutex {
 public:
  explicit NamedMutex(std::wstring name, bool recursive = false)
      : name_(std::move(name)), recursive_(recursive) {}
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  void lock() ACQUIRE() { recursive_ ? recursiveMutex_.lock() : plainMutex_.lock(); }
  void unlock() RELEASE() { recursive_ ? recursiveMutex_.unlock() : plainMutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return recursive_ ? recursiveMutex_.try_lock() : plainMutex_.try_lock(); }

  const std::wstring& GetName() const { return name_; }
  bool IsRecursive() const { return recursive_; }

 private:
  std::wstring name_;
  bool recursive_;
  std::mutex plainMutex_;
  std::recursive_mutex recursiveMutex_;
};

// Locks for its lifetime. When waiting plus holding took the threshold or longer, writes after
// the unlock: "LOCK: <name> <site>: Total=.. Waiting=.. Owning=.. Release=.." (milliseconds).
class SCOPED_CAPABILITY NamedLockGuard {
 public:
  static constexpr std::chrono::milliseconds kDefaultThreshold{5};

  explicit NamedLockGuard(NamedMutex& mutex, const wchar_t* siteLabel = nullptr, const char* method = nullptr,
                          const char* file = nullptr, int line = 0,
                          std::chrono::milliseconds threshold = kDefaultThreshold) ACQUIRE(mutex);
  ~NamedLockGuard() RELEASE();
  NamedLockGuard(const NamedLockGuard&) = delete;
  NamedLockGuard& operator=(const NamedLockGuard&) = delete;

  // The "LOCK:" text for the four counter readings, or "" below the threshold.
  static std::wstring BuildLogLine(const std::wstring& mutexName, const wchar_t* siteLabel,
                                   const char* method, const char* file, int line,
                                   std::chrono::milliseconds threshold,
                                   uint64_t waitStart, uint64_t acquired, uint64_t releaseStart,
                                   uint64_t end);

 private:
  NamedMutex& mutex_;
  uint64_t waitStart_;
  uint64_t acquired_;
  std::chrono::milliseconds threshold_;
  const wchar_t* siteLabel_;
  const char* method_;
  const char* file_;
  int line_;
};

#define NAMED_LOCK_GUARD_HERE(var, mutex, label, method) \
  NamedLockGuard var(mutex, label, method, __FILE__, __LINE__)

namespace cmn {
// Process-wide switch of the "LOCK:" lines; on from the start.
bool IsLockLoggingEnabled();
}  // namespace cmn
