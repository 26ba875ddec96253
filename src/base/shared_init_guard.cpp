/*
 * Runs an initialiser for the first of several users and a terminator for the last. The user count
 * picks who does the work, the others poll until it is done, and the spin lock is held round both
 * callbacks.
 */
#include "base/shared_init_guard.h"

#include <chrono>
#include <thread>

#include "base/spin_lock.h"

namespace cmn {
namespace {
void SleepMs1() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
}  // namespace

void SharedInitGuard::Acquire(std::function<void()> init) {
  const int old = users.fetch_add(1);
  if (initialised.load()) return;
  if (old != 0) {
    waiters.fetch_add(1);
    while (!initialised.load() || SpinLockIsHeld(spin)) SleepMs1();
    waiters.fetch_sub(1);
    return;
  }
  SpinLockAcquire(spin);
  if (init) init();
  // Set only after init returns, so waiting users do not go on too early.
  initialised.store(1);
  SpinLockRelease(spin);
  while (waiters.load() != 0) SleepMs1();
}

bool SharedInitGuard::Release(std::function<void()> term) {
  const int old = users.fetch_sub(1);
  if (old > 1) return false;
  bool ran = false;
  SpinLockAcquire(spin);
  if (initialised.load()) {
    if (term) term();
    initialised.store(0);
    ran = true;
  }
  SpinLockRelease(spin);
  return ran;
}

}  // namespace cmn
