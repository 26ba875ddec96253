#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Auto-reset wake flag: any number of setters, one waiter.
class EventWaiter {
 public:
  virtual ~EventWaiter() = default;

  void Set();
  // True (and the flag cleared) when set before the timeout; a timeout of 0 or less tests once.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  bool signalled_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;
};
