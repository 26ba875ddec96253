#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/thread_annotations.h"

namespace os {

// std::mutex as a capability the thread-safety analysis knows, so GUARDED_BY(mutex_) is checked.
// BasicLockable: waits use std::condition_variable_any.
class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { m_.lock(); }
  void unlock() RELEASE() { m_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }

 private:
  std::mutex m_;
};

// Holds the mutex for its scope; Unlock/Lock release and take it again inside the scope (to call
// out without the lock).
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
  ~MutexLock() RELEASE() {
    if (held_) m_.unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() {
    m_.unlock();
    held_ = false;
  }
  void Lock() ACQUIRE() {
    m_.lock();
    held_ = true;
  }

  // For condition_variable_any::wait(lock.Native(), ...); the lock is held again on return.
  Mutex& Native() { return m_; }

 private:
  Mutex& m_;
  bool held_ = true;
};

// A condition variable for Mutex. The caller holds the mutex and tests its condition in a loop
// (while (!ready_) cv_.Wait(mutex_);), so the analysis sees the guarded reads under the lock.
class ConditionVariable {
 public:
  void Wait(Mutex& mutex) REQUIRES(mutex) { cv_.wait(mutex); }
  // False when the time ran out.
  bool WaitFor(Mutex& mutex, std::chrono::nanoseconds timeout) REQUIRES(mutex) {
    return cv_.wait_for(mutex, timeout) == std::cv_status::no_timeout;
  }
  template <class C, class D>
  bool WaitUntil(Mutex& mutex, std::chrono::time_point<C, D> deadline) REQUIRES(mutex) {
    return cv_.wait_until(mutex, deadline) == std::cv_status::no_timeout;
  }
  void NotifyOne() { cv_.notify_one(); }
  void NotifyAll() { cv_.notify_all(); }

 private:
  std::condition_variable_any cv_;
};

}  // namespace os
