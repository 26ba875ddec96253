#pragma once
#include <atomic>
#include <mutex>

namespace cmn {

// User-counted, lazily created mutex that guards a process-wide singleton. Meant as a
// zero-initialised static (constinit).
struct RefCountedMutexHolder {
  // The mutex, created by the first user. With pin one more user is added for good, so the
  // mutex and its singleton live until the process ends.
  std::mutex* AddRef(bool pin);
  // True when this was the last user and the mutex was deleted; the caller then deletes the
  // singleton the mutex guarded.
  bool Release();

  std::atomic<std::mutex*> mutex{nullptr};
  std::atomic<int> users{0};
  std::atomic<int> creationLock{0};
};

}  // namespace cmn
