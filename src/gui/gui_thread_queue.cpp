#include "gui/gui_thread_queue.h"

#include <QThread>
#include <utility>

namespace CrvDesktop {

struct GuiThreadQueue::Shared {
  os::Mutex mutex;
  std::deque<Task> tasks GUARDED_BY(mutex);
  bool drainQueued GUARDED_BY(mutex) = false;
  GuiThreadQueue* owner GUARDED_BY(mutex) = nullptr;  // null once the queue is gone
  QMetaMethod drain;

  // The queued call is made under the lock, so the owner cannot go while it is being made; it
  // carries nothing of ours across threads (TSan cannot see Qt's own locks).
  bool Push(Task task) {
    os::MutexLock lock(mutex);
    if (!owner) return false;
    tasks.push_back(std::move(task));
    if (!std::exchange(drainQueued, true)) drain.invoke(owner, Qt::QueuedConnection);
    return true;
  }
};

bool GuiThreadQueue::Poster::operator()(Task task) const { return shared_ && shared_->Push(std::move(task)); }

GuiThreadQueue::GuiThreadQueue(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->drain = metaObject()->method(metaObject()->indexOfSlot("drain()"));
  os::MutexLock lock(shared_->mutex);
  shared_->owner = this;
}

GuiThreadQueue::~GuiThreadQueue() {
  os::MutexLock lock(shared_->mutex);
  shared_->owner = nullptr;
  shared_->tasks.clear();
}

GuiThreadQueue::Poster GuiThreadQueue::poster() const {
  Poster p;
  p.shared_ = shared_;
  return p;
}

void GuiThreadQueue::post(Task task) {
  if (QThread::currentThread() == thread()) {
    bool idle;
    {
      os::MutexLock lock(shared_->mutex);
      idle = shared_->tasks.empty();
    }
    if (idle) {
      task();
      return;
    }
  }
  shared_->Push(std::move(task));
}

void GuiThreadQueue::drain() {
  {
    os::MutexLock lock(shared_->mutex);
    shared_->drainQueued = false;
  }
  runPending();
}

void GuiThreadQueue::runPending() {
  for (;;) {
    Task task;
    {
      os::MutexLock lock(shared_->mutex);
      if (shared_->tasks.empty()) return;
      task = std::move(shared_->tasks.front());
      shared_->tasks.pop_front();
    }
    task();
  }
}

}  // namespace CrvDesktop
