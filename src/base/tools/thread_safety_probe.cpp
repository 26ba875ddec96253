// Compiled (syntax only) by the clang tree's tests: as it stands it must pass the thread-safety
// analysis; with ORV_UNGUARDED_ACCESS defined it reads a GUARDED_BY member without its mutex and
// the analysis must reject it. Proof that -Werror=thread-safety really checks the annotations.
#include "base/mutex.h"
#include "base/sequence_checker.h"
#include "base/task_queue.h"

namespace {

class Counter {
 public:
  void Add() {
    os::MutexLock lock(mutex_);
    ++count_;
  }
  int Read() {
#ifdef ORV_UNGUARDED_ACCESS
    return count_;
#else
    os::MutexLock lock(mutex_);
    return count_;
#endif
  }

 private:
  os::Mutex mutex_;
  int count_ GUARDED_BY(mutex_) = 0;
};

class OnQueue {
 public:
  explicit OnQueue(os::TaskQueue& queue) : queue_(queue) {}
  void Tick() RUN_ON(queue_) { ++ticks_; }
  void Post() {
    queue_.PostTask([this] {
      DCHECK_RUN_ON(&queue_);
      Tick();
    });
  }

 private:
  os::TaskQueue& queue_;
  int ticks_ GUARDED_BY(queue_) = 0;
};

}  // namespace

int main() {
  Counter c;
  c.Add();
  os::TaskQueue queue("probe");
  OnQueue q(queue);
  q.Post();
  return c.Read() == 1 ? 0 : 1;
}
