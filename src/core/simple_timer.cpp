#include "core/simple_timer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "base/thread.h"

namespace cmn {

namespace {
constexpr std::chrono::milliseconds kMinWait{10};
constexpr std::chrono::milliseconds kMaxWait{1000};
}  // namespace

class TimerService final : private Clock::Listener {
 public:
  static TimerService& Instance() {
    // Lives to process exit; its destructor stops and joins the timer thread.
    static TimerService service;
    return service;
  }

  ~TimerService() {
    SetClock(nullptr);
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _stop = true;
    }
    _cv.notify_all();
    if (_thread.joinable()) _thread.join();
    _timers.clear();
  }

  void SetClock(Clock* clock) {
    Clock* next = clock ? clock : &SystemClock();
    Clock* old;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      old = _clock;
      _clock = next;
    }
    // Outside the service lock: a listener call takes it.
    if (old != next) {
      old->RemoveListener(this);
      next->AddListener(this);
    }
    _cv.notify_all();
  }

  bool Start(SimpleTimer* timer, std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lock(_mutex);
    if (timer->_state == SimpleTimer::Disabled) return false;
    timer->_due = _clock->SteadyNow() + delay;
    if (timer->_state == SimpleTimer::Armed) _timers.remove(timer);
    if (!_started) {
      _started = true;
      _thread = std::thread([this] { ThreadMain(); });
      os::SetThreadName(_thread, "orv-timer");
    }
    timer->_state = SimpleTimer::Armed;
    auto it = std::find_if(_timers.begin(), _timers.end(),
                           [&](SimpleTimer* t) { return t->_due > timer->_due; });
    bool wake = it == _timers.begin();
    _timers.insert(it, timer);
    lock.unlock();
    if (wake) _cv.notify_all();
    return true;
  }

  bool Cancel(SimpleTimer* timer) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (timer->_state != SimpleTimer::Armed) return false;
    auto it = std::find(_timers.begin(), _timers.end(), timer);
    if (it == _timers.end()) return false;
    _timers.erase(it);
    timer->_state = SimpleTimer::Idle;
    return true;
  }

  void Destroy(SimpleTimer* timer) {
    std::unique_lock<std::mutex> lock(_mutex);
    if (std::this_thread::get_id() == _threadId) {
      // A callback cannot wait for itself or for a later one of the same batch: the running
      // timer is simply left alone afterwards, a pending one is taken out of the batch.
      _firing.erase(std::remove(_firing.begin(), _firing.end(), timer), _firing.end());
    } else {
      _doneCv.wait(lock, [&] {
        return _running != timer && std::find(_firing.begin(), _firing.end(), timer) == _firing.end();
      });
    }
    if (timer->_state == SimpleTimer::Armed) _timers.remove(timer);
    timer->_state = SimpleTimer::Disabled;
  }

 private:
  TimerService() = default;

  void OnClockAdvanced() override {
    { std::lock_guard<std::mutex> lock(_mutex); }
    _cv.notify_all();
  }

  void ThreadMain() {
    std::unique_lock<std::mutex> lock(_mutex);
    _threadId = std::this_thread::get_id();
    while (!_stop) {
      std::chrono::milliseconds wait = kMaxWait;
      if (!_timers.empty()) {
        const auto left = _timers.front()->_due - _clock->SteadyNow();
        wait = left <= Clock::SteadyTime::duration::zero()
                   ? std::chrono::milliseconds::zero()
                   : std::clamp(std::chrono::ceil<std::chrono::milliseconds>(left), kMinWait, kMaxWait);
      }
      // A hand-moved clock wakes the thread itself when it moves.
      if (wait != std::chrono::milliseconds::zero()) {
        if (_clock->IsRealTime()) {
          _cv.wait_for(lock, wait);
        } else {
          _cv.wait(lock);
        }
      }
      if (_stop) break;
      const auto now = _clock->SteadyNow();
      while (!_timers.empty() && _timers.front()->_due <= now) {
        SimpleTimer* t = _timers.front();
        _timers.pop_front();
        t->_state = SimpleTimer::Idle;
        _firing.push_back(t);
      }
      // Each timer is looked at only under the lock and before its callback: a callback may
      // destroy (or delete) its own timer or any other one.
      while (!_firing.empty()) {
        SimpleTimer* t = _firing.front();
        _firing.pop_front();
        _running = t;
        lock.unlock();
        t->OnTimer();
        lock.lock();
        _running = nullptr;
        _doneCv.notify_all();
      }
    }
  }

  std::mutex _mutex;
  std::condition_variable _cv;
  std::condition_variable _doneCv;
  Clock* _clock = &SystemClock();
  std::list<SimpleTimer*> _timers;   // ascending due time; equal due times in arming order
  std::deque<SimpleTimer*> _firing;  // taken for firing, callback not yet called
  SimpleTimer* _running = nullptr;   // whose callback runs now
  std::thread _thread;
  std::thread::id _threadId;
  bool _started = false;
  bool _stop = false;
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
