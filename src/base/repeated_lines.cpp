/*
 * Thins out repeated lines: a source's first line and its changes of text are to be written, while
 * repeats are only counted and reported as one total a period. Each run holds a source's last text
 * and its own repeats; the total and the period start are shared by all sources.
 */
#include "base/repeated_lines.h"

#include "base/string_format.h"

namespace cmn {

RepeatedLines::RepeatedLines(const Clock* clock, std::chrono::steady_clock::duration period, size_t maxSources)
    : clock_(clock ? *clock : SystemClock()), period_(period), maxSources_(maxSources) {}

RepeatedLines::Count RepeatedLines::TakeCount(Clock::SteadyTime now) {
  const Count count{repeats_, std::chrono::duration_cast<std::chrono::seconds>(now - periodStart_)};
  // The total covers all sources, so every run starts over with it.
  for (auto& [source, run] : runs_) run.repeats = 0;
  repeats_ = 0;
  periodStart_ = now;
  return count;
}

RepeatedLines::Outcome RepeatedLines::Occur(const std::wstring& source, const std::wstring& text) {
  const Clock::SteadyTime now = clock_.SteadyNow();
  Outcome outcome;
  auto it = runs_.find(source);
  if (it == runs_.end() && runs_.size() < maxSources_) {
    it = runs_.emplace(source, Run{text}).first;
    outcome.write = true;
  } else if (it != runs_.end() && it->second.text != text) {
    outcome.write = true;
  }
  if (outcome.write) {
    if (it->second.repeats > 0 || Due(now)) outcome.count = TakeCount(now);
    it->second.text = text;
    // With nothing counted, the period begins at this line. With repeats pending it is left alone,
    // so new lines cannot put their count off.
    if (repeats_ == 0) periodStart_ = now;
    return outcome;
  }
  // A source beyond maxSources_ has no run and only adds to the shared total.
  if (it != runs_.end()) ++it->second.repeats;
  ++repeats_;
  if (Due(now)) outcome.count = TakeCount(now);
  return outcome;
}

std::optional<RepeatedLines::Count> RepeatedLines::End(const std::wstring& source) {
  auto it = runs_.find(source);
  if (it == runs_.end()) return std::nullopt;
  std::optional<Count> count;
  if (it->second.repeats > 0) count = TakeCount(clock_.SteadyNow());
  runs_.erase(it);
  return count;
}

std::optional<RepeatedLines::Count> RepeatedLines::TakeDue() {
  const Clock::SteadyTime now = clock_.SteadyNow();
  if (!Due(now)) return std::nullopt;
  return TakeCount(now);
}

std::wstring SameMoreTimesText(const std::wstring& what, const RepeatedLines::Count& count) {
  return StringFormat(L"%ls [the same %llu more times in %lld s]", what.c_str(),
                      static_cast<unsigned long long>(count.repeats), static_cast<long long>(count.over.count()));
}

}  // namespace cmn
