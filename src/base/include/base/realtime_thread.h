#pragma once
// os::RealtimeThread: a named thread for work that keeps time (sound-device loops, clocks, emulated
// devices). Its waits read the injectable cmn::Clock, so a testing_support::FakeClock drives them
// without real sleeping.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace os {

// The priority (as os::SetCurrentThreadPriority takes it) of every thread that keeps time.
inline constexpr int kRealtimePriority = 2;

// Raises the calling thread to kRealtimePriority; 0 or the errno. Without the privilege the thread
// runs on at its inherited priority, and the first refusal in the process is logged as
// "Can not set realtime priority" with site as the method; later refusals are not.
uint32_t SetCurrentThreadRealtime(const char* site);

class RealtimeThread final : private cmn::Clock::Listener {
 public:
  struct Options {
    // False: the thread keeps its inherited priority.
    bool realtime = true;
    // The method named by the refusal line.
    const char* site = "os::RealtimeThread::Start";
  };

  // The name (at most 15 characters reach the OS) is what ps -L and a debugger show. The clock
  // times WaitUntil and must outlive the object.
  explicit RealtimeThread(std::string name, cmn::Clock& clock = cmn::SystemClock());
  // Stop and Join.
  ~RealtimeThread();
  RealtimeThread(const RealtimeThread&) = delete;
  RealtimeThread& operator=(const RealtimeThread&) = delete;

  // Runs body once on a new thread, named and raised first. False while a started body has not
  // been joined yet, or when no thread can be created.
  bool Start(std::function<void()> body, Options options);
  bool Start(std::function<void()> body) { return Start(std::move(body), Options{}); }
  // Asks the body to end: StopRequested answers true and every wait returns. Any thread.
  void Stop();
  // Waits for the body to return; nothing when none was started. On the thread itself it detaches.
  // A later Start begins a fresh run with the stop request cleared.
  void Join();

  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
  // Sets the wake flag: the wait in progress, or the next one, returns. Any thread, lock-free of
  // the body's own locks.
  void Wake();
  // Waits for a wake-up or Stop; clears the flag.
  void Wait();
  // Waits for a wake-up, Stop, or the clock reaching deadline. True when woken or stopped (the
  // flag cleared), false at the deadline.
  bool WaitUntil(cmn::Clock::SteadyTime deadline);

  cmn::Clock& GetClock() const { return clock_; }
  cmn::Clock::SteadyTime Now() const { return clock_.SteadyNow(); }
  const std::string& Name() const { return name_; }
  bool IsCurrent() const { return std::this_thread::get_id() == threadId_.load(); }

 private:
  void OnClockAdvanced() override;

  const std::string name_;
  cmn::Clock& clock_;
  std::atomic<bool> stop_{false};
  Mutex mutex_;
  ConditionVariable cv_;
  bool woken_ GUARDED_BY(mutex_) = false;
  bool listening_ = false;  // starter's thread only
  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};
};

}  // namespace os
