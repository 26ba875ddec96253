/*
 * Thins out the repeating lines of several sources: a source's first or changed line is returned
 * at once, while the repeats of all sources share one count and one period, reported under a
 * common label.
 */
#include "base_log/repeated_lines.h"

#include "base/string_format.h"

RepeatedLines::RepeatedLines(std::wstring label, const cmn::Clock* clock, std::chrono::steady_clock::duration period)
    : label_(std::move(label)), clock_(clock ? *clock : cmn::SystemClock()), period_(period) {}

std::wstring RepeatedLines::TakeCount(cmn::Clock::SteadyTime now) {
  if (repeats_ == 0) return {};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - periodStart_).count();
  std::wstring line = StringFormat(L"%ls [the same %llu more times in %lld s]", label_.c_str(),
                                   static_cast<unsigned long long>(repeats_), static_cast<long long>(seconds));
  // The runs are cleared together with the total, so that repeats_ stays the sum of their repeats.
  for (auto& [source, run] : runs_) run.repeats = 0;
  repeats_ = 0;
  periodStart_ = now;
  return line;
}

std::vector<std::wstring> RepeatedLines::Occur(const std::wstring& source, const std::wstring& text) {
  const cmn::Clock::SteadyTime now = clock_.SteadyNow();
  std::vector<std::wstring> lines;
  Run& run = runs_[source];
  if (text != run.text || run.text.empty()) {
    // Only a source that has repeats in the pending count brings it out early.
    if (run.repeats > 0) lines.push_back(TakeCount(now));
    run.text = text;
    // While repeats are pending the period start stays, or new sources would keep putting the
    // count off.
    if (repeats_ == 0) periodStart_ = now;
    lines.push_back(text);
    return lines;
  }
  ++run.repeats;
  ++repeats_;
  if (now - periodStart_ >= period_) lines.push_back(TakeCount(now));
  return lines;
}

std::wstring RepeatedLines::End(const std::wstring& source) {
  auto it = runs_.find(source);
  if (it == runs_.end()) return {};
  std::wstring line;
  if (it->second.repeats > 0) line = TakeCount(clock_.SteadyNow());
  runs_.erase(it);
  return line;
}
