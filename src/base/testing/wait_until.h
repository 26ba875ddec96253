#pragma once
#include <chrono>
#include <thread>

namespace testing_support {

// Polls the condition every `period` (2 ms unless a costly condition asks for longer) until it
// holds (true) or the bound has passed (false). The bound is generous so that a busy machine does
// not fail a test; it is never a test's measure of time.
template <class Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds limit = std::chrono::seconds(30),
               std::chrono::milliseconds period = std::chrono::milliseconds(2)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(period);
  }
  return true;
}

}  // namespace testing_support
