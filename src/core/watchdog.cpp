/*
 * Aborts the process when kicks stop coming for longer than a limit. Start launches a task queue
 * whose Check compares the clock with the last kick and then posts itself again; Kick only stores
 * a time in an atomic, so it takes no lock. Stop ends the queue, and the mutex guards its creation
 * and handover.
 */
#include "core/watchdog.h"

#include "base/string_format.h"
#include "core_log.h"

#include <cstdlib>
#include <limits>

namespace Core {

namespace {

// timeout + 1 may leave 32 bits; the limit must neither wrap nor overflow.
std::chrono::nanoseconds ComputeLimit(uint32_t timeoutSec, std::chrono::milliseconds second) {
  // Widening comes before the addition: 0xFFFFFFFF becomes 4294967296 instead of wrapping to 0.
  const uint64_t seconds = uint64_t(timeoutSec) + 1;
  const uint64_t perSecondNs = uint64_t(std::chrono::nanoseconds(second).count());
  const uint64_t max = uint64_t(std::numeric_limits<int64_t>::max());
  // Dividing the maximum tests for overflow without performing the multiplication that would
  // overflow.
  if (perSecondNs != 0 && seconds > max / perSecondNs) return std::chrono::nanoseconds::max();
  return std::chrono::nanoseconds(int64_t(seconds * perSecondNs));
}

}  // namespace

WatchDog::WatchDog(BaseBrain* brain, uint32_t timeoutSec, WatchDogTiming timing)
    : _brain(brain),
      _timeoutSec(timeoutSec),
      _timing(timing),
      _clock(timing.Clock ? *timing.Clock : cmn::SystemClock()),
      _limit(ComputeLimit(timeoutSec, timing.Second)) {}

// Queued checks hold this, so the queue has to end before the members go.
WatchDog::~WatchDog() { Stop(); }

int64_t WatchDog::NowNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(_clock.SteadyNow().time_since_epoch()).count();
}

void WatchDog::Start() {
  os::MutexLock lock(_mutex);
  if (_queue) return;
  // Set before the first check is posted, so that check measures from the start and not from a
  // stale time.
  _lastKickNs = NowNs();
  _queue = std::make_unique<os::TaskQueue>("orv-watchdog", _clock);
  const uint32_t timeout = _timeoutSec;
  _queue->PostTask(
      [timeout] { detail::LogWrite(1, StringFormat(L"CoreWatchDog: Started. TimeoutSec = %d", int(timeout))); });
  _queue->PostDelayedTask([this] { Check(); }, _timing.CheckPeriod);
}

void WatchDog::Stop() {
  std::unique_ptr<os::TaskQueue> queue;
  {
    os::MutexLock lock(_mutex);
    // Taking the queue out under the lock lets just one caller stop it; a repeated Stop finds
    // nothing and returns.
    queue = std::move(_queue);
  }
  if (!queue) return;
  queue->PostTask([] { detail::LogWrite(1, L"CoreWatchDog: Stopped"); });
  // Runs what is queued (the stop line, a check already due); drops the next check.
  queue->Stop(true);
}

void WatchDog::Kick() { _lastKickNs.store(NowNs(), std::memory_order_relaxed); }

// Watchdog queue.
void WatchDog::Check() {
  const int64_t last = _lastKickNs.load(std::memory_order_relaxed);
  // A gap equal to the limit passes: with a timeout of 10 and one-second units, 11 s is accepted
  // and anything longer aborts.
  if (NowNs() - last > _limit.count()) {
    detail::LogWriteRaw("CoreWatchDog: Main thread activity timeout detected. abort()");
    std::abort();
  }
  // Stop empties _queue before it drains the tasks, so a check running then must reach its queue
  // through Current().
  os::TaskQueue* queue = os::TaskQueue::Current();
  queue->PostDelayedTask([this] { Check(); }, _timing.CheckPeriod);
}

}  // namespace Core
