#pragma once
// os::TaskQueue: one named thread that runs posted tasks one at a time, in order.
//
// How threads meet in this code base: an object that belongs to a thread is only touched on that
// thread; other threads post work to it (PostTask, PostDelayedTask) instead of locking it, and a
// method that must run there says so with RUN_ON(queue) and checks it with DCHECK_RUN_ON(queue).
// Delayed tasks use an injectable cmn::Clock; with a testing_support::FakeClock they run when the
// test moves the clock past their time, without real waiting.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "base/clock.h"
#include "base/thread_annotations.h"

namespace os {

class CAPABILITY("task queue") TaskQueue final : private cmn::Clock::Listener {
 public:
  using Task = std::function<void()>;

  struct Options {
    // Priority class as for MyThread::SetPriorityClass (3 = unchanged).
    int priorityClass = 3;
  };

  // Starts the thread at once. The name (at most 15 characters reach the OS) is what ps -L and a
  // debugger show; the clock times delayed tasks and must outlive the queue.
  explicit TaskQueue(std::string name, cmn::Clock& clock = cmn::SystemClock());
  TaskQueue(std::string name, cmn::Clock& clock, Options options);
  // Stops without running what is pending (Stop(false)). A task may delete its own queue.
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // False (and the task destroyed on the caller's thread) once Stop was called.
  bool PostTask(Task task);
  // Runs the task no earlier than delay after now on the queue's clock; tasks due at the same time
  // run in the order posted. A delay of zero or less is PostTask.
  bool PostDelayedTask(Task task, std::chrono::nanoseconds delay);

  // Runs the task on the queue and waits for it; runs it inline when called on the queue itself.
  // False when the queue stopped before the task ran.
  bool RunSync(const Task& task);

  // Ends the thread: the task running now finishes; with runPending the tasks already posted (and
  // delayed tasks already due) run first, otherwise they are dropped. Delayed tasks not yet due
  // are dropped either way. Waits for the thread unless called on it; later calls do nothing.
  void Stop(bool runPending);

  bool IsCurrent() const { return std::this_thread::get_id() == threadId_; }
  void AssertCurrent() const ASSERT_CAPABILITY(this);

  const std::string& Name() const { return name_; }
  cmn::Clock& GetClock() const { return clock_; }
  // The queue the calling thread runs, or null.
  static TaskQueue* Current();

 private:
  using Key = std::pair<cmn::Clock::SteadyTime, uint64_t>;

  void Run();
  void OnClockAdvanced() override;
  // Moves delayed tasks due by now to the ready list; mutex_ held.
  void PromoteDueLocked(cmn::Clock::SteadyTime now);

  const std::string name_;
  cmn::Clock& clock_;
  const Options options_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Task> ready_;
  std::map<Key, Task> delayed_;
  uint64_t sequence_ = 0;
  bool stopping_ = false;
  bool runPending_ = false;
  bool listening_ = false;
  bool* deletedFlag_ = nullptr;  // queue thread only
  std::mutex joinMutex_;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace os
