#include "core/simple_timer.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/task_queue.h"

namespace cmn {

// Every armed timer is a delayed task of one queue ("orv-timer"), made at the first Start. The
// task carries the timer's arming number and touches the timer only while that number is still
// the one armed, so a timer re-armed, cancelled or destroyed meanwhile is left alone.
class TimerService {
 public:
  static TimerService& Instance() {
    // Lives to process exit; its destructor stops and joins the timer queue.
    static TimerService service;
    return service;
  }

  ~TimerService() {
    std::unique_ptr<os::TaskQueue> queue;
    {
      os::MutexLock lock(_mutex);
      queue = std::move(_queue);
      _armed.clear();
    }
    if (queue) queue->Stop(false);
  }

  void SetClock(Clock* clock) {
    Clock* next = clock ? clock : &SystemClock();
    std::unique_ptr<os::TaskQueue> old;
    {
      os::MutexLock lock(_mutex);
      if (next == _clock) return;
      const Clock::SteadyTime oldNow = _clock->SteadyNow();
      const Clock::SteadyTime newNow = next->SteadyNow();
      _clock = next;
      if (!_queue) return;
      // Armed timers move to a queue on the new clock with the time they had left.
      old = std::move(_queue);
      _queue = std::make_unique<os::TaskQueue>("orv-timer", *_clock);
      for (auto& [timer, arming] : _armed) {
        arming.due = newNow + std::max(arming.due - oldNow, Clock::SteadyTime::duration::zero());
        PostLocked(timer, arming);
      }
    }
    // Outside the lock: a task of the old queue that runs now takes it.
    old->Stop(false);
  }

  bool Start(SimpleTimer* timer, std::chrono::milliseconds delay) {
    os::MutexLock lock(_mutex);
    if (timer->_state == SimpleTimer::Disabled) return false;
    if (!_queue) _queue = std::make_unique<os::TaskQueue>("orv-timer", *_clock);
    timer->_state = SimpleTimer::Armed;
    Arming& arming = _armed[timer];
    arming.number = ++_lastArming;
    arming.due = _clock->SteadyNow() + delay;
    PostLocked(timer, arming);
    return true;
  }

  bool Cancel(SimpleTimer* timer) {
    os::MutexLock lock(_mutex);
    if (timer->_state != SimpleTimer::Armed || _armed.erase(timer) == 0) return false;
    timer->_state = SimpleTimer::Idle;
    return true;
  }

  void Destroy(SimpleTimer* timer) {
    os::MutexLock lock(_mutex);
    // A callback cannot wait for itself: the running timer is simply left alone afterwards.
    while (_running == timer && _runningThread != std::this_thread::get_id()) _doneCv.Wait(_mutex);
    _armed.erase(timer);
    timer->_state = SimpleTimer::Disabled;
  }

 private:
  struct Arming {
    uint64_t number = 0;
    Clock::SteadyTime due{};
  };

  TimerService() = default;

  void PostLocked(SimpleTimer* timer, const Arming& arming) REQUIRES(_mutex) {
    const uint64_t number = arming.number;
    _queue->PostDelayedTask([this, timer, number] { Fire(timer, number); }, arming.due - _clock->SteadyNow());
  }

  void Fire(SimpleTimer* timer, uint64_t number) {
    {
      os::MutexLock lock(_mutex);
      auto it = _armed.find(timer);
      if (it == _armed.end() || it->second.number != number) return;
      _armed.erase(it);
      timer->_state = SimpleTimer::Idle;
      _running = timer;
      _runningThread = std::this_thread::get_id();
    }
    // Without the lock: the callback may re-arm, cancel or destroy timers, this one included.
    timer->OnTimer();
    os::MutexLock lock(_mutex);
    _running = nullptr;
    _runningThread = std::thread::id();
    _doneCv.NotifyAll();
  }

  os::Mutex _mutex;
  os::ConditionVariable _doneCv;
  Clock* _clock GUARDED_BY(_mutex) = &SystemClock();
  std::unique_ptr<os::TaskQueue> _queue GUARDED_BY(_mutex);
  std::map<SimpleTimer*, Arming> _armed GUARDED_BY(_mutex);
  uint64_t _lastArming GUARDED_BY(_mutex) = 0;
  SimpleTimer* _running GUARDED_BY(_mutex) = nullptr;  // whose callback runs now
  std::thread::id _runningThread GUARDED_BY(_mutex);
};

namespace {
// Created before main so the service outlives every static timer user.
[[maybe_unused]] TimerService& g_timerService = TimerService::Instance();
}  // namespace

void SetTimerClock(Clock* clock) { TimerService::Instance().SetClock(clock); }

SimpleTimer::~SimpleTimer() { Destroy(); }

bool SimpleTimer::Start(std::chrono::milliseconds delay) {
  return TimerService::Instance().Start(this, delay < delay.zero() ? delay.zero() : delay);
}

bool SimpleTimer::Cancel() { return TimerService::Instance().Cancel(this); }

void SimpleTimer::Destroy() { TimerService::Instance().Destroy(this); }

SimpleTimerCb::~SimpleTimerCb() {
  Destroy();
  _callback = nullptr;
}

void SimpleTimerCb::OnTimer() {
  if (_callback) _callback();
}

}  // namespace cmn
