/*
 * Creates a mutex for its first user and deletes it with the last. The caller whose increment
 * finds zero users creates it, others poll until it is published, and creationLock keeps creation
 * and deletion apart.
 */
#include "base/ref_counted_mutex_holder.h"

#include <chrono>
#include <thread>

namespace cmn {
namespace {

void Sleep10ms() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

void TakeCreationLock(std::atomic<int>& lock, int value) {
  for (;;) {
    // A failed exchange overwrites expected, so it is reset each round.
    int expected = 0;
    if (lock.compare_exchange_strong(expected, value)) return;
    Sleep10ms();
  }
}

}  // namespace

std::mutex* RefCountedMutexHolder::AddRef(bool pin) {
  const int old = users.fetch_add(1);
  if (std::mutex* m = mutex.load()) return m;
  if (old != 0) {
    for (;;) {
      std::mutex* m = mutex.load();
      if (creationLock.load() == 0 && m) return m;
      Sleep10ms();
    }
  }
  TakeCreationLock(creationLock, 1);
  std::mutex* m = new std::mutex;
  mutex.store(m);
  // This extra count, added only by the creating call, keeps paired releases from reaching zero.
  if (pin) users.fetch_add(1);
  creationLock.store(0);
  return m;
}

bool RefCountedMutexHolder::Release() {
  if (users.fetch_sub(1) != 1) return false;
  TakeCreationLock(creationLock, 2);
  delete mutex.exchange(nullptr);
  creationLock.store(0);
  return true;
}

}  // namespace cmn
