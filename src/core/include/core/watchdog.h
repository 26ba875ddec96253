#pragma once
// Ends the process when the brain thread stops kicking for longer than the timeout plus one second.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace Core {

class BaseBrain;

// Time units of the watchdog; tests shrink them.
struct WatchDogTiming {
  uint32_t SecondMs = 1000;  // length of one timeout second
  uint32_t CheckPeriodMs = 1000;
};

class WatchDog {
 public:
  WatchDog(BaseBrain* brain, uint32_t timeoutSec, WatchDogTiming timing = {});
  virtual ~WatchDog();
  WatchDog(const WatchDog&) = delete;
  WatchDog& operator=(const WatchDog&) = delete;

  void Start();
  // Not on the watchdog thread.
  void Stop();
  // Lock-free; the brain thread calls it once a second.
  void Kick();

  uint32_t GetTimeoutSec() const { return _timeoutSec; }
  // (timeout + 1) seconds in nanoseconds, computed in 64 bits and saturated.
  int64_t GetLimitNs() const { return _limitNs; }

 private:
  void ThreadMain();

  BaseBrain* _brain;
  const uint32_t _timeoutSec;
  const WatchDogTiming _timing;
  const int64_t _limitNs;
  std::atomic<int64_t> _lastKickNs{0};
  bool _running = false;  // guarded by _mutex
  std::mutex _mutex;
  std::condition_variable _cv;
  std::thread _thread;
};

}  // namespace Core
