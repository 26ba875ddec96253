#pragma once
// Keeps a line that comes back unchanged (a server refusing every connect) from filling the log:
// the first is written, the repeats are counted, and the count goes out in one line once a period
// while they go on. A different line, or End, writes what was counted first. One thread at a time.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"

class RepeatedLine {
 public:
  // clock: null: the system clock; it must outlive this object.
  explicit RepeatedLine(const cmn::Clock* clock = nullptr,
                        std::chrono::steady_clock::duration period = std::chrono::minutes(1));

  // The lines to write, in order, for one more occurrence of `text`.
  std::vector<std::wstring> Occur(const std::wstring& text);
  // The condition is over: the count not written yet, if any (else empty).
  std::wstring End();

 private:
  std::wstring CountLine(cmn::Clock::SteadyTime now) const;

  const cmn::Clock& clock_;
  const std::chrono::steady_clock::duration period_;
  std::wstring text_;
  uint64_t repeats_ = 0;  // counted, not written yet
  cmn::Clock::SteadyTime lastWritten_{};
};
