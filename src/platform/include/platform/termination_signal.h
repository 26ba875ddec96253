#pragma once
#include <chrono>

namespace platform {

// Turns SIGINT, SIGTERM and SIGHUP (the terminal closed) into a wake-up: while an instance lives,
// each signal, on whichever thread it lands, is noted through a pipe instead of ending the process. One instance at a time;
// the previous dispositions come back when it is destroyed.
class TerminationSignalWaiter {
 public:
  TerminationSignalWaiter();
  ~TerminationSignalWaiter();
  TerminationSignalWaiter(const TerminationSignalWaiter&) = delete;
  TerminationSignalWaiter& operator=(const TerminationSignalWaiter&) = delete;

  // False when the pipe or the handlers could not be set up (another instance lives, for one).
  bool IsValid() const { return valid_; }
  // The first signal not yet taken, or 0 when none came within the limit (negative: no limit).
  int Wait(std::chrono::milliseconds limit = std::chrono::milliseconds(-1));
  // A descriptor that turns readable when a signal is pending (for an event loop's notifier);
  // -1 when not valid. Take the signal with Wait(0ms).
  int ReadyHandle() const;

 private:
  bool valid_ = false;
};

}  // namespace platform
