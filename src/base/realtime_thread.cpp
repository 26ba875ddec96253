/*
 * Runs a caller's function on a named thread, optionally at realtime priority, and offers it waits
 * that a wake-up, a stop request or a deadline ends. Stop only raises a request that the body has
 * to honour; Join then reclaims the thread and has to come before another Start. With a clock that
 * is not real time, the object listens for the clock's movement, so timed waits follow that clock.
 */
#include "base/realtime_thread.h"

#include <system_error>
#include <utility>

#include "base/err_info.h"
#include "base/thread.h"
#include "platform/crash_handler.h"

namespace os {

namespace {
// Shared by the whole process, so many refused threads still log a single line.
std::atomic<bool> refusalLogged{false};
}  // namespace

uint32_t SetCurrentThreadRealtime(const char* site) {
  const uint32_t rc = SetCurrentThreadPriority(kRealtimePriority);
  if (rc != 0 && !refusalLogged.exchange(true)) {
    ErrInfo error(site, __FILE__, __LINE__);
    error.SetError(rc, L"Can not set realtime priority");
  }
  return rc;
}

RealtimeThread::RealtimeThread(std::string name, cmn::Clock& clock) : name_(std::move(name)), clock_(clock) {}

RealtimeThread::~RealtimeThread() {
  Stop();
  Join();
}

bool RealtimeThread::Start(std::function<void()> body, Options options) {
  // A finished thread stays joinable until Join, so a restart before that is refused.
  if (thread_.joinable()) return false;
  // A wake-up set before the start is kept: the first wait returns at once.
  stop_.store(false, std::memory_order_release);
  if (!clock_.IsRealTime() && !listening_) {
    clock_.AddListener(this);
    listening_ = true;
  }
  try {
    thread_ = std::thread([this, body = std::move(body), options] {
      threadId_.store(std::this_thread::get_id());
      platform::EnsureCrashSignalStack();
      SetCurrentThreadName(name_);
      if (options.realtime) SetCurrentThreadRealtime(options.site);
      body();
    });
  } catch (const std::system_error&) {
    return false;
  }
  // Named from here as well, so the name is in place as soon as Start returns.
  SetThreadName(thread_, name_);
  return true;
}

void RealtimeThread::Stop() {
  stop_.store(true, std::memory_order_release);
  // The flag is set before the mutex is taken, so a waiter has either seen it or is already
  // blocked; the notification cannot fall between its check and its wait.
  MutexLock lock(mutex_);
  cv_.NotifyAll();
}

void RealtimeThread::Join() {
  if (thread_.joinable()) {
    // A thread cannot join itself, so a call from the body detaches instead.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  threadId_.store(std::thread::id{});
  if (listening_) {
    clock_.RemoveListener(this);
    listening_ = false;
  }
}

void RealtimeThread::Wake() {
  MutexLock lock(mutex_);
  woken_ = true;
  cv_.NotifyAll();
}

void RealtimeThread::Wait() {
  MutexLock lock(mutex_);
  while (!woken_ && !StopRequested()) cv_.Wait(mutex_);
  // Several Wake calls before this point count as one.
  woken_ = false;
}

bool RealtimeThread::WaitUntil(cmn::Clock::SteadyTime deadline) {
  MutexLock lock(mutex_);
  for (;;) {
    // Tested before the time, so a wake-up wins over a deadline that has passed as well.
    if (woken_ || StopRequested()) {
      woken_ = false;
      return true;
    }
    const cmn::Clock::SteadyTime now = clock_.SteadyNow();
    if (now >= deadline) return false;
    if (clock_.IsRealTime()) {
      cv_.WaitFor(mutex_, deadline - now);
    } else {
      cv_.Wait(mutex_);  // the clock's listener wakes it when the time moves
    }
  }
}

void RealtimeThread::OnClockAdvanced() {
  MutexLock lock(mutex_);
  cv_.NotifyAll();
}

}  // namespace os
