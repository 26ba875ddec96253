#pragma once
// The event queue: one dispatch thread hands every posted event, in posting order, to the listeners.

#include "base/err_info.h"
#include "base/thread_annotations.h"
#include "core/event.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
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
  ErrInfo AddListener(IEventListener* listener) override;
  // Listeners must not be added or removed from inside OnEvent (the listener mutex is held).
  ErrInfo DelListener(IEventListener* listener) override;
  void SetThreadStartCallback(std::function<void()> callback) override;

 private:
  void ThreadMain(std::promise<void>* ready);
  void Deliver(const EventPtr& event);

  std::atomic<bool> _started{false};
  std::atomic<uint32_t> _threadId{0};
  std::atomic<std::thread::id> _threadKey{};
  std::thread _thread;

  std::mutex _wakeMutex;
  std::condition_variable _wakeCv;
  std::deque<EventPtr> _pending;  // guarded by _wakeMutex
  bool _closed = false;           // guarded by _wakeMutex
  std::chrono::milliseconds _idleTimeout{0};  // guarded by _wakeMutex
  EventPtr _idleEvent;            // guarded by _wakeMutex

  std::mutex _listenersMutex;
  std::vector<IEventListener*> _listeners;

  std::function<void()> _threadStartCallback;
};

}  // namespace Sync
