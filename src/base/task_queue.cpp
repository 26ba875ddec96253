#include "base/task_queue.h"

#include <cassert>
#include <memory>

#include "base/thread.h"
#include "platform/crash_handler.h"

namespace os {
namespace {
thread_local TaskQueue* currentQueue = nullptr;
}  // namespace

TaskQueue::TaskQueue(std::string name, cmn::Clock& clock) : TaskQueue(std::move(name), clock, Options{}) {}

TaskQueue::TaskQueue(std::string name, cmn::Clock& clock, Options options)
    : name_(std::move(name)), clock_(clock), options_(options) {
  if (!clock_.IsRealTime()) {
    clock_.AddListener(this);
    listening_ = true;
  }
  // threadId_ is written before any task can ask IsCurrent: the thread waits for it.
  std::unique_lock<std::mutex> lock(mutex_);
  thread_ = std::thread([this] { Run(); });
  threadId_ = thread_.get_id();
  SetThreadName(thread_, name_);
}

TaskQueue::~TaskQueue() {
  if (IsCurrent() && deletedFlag_) *deletedFlag_ = true;  // the running task deletes its queue
  Stop(false);
  std::lock_guard<std::mutex> join(joinMutex_);
  if (thread_.joinable()) thread_.detach();  // destroyed by its own last task: nothing to wait for
}

void TaskQueue::AssertCurrent() const { assert(IsCurrent()); }

TaskQueue* TaskQueue::Current() { return currentQueue; }

bool TaskQueue::PostTask(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    ready_.push_back(std::move(task));
    // Under the lock: once it is released, a task may already have deleted the queue.
    cv_.notify_one();
  }
  return true;
}

bool TaskQueue::PostDelayedTask(Task task, std::chrono::nanoseconds delay) {
  if (delay <= std::chrono::nanoseconds::zero()) return PostTask(std::move(task));
  const auto due = clock_.SteadyNow() + std::chrono::duration_cast<cmn::Clock::SteadyTime::duration>(delay);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    delayed_.emplace(Key{due, sequence_++}, std::move(task));
    cv_.notify_one();
  }
  return true;
}

bool TaskQueue::RunSync(const Task& task) {
  if (IsCurrent()) {
    task();
    return true;
  }
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool ran = false;
  };
  auto state = std::make_shared<State>();
  // The marker's destructor also fires when the queue drops the task, so the caller never hangs.
  struct Marker {
    std::shared_ptr<State> s;
    bool ran = false;
    ~Marker() {
      if (!s) return;
      {
        std::lock_guard<std::mutex> lock(s->m);
        s->done = true;
        s->ran = ran;
      }
      s->cv.notify_all();
    }
  };
  auto marker = std::make_shared<Marker>();
  marker->s = state;
  if (!PostTask([marker, &task] {
        task();
        marker->ran = true;
      })) {
    marker->s.reset();
    return false;
  }
  marker.reset();
  std::unique_lock<std::mutex> lock(state->m);
  state->cv.wait(lock, [&] { return state->done; });
  return state->ran;
}

void TaskQueue::Stop(bool runPending) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_) {
      stopping_ = true;
      runPending_ = runPending;
      first = true;
    }
    cv_.notify_all();
  }
  if (first && listening_) clock_.RemoveListener(this);
  if (IsCurrent()) return;
  std::lock_guard<std::mutex> join(joinMutex_);
  if (thread_.joinable()) thread_.join();
}

void TaskQueue::OnClockAdvanced() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PromoteDueLocked(clock_.SteadyNow());
    cv_.notify_one();
  }
}

void TaskQueue::PromoteDueLocked(cmn::Clock::SteadyTime now) {
  while (!delayed_.empty() && delayed_.begin()->first.first <= now) {
    ready_.push_back(std::move(delayed_.begin()->second));
    delayed_.erase(delayed_.begin());
  }
}

void TaskQueue::Run() {
  {
    std::lock_guard<std::mutex> lock(mutex_);  // until the constructor has stored threadId_
  }
  currentQueue = this;
  platform::EnsureCrashSignalStack();
  if (options_.priorityClass != 3) SetCurrentThreadPriorityClass(options_.priorityClass);

  bool deleted = false;
  deletedFlag_ = &deleted;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    PromoteDueLocked(clock_.SteadyNow());
    if (stopping_ && (!runPending_ || ready_.empty())) break;
    if (!ready_.empty()) {
      Task task = std::move(ready_.front());
      ready_.pop_front();
      lock.unlock();
      task();
      if (deleted) {
        currentQueue = nullptr;
        return;  // members are gone; the destructor detached the thread
      }
      task = nullptr;  // captures die on the queue, before the next task
      lock.lock();
      continue;
    }
    if (delayed_.empty() || !clock_.IsRealTime()) {
      cv_.wait(lock);
    } else {
      const auto wait = delayed_.begin()->first.first - clock_.SteadyNow();
      cv_.wait_for(lock, wait);
    }
  }
  std::deque<Task> dropped;
  dropped.swap(ready_);
  std::map<Key, Task> droppedDelayed;
  droppedDelayed.swap(delayed_);
  lock.unlock();
  // Captured objects are released on the queue's thread, without the lock.
  dropped.clear();
  droppedDelayed.clear();
  currentQueue = nullptr;
}

}  // namespace os
