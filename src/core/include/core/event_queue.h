#pragma once
// The event queue: one dispatch thread hands every posted event, in posting order, to the listeners.

#include "base/err_info.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "core/event.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace Sync {

class IEventQueue : public IEventListener {
 public:
  // OnEvent posts the event (any thread, any time).
  ~IEventQueue() override = default;
  virtual uint32_t GetThreadId() const = 0;
  virtual ErrInfo Start() = 0;
  virtual ErrInfo Stop(bool close) = 0;
  virtual void SetIdleEvent(std::chrono::milliseconds timeout, EventPtr idleEvent) = 0;
  virtual ErrInfo AddListener(IEventListener* listener) = 0;
  virtual ErrInfo DelListener(IEventListener* listener) = 0;
  virtual void SetThreadStartCallback(std::function<void()> callback) = 0;
};

// A capability for the thread-safety analysis: RUN_ON(queue) marks what runs on the dispatch thread.
class CAPABILITY("event queue") EventQueue final : public IEventQueue {
 public:
  EventQueue() = default;
  ~EventQueue() override;
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  void OnEvent(const EventPtr& event) override;
  uint32_t GetThreadId() const override { return _threadId.load(); }
  // True on the dispatch thread (the thread is named "orv-brain").
  bool IsCurrent() const { return _threadKey.load() == std::this_thread::get_id(); }
  void AssertCurrent() const ASSERT_CAPABILITY(this);
  ErrInfo Start() override;
  // Not on the dispatch thread. Events still pending are discarded; close drops later posts until Start.
  ErrInfo Stop(bool close) override;
  void SetIdleEvent(std::chrono::milliseconds timeout, EventPtr idleEvent) override;
  // Listeners are called with no lock held: a listener may add or remove listeners (its own
  // included) from inside OnEvent; one added there first hears the next event.
  ErrInfo AddListener(IEventListener* listener) override;
  // A listener removed is not called after this returns: from another thread it waits for a call
  // to it in progress (so that call must not wait for the remover).
  ErrInfo DelListener(IEventListener* listener) override;
  void SetThreadStartCallback(std::function<void()> callback) override;

 private:
  void ThreadMain(std::promise<void>* ready);
  void Deliver(const EventPtr& event);

  std::atomic<bool> _started{false};
  std::atomic<uint32_t> _threadId{0};
  std::atomic<std::thread::id> _threadKey{};
  std::thread _thread;

  os::Mutex _wakeMutex;
  os::ConditionVariable _wakeCv;
  std::deque<EventPtr> _pending GUARDED_BY(_wakeMutex);
  bool _closed GUARDED_BY(_wakeMutex) = false;
  std::chrono::milliseconds _idleTimeout GUARDED_BY(_wakeMutex){0};
  EventPtr _idleEvent GUARDED_BY(_wakeMutex);

  os::Mutex _listenersMutex;
  os::ConditionVariable _listenerDoneCv;
  std::vector<IEventListener*> _listeners GUARDED_BY(_listenersMutex);
  // The listener being called now (dispatch thread), or null.
  IEventListener* _calling GUARDED_BY(_listenersMutex) = nullptr;

  std::function<void()> _threadStartCallback;
};

}  // namespace Sync
