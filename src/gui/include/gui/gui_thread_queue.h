#pragma once
// Work for the GUI thread from any thread: functions run on the queue object's thread in posting
// order. A poster taken from the queue outlives it safely: once the queue is gone, posts are dropped.
#include <QMetaMethod>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>

#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace CrvDesktop {

class GuiThreadQueue : public QObject {
  Q_OBJECT

 public:
  using Task = std::function<void()>;
  struct Shared;
  // Copyable handle for other threads.
  class Poster {
   public:
    // False when the queue is gone (the task is dropped).
    bool operator()(Task task) const;

   private:
    friend class GuiThreadQueue;
    std::shared_ptr<Shared> shared_;
  };

  explicit GuiThreadQueue(QObject* parent = nullptr);
  ~GuiThreadQueue() override;

  Poster poster() const;
  // Any thread. On the queue's own thread with nothing pending the task runs at once.
  void post(Task task);
  // Queue's thread: runs everything posted so far (tests, shut-down).
  void runPending();

 private slots:
  void drain();

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace CrvDesktop
