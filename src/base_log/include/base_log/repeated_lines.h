#pragma once
// Keeps lines that come back unchanged (servers refusing every connect) from filling the log: the
// first of each source is written, the repeats of all sources are counted, and the count goes out
// in one short line once a period while they go on. A source's different line, or its End, writes
// what was counted first. One thread at a time.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"

class RepeatedLines {
 public:
  // label: what the count line says was repeated. clock: null: the system clock; it must outlive
  // this object.
  explicit RepeatedLines(std::wstring label, const cmn::Clock* clock = nullptr,
                         std::chrono::steady_clock::duration period = std::chrono::minutes(1));

  // The lines to write, in order, for one more occurrence of `text` from `source`.
  std::vector<std::wstring> Occur(const std::wstring& source, const std::wstring& text);
  // The source's condition is over: the count not written yet, if it holds any of the source's
  // repeats (else empty).
  std::wstring End(const std::wstring& source);

 private:
  struct Run {
    std::wstring text;
    uint64_t repeats = 0;  // counted, not written yet
  };
  // The count of every source, written; empty when nothing was counted.
  std::wstring TakeCount(cmn::Clock::SteadyTime now);

  const std::wstring label_;
  const cmn::Clock& clock_;
  const std::chrono::steady_clock::duration period_;
  std::map<std::wstring, Run> runs_;
  uint64_t repeats_ = 0;  // of all sources
  // The period runs from the last line written while nothing was counted, or from the last count.
  cmn::Clock::SteadyTime periodStart_{};
};
