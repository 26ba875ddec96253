/*
 * Thins out the lines about slow lock holds: lines_ decides by site whether a line is written or
 * only counted, and the longest counted hold is remembered until a count line names it. That count
 * line comes out with a further slow hold or through TakeDue, both under mutex_.
 */
#include "base/lock_line_limiter.h"

#include "base/string_format.h"

namespace cmn {

LockLineLimiter::LockLineLimiter(const Clock* clock, std::chrono::steady_clock::duration period)
    : lines_(clock, period, kMaxSites) {}

// Call with mutex_ held. It clears the longest hold, so that the next count names one of its own
// period.
std::wstring LockLineLimiter::CountText(const RepeatedLines::Count& count) {
  std::wstring text = StringFormat(L"Slow locks: %llu more in %lld s, the longest %ls: Total=%d",
                                   static_cast<unsigned long long>(count.repeats),
                                   static_cast<long long>(count.over.count()), longestSite_.c_str(), longestMs_);
  longestMs_ = 0;
  longestSite_.clear();
  return text;
}

std::vector<std::wstring> LockLineLimiter::Admit(const std::wstring& site, const std::wstring& line, int totalMs) {
  std::vector<std::wstring> lines;
  os::MutexLock lock(mutex_);
  // A site's lines differ by their times: the site alone tells a repeat.
  const RepeatedLines::Outcome outcome = lines_.Occur(site, std::wstring());
  // Must come before CountText, since the count can include this very hold. With >= the later of
  // two equally long holds is named.
  if (!outcome.write && totalMs >= longestMs_) {
    longestMs_ = totalMs;
    longestSite_ = site;
  }
  if (outcome.count) lines.push_back(CountText(*outcome.count));
  if (outcome.write) lines.push_back(line);
  return lines;
}

std::wstring LockLineLimiter::TakeDue() {
  os::MutexLock lock(mutex_);
  const std::optional<RepeatedLines::Count> count = lines_.TakeDue();
  return count ? CountText(*count) : std::wstring();
}

LockLineLimiter& ProcessLockLines() {
  static LockLineLimiter* limiter = new LockLineLimiter();  // outlives every guard, also at exit
  return *limiter;
}

}  // namespace cmn
