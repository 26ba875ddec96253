#pragma once
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "base/clock.h"

namespace cmn {

// Keeps lines that come back unchanged from filling the log: the first line of each source is
// written, the repeats of all sources are counted, and the count goes out once a period in one
// line the caller words. A source whose text changes, or whose condition ends, writes what was
// counted first. The period runs from the last line written while nothing was counted, or from the
// last count. One thread at a time.
class RepeatedLines {
 public:
  struct Count {
    uint64_t repeats = 0;
    std::chrono::seconds over{};  // since the period began
  };
  // What to write, in order: the count, then the line itself.
  struct Outcome {
    std::optional<Count> count;
    bool write = false;
  };

  // clock: null: the system clock; it must outlive this object. Beyond maxSources, a new source's
  // lines are only counted.
  explicit RepeatedLines(const Clock* clock = nullptr,
                         std::chrono::steady_clock::duration period = std::chrono::minutes(1),
                         size_t maxSources = std::numeric_limits<size_t>::max());

  // One more occurrence of `text` from `source`: a repeat when the source's last text was the same.
  Outcome Occur(const std::wstring& source, const std::wstring& text);
  // The source's condition is over: the count, if it holds any of the source's repeats.
  std::optional<Count> End(const std::wstring& source);
  // The count, once its period is over; for a caller's tick, so that a count never waits for the
  // next repeat.
  std::optional<Count> TakeDue();

 private:
  struct Run {
    std::wstring text;
    uint64_t repeats = 0;  // counted, not written yet
  };
  Count TakeCount(Clock::SteadyTime now);
  bool Due(Clock::SteadyTime now) const { return repeats_ > 0 && now - periodStart_ >= period_; }

  const Clock& clock_;
  const std::chrono::steady_clock::duration period_;
  const size_t maxSources_;
  std::map<std::wstring, Run> runs_;
  uint64_t repeats_ = 0;  // of all sources
  Clock::SteadyTime periodStart_{};
};

// "<what> [the same N more times in S s]"
std::wstring SameMoreTimesText(const std::wstring& what, const RepeatedLines::Count& count);

}  // namespace cmn
