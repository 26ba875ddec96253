#include "core/watchdog.h"

#include "base/string_format.h"
#include "core_log.h"

#include <chrono>
#include <cstdlib>
#include <limits>

namespace Core {

namespace {

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// timeout + 1 may leave 32 bits; the limit must neither wrap nor overflow.
int64_t ComputeLimitNs(uint32_t timeoutSec, uint32_t secondMs) {
  const uint64_t seconds = uint64_t(timeoutSec) + 1;
  const uint64_t perSecondNs = uint64_t(secondMs) * 1000000;
  const uint64_t max = uint64_t(std::numeric_limits<int64_t>::max());
  if (perSecondNs != 0 && seconds > max / perSecondNs) return std::numeric_limits<int64_t>::max();
  return int64_t(seconds * perSecondNs);
}

}  // namespace

WatchDog::WatchDog(BaseBrain* brain, uint32_t timeoutSec, WatchDogTiming timing)
    : _brain(brain),
      _timeoutSec(timeoutSec),
      _timing(timing),
      _limitNs(ComputeLimitNs(timeoutSec, timing.SecondMs)) {}

WatchDog::~WatchDog() { Stop(); }

void WatchDog::Start() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_running) return;
    _running = true;
  }
  _lastKickNs = SteadyNowNs();
  _thread = std::thread([this] { ThreadMain(); });
}

void WatchDog::Stop() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_running) return;
    _running = false;
    _cv.notify_all();
  }
  if (_thread.joinable()) _thread.join();
}

void WatchDog::Kick() { _lastKickNs.store(SteadyNowNs(), std::memory_order_relaxed); }

void WatchDog::ThreadMain() {
  detail::LogWrite(1, StringFormat(L"CoreWatchDog: Started. TimeoutSec = %d", int(_timeoutSec)));
  std::unique_lock<std::mutex> lock(_mutex);
  for (;;) {
    if (!_running) {
      detail::LogWrite(1, L"CoreWatchDog: Stopped");
      return;
    }
    // Only a stop ends the wait early.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(_timing.CheckPeriodMs);
    _cv.wait_until(lock, due, [this] { return !_running; });
    if (!_running) continue;
    const int64_t last = _lastKickNs.load(std::memory_order_relaxed);
    const int64_t now = SteadyNowNs();
    if (now - last > _limitNs) break;
  }
  detail::LogWriteRaw("CoreWatchDog: Main thread activity timeout detected. abort()");
  std::abort();
}

}  // namespace Core
