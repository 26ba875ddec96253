#pragma once
// One shared object that the control thread replaces while the audio blocks use it: a block takes
// its own reference under a lock held only for the copy, so a replacement never frees an object a
// block still uses, and the old object goes outside the lock. (libstdc++ 12's
// std::atomic<std::shared_ptr> releases its internal lock relaxed after a load, which is a race.)
#include <memory>
#include <utility>

#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace Media {

template <class T>
class SharedSlot {
 public:
  std::shared_ptr<T> Load() const EXCLUDES(mutex_) {
    os::MutexLock lock(mutex_);
    return value_;
  }
  void Store(std::shared_ptr<T> value) EXCLUDES(mutex_) { Exchange(std::move(value)); }
  std::shared_ptr<T> Exchange(std::shared_ptr<T> value) EXCLUDES(mutex_) {
    {
      os::MutexLock lock(mutex_);
      value_.swap(value);
    }
    return value;
  }

 private:
  mutable os::Mutex mutex_;
  std::shared_ptr<T> value_ GUARDED_BY(mutex_);
};

}  // namespace Media
