#pragma once
#include <chrono>

namespace platform {

// Blocks SIGINT, SIGTERM and SIGHUP on the calling thread (and on threads it starts) until a
// TerminationSignalWaiter is made on it: a signal that comes meanwhile stays pending, then reaches
// the waiter. For a program's earliest code, before its libraries' initialisers run.
void HoldTerminationSignals();

// Turns SIGINT, SIGTERM and SIGHUP (the terminal closed) into a wake-up: while an instance lives,
// each signal, on whichever thread it lands, is noted through a pipe instead of ending the process.
// Instances nest and share one pipe, so an inner one (the event loop's) takes the signals that came
// while only an outer one (the program's from its first line) lived. The previous dispositions come
// back when the last instance is destroyed. Made and destroyed on one thread at a time.
class TerminationSignalWaiter {
 public:
  TerminationSignalWaiter();
  ~TerminationSignalWaiter();
  TerminationSignalWaiter(const TerminationSignalWaiter&) = delete;
  TerminationSignalWaiter& operator=(const TerminationSignalWaiter&) = delete;

  // False when the pipe or the handlers could not be set up.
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
