#pragma once
// Ends the process when the brain thread stops kicking for longer than the timeout plus one second.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/task_queue.h"

namespace Core {

class BaseBrain;

// Time units and clock of the watchdog; tests shrink the units or drive a FakeClock.
struct WatchDogTiming {
  std::chrono::milliseconds Second{1000};  // length of one timeout second
  std::chrono::milliseconds CheckPeriod{1000};
  cmn::Clock* Clock = nullptr;  // null: the system clock
};

class WatchDog {
 public:
  WatchDog(BaseBrain* brain, uint32_t timeoutSec, WatchDogTiming timing = {});
  virtual ~WatchDog();
  WatchDog(const WatchDog&) = delete;
  WatchDog& operator=(const WatchDog&) = delete;

  // Starts the checks on the watchdog's own queue ("orv-watchdog").
  void Start();
  // Not on the watchdog thread.
  void Stop();
  // Lock-free; the brain thread calls it once a second.
  void Kick();

  uint32_t GetTimeoutSec() const { return _timeoutSec; }
  // (timeout + 1) seconds, computed in 64 bits and saturated.
  std::chrono::nanoseconds GetLimit() const { return _limit; }

 private:
  int64_t NowNs() const;
  void Check();

  BaseBrain* _brain;
  const uint32_t _timeoutSec;
  const WatchDogTiming _timing;
  cmn::Clock& _clock;
  const std::chrono::nanoseconds _limit;
  std::atomic<int64_t> _lastKickNs{0};
  os::Mutex _mutex;  // Start and Stop
  std::unique_ptr<os::TaskQueue> _queue GUARDED_BY(_mutex);
};

}  // namespace Core
