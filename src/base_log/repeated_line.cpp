/*
 * Thins out a line that keeps coming: its first occurrence is returned at once, repeats are only
 * counted, and the count follows when the period is over, the text changes or the condition ends.
 */
#include "base_log/repeated_line.h"

#include "base/string_format.h"

RepeatedLine::RepeatedLine(const cmn::Clock* clock, std::chrono::steady_clock::duration period)
    : clock_(clock ? *clock : cmn::SystemClock()), period_(period) {}

std::wstring RepeatedLine::CountLine(cmn::Clock::SteadyTime now) const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - lastWritten_).count();
  return StringFormat(L"%ls [the same %llu more times in %lld s]", text_.c_str(),
                      static_cast<unsigned long long>(repeats_), static_cast<long long>(seconds));
}

std::vector<std::wstring> RepeatedLine::Occur(const std::wstring& text) {
  const cmn::Clock::SteadyTime now = clock_.SteadyNow();
  std::vector<std::wstring> lines;
  if (text != text_ || text_.empty()) {
    // End has to run before text_ is replaced, because the count line names the old text.
    std::wstring counted = End();
    if (!counted.empty()) lines.push_back(std::move(counted));
    text_ = text;
    lastWritten_ = now;
    lines.push_back(text);
    return lines;
  }
  ++repeats_;
  // Checked only when the line occurs, so a count may come later than the period; it gives the
  // seconds that really passed.
  if (now - lastWritten_ >= period_) {
    lines.push_back(CountLine(now));
    repeats_ = 0;
    lastWritten_ = now;
  }
  return lines;
}

std::wstring RepeatedLine::End() {
  std::wstring line;
  if (repeats_ > 0) line = CountLine(clock_.SteadyNow());
  text_.clear();
  repeats_ = 0;
  return line;
}
