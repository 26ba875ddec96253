#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

namespace os {

// Thread base: the subclass's Run is the thread's work. Priority classes 0 (idle) to 6
// (time-critical), 3 the default; see SetPriorityClass.
class MyThread {
 public:
  MyThread() = default;
  MyThread(const MyThread&) = delete;
  MyThread& operator=(const MyThread&) = delete;
  // Waits until the thread has ended; a subclass must stop its thread before it is destroyed.
  virtual ~MyThread();

  // Starts Run on a new thread. While a previous run is still going, a poll of 0 returns true at
  // once (taken as started); otherwise it polls at that interval until that run has ended. False
  // when the object is being destroyed or the thread cannot be created.
  bool Start(std::chrono::milliseconds poll);
  // Polls at that interval until the thread has ended. It does not ask the thread to end: the
  // subclass clears runFlag and wakes it first.
  void Wait(std::chrono::milliseconds poll);

  // Classes map to nice values 19, 10, 5, (unchanged), -5, -10 and SCHED_FIFO for 6; any other
  // value is the default. Raising the priority needs the privilege; without it the thread runs
  // on at its inherited priority and the refusal is logged once by that thread.
  void SetPriorityClass(int priorityClass) { priorityClass_ = priorityClass; }
  // The thread's name as ps -L and a debugger show it (at most 15 characters); set before Start.
  void SetThreadName(std::string name) { name_ = std::move(name); }
  int GetPriorityClass() const { return priorityClass_; }

  bool IsStarting() const { return starting_; }
  bool IsRunning() const { return running_; }
  // Read these after the thread has ended.
  int GetResult() const { return result_; }
  bool HasException() const { return exception_; }
  const std::string& GetExceptionText() const { return exceptionText_; }

 protected:
  // Runs on the new thread.
  virtual int Run() = 0;
  // For the subclass's loop; MyThread never reads it.
  std::atomic<bool> runFlag{false};

 private:
  void Body();
  void JoinOld();

  std::thread thread_;
  int priorityClass_ = 3;
  std::string name_;
  std::atomic<bool> starting_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> destroying_{false};
  std::atomic<bool> exception_{false};
  int result_ = 0;
  std::string exceptionText_;
};

// Calling thread: 0 normal, 1 highest, 2 time-critical. Returns 0 or the errno (EINVAL for an
// unknown type, without a change).
uint32_t SetCurrentThreadPriority(int type);

// Sets the class of MyThread (0-6) for the calling thread; 0 or the errno.
uint32_t SetCurrentThreadPriorityClass(int priorityClass);

// Names the calling thread; longer names are cut to the 15 characters the OS keeps.
void SetCurrentThreadName(const std::string& name);
// Names another thread, so that the name is in place as soon as its creator goes on.
void SetThreadName(std::thread& thread, const std::string& name);

bool Sleep(int ms);
uint32_t GetThreadId();

}  // namespace os

namespace cmn {

// Waits about us microseconds.
void SleepMicroseconds(uint64_t us);

}  // namespace cmn
