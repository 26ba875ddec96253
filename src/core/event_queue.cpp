#include "core/event_queue.h"

#include "base/thread.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <future>

namespace Sync {

EventQueue::~EventQueue() {
  Stop(false).SetChecked();
  _threadStartCallback = nullptr;
  os::MutexLock lock(_wakeMutex);
  _idleEvent.reset();
  _pending.clear();
}

void EventQueue::OnEvent(const EventPtr& event) {
  bool wasEmpty;
  {
    os::MutexLock lock(_wakeMutex);
    if (_closed) return;
    wasEmpty = _pending.empty();
    _pending.push_back(event);
  }
  // The dispatch thread waits only after finding the queue empty under the wake mutex, so a
  // push onto a non-empty queue needs no wake-up.
  if (wasEmpty) _wakeCv.NotifyOne();
}

ErrInfo EventQueue::Start() {
  ErrInfo res("Sync::EventQueue::Start", __FILE__, __LINE__);
  {
    os::MutexLock lock(_wakeMutex);
    _closed = false;
  }
  if (_started.exchange(true)) {
    res.SetErrorText(L"EventQueue already started");
    return res;
  }
  // Callers may test GetThreadId right after Start (synchronous calls pick inline or queued by
  // it), so Start returns once the thread has published its id and run its start callback.
  std::promise<void> ready;
  std::future<void> published = ready.get_future();
  _thread = std::thread([this, &ready] { ThreadMain(&ready); });
  published.wait();
  return res;
}

ErrInfo EventQueue::Stop(bool close) {
  ErrInfo res("Sync::EventQueue::Stop", __FILE__, __LINE__);
  if (!_started.load() && !_thread.joinable()) return res;
  {
    // Cleared under the wake mutex so the dispatch thread cannot miss it between test and wait.
    os::MutexLock lock(_wakeMutex);
    _started = false;
  }
  _wakeCv.NotifyAll();
  if (_thread.joinable()) _thread.join();
  _threadId = 0;
  _threadKey = std::thread::id();
  std::deque<EventPtr> discarded;
  {
    os::MutexLock lock(_wakeMutex);
    if (close) _closed = true;
    discarded.swap(_pending);
  }
  return res;
}

void EventQueue::SetIdleEvent(std::chrono::milliseconds timeout, EventPtr idleEvent) {
  {
    os::MutexLock lock(_wakeMutex);
    _idleTimeout = timeout;
    _idleEvent = std::move(idleEvent);
  }
  _wakeCv.NotifyAll();
}

ErrInfo EventQueue::AddListener(IEventListener* listener) {
  ErrInfo res("Sync::EventQueue::AddListener", __FILE__, __LINE__);
  os::MutexLock lock(_listenersMutex);
  _listeners.push_back(listener);
  return res;
}

ErrInfo EventQueue::DelListener(IEventListener* listener) {
  ErrInfo res("Sync::EventQueue::DelListener", __FILE__, __LINE__);
  os::MutexLock lock(_listenersMutex);
  auto it = std::find(_listeners.begin(), _listeners.end(), listener);
  if (it == _listeners.end()) {
    res.SetErrorText(L"Can`t find listener for delete");
    return res;
  }
  _listeners.erase(it);
  if (!IsCurrent()) {
    while (_calling == listener) _listenerDoneCv.Wait(_listenersMutex);
  }
  return res;
}

void EventQueue::SetThreadStartCallback(std::function<void()> callback) {
  _threadStartCallback = std::move(callback);
}

void EventQueue::Deliver(const EventPtr& event) {
  std::vector<IEventListener*> listeners;
  {
    os::MutexLock lock(_listenersMutex);
    listeners = _listeners;
  }
  // Copy, unlock, call; a listener removed meanwhile (by an earlier one) is skipped.
  for (IEventListener* listener : listeners) {
    {
      os::MutexLock lock(_listenersMutex);
      if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) continue;
      _calling = listener;
    }
    listener->OnEvent(event);
    os::MutexLock lock(_listenersMutex);
    _calling = nullptr;
    _listenerDoneCv.NotifyAll();
  }
}

void EventQueue::AssertCurrent() const { assert(IsCurrent()); }

void EventQueue::ThreadMain(std::promise<void>* ready) {
  os::SetCurrentThreadName("orv-brain");
  _threadId = os::GetThreadId();
  _threadKey = std::this_thread::get_id();
  if (_threadStartCallback) _threadStartCallback();
  ready->set_value();

  for (;;) {
    EventPtr idle;
    {
      os::MutexLock lock(_wakeMutex);
      if (!_started) break;
      if (_pending.empty()) {
        if (_idleTimeout <= std::chrono::milliseconds::zero() || !_idleEvent) {
          _wakeCv.Wait(_wakeMutex);
        } else {
          auto due = std::chrono::steady_clock::now() + _idleTimeout;
          // Any wake-up, even a spurious one, cancels the idle event.
          if (!_wakeCv.WaitUntil(_wakeMutex, due) && _pending.empty() && _started) idle = _idleEvent;
        }
      }
    }
    if (idle) Deliver(idle);

    for (;;) {
      EventPtr event;
      {
        os::MutexLock lock(_wakeMutex);
        if (_pending.empty()) break;
        event = std::move(_pending.front());
        _pending.pop_front();
      }
      if (event) Deliver(event);
    }
  }
}

}  // namespace Sync
