#include "core/simple_timer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace cmn {

namespace {

int64_t SystemSteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<TimerClockFn> g_clock{&SystemSteadyNs};

int64_t SteadyNowNs() { return g_clock.load()(); }

constexpr int64_t kMinWaitMs = 10;
constexpr int64_t kMaxWaitMs = 1000;

}  // namespace

class TimerService {
 public:
  static TimerService& Instance() {
    // Lives to process exit; its destructor stops and joins the timer thread.
    static TimerService service;
    return service;
  }

  ~TimerService() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _stop = true;
    }
    _cv.notify_all();
    if (_thread.joinable()) _thread.join();
    _timers.clear();
  }

  bool Start(SimpleTimer* timer, uint32_t delayMs) {
    std::unique_lock<std::mutex> lock(_mutex);
    if (timer->_state == SimpleTimer::Disabled) return false;
    timer->_dueNs = SteadyNowNs() + int64_t(delayMs) * 1000000;
    if (timer->_state == SimpleTimer::Armed) _timers.remove(timer);
    if (!_started) {
      _started = true;
      _thread = std::thread([this] { ThreadMain(); });
    }
    timer->_state = SimpleTimer::Armed;
    auto it = std::find_if(_timers.begin(), _timers.end(),
                           [&](SimpleTimer* t) { return t->_dueNs > timer->_dueNs; });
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
    _doneCv.wait(lock, [&] { return !timer->_inCallback; });
    if (timer->_state == SimpleTimer::Armed) _timers.remove(timer);
    timer->_state = SimpleTimer::Disabled;
  }

 private:
  void ThreadMain() {
    std::vector<SimpleTimer*> fire;
    fire.reserve(10);
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stop) {
      int64_t waitMs = kMaxWaitMs;
      if (!_timers.empty()) {
        int64_t left = _timers.front()->_dueNs - SteadyNowNs();
        waitMs = left <= 0 ? 0 : std::clamp<int64_t>((left + 999999) / 1000000, kMinWaitMs, kMaxWaitMs);
      }
      if (waitMs != 0) _cv.wait_for(lock, std::chrono::milliseconds(waitMs));
      if (_stop) break;
      int64_t now = SteadyNowNs();
      while (!_timers.empty() && _timers.front()->_dueNs <= now) {
        SimpleTimer* t = _timers.front();
        _timers.pop_front();
        t->_state = SimpleTimer::Idle;
        t->_inCallback = true;
        fire.push_back(t);
      }
      if (fire.empty()) continue;
      lock.unlock();
      for (SimpleTimer* t : fire) {
        t->OnTimer();
        {
          std::lock_guard<std::mutex> g(_mutex);
          t->_inCallback = false;
        }
        _doneCv.notify_all();
      }
      fire.clear();
      lock.lock();
    }
  }

  std::mutex _mutex;
  std::condition_variable _cv;
  std::condition_variable _doneCv;
  std::list<SimpleTimer*> _timers;  // ascending due time; equal due times in arming order
  std::thread _thread;
  bool _started = false;
  bool _stop = false;
};

namespace {
// Created before main so the service outlives every static timer user.
[[maybe_unused]] TimerService& g_timerService = TimerService::Instance();
}  // namespace

void SetTimerClock(TimerClockFn clock) { g_clock = clock ? clock : &SystemSteadyNs; }

SimpleTimer::~SimpleTimer() { Destroy(); }

bool SimpleTimer::Start(uint32_t delayMs) { return TimerService::Instance().Start(this, delayMs); }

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
