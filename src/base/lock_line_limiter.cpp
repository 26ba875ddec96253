#include "base/lock_line_limiter.h"

#include "base/string_format.h"

namespace cmn {

LockLineLimiter::LockLineLimiter(const Clock* clock, std::chrono::steady_clock::duration period)
    : clock_(clock ? *clock : SystemClock()), period_(period) {}

std::wstring LockLineLimiter::TakeCount(Clock::SteadyTime now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - periodStart_).count();
  std::wstring text = StringFormat(L"Slow locks: %llu more in %lld s, the longest %ls: Total=%d",
                                   static_cast<unsigned long long>(counted_), static_cast<long long>(seconds),
                                   longestSite_.c_str(), longestMs_);
  counted_ = 0;
  longestMs_ = 0;
  longestSite_.clear();
  periodStart_ = now;
  return text;
}

std::vector<std::wstring> LockLineLimiter::Admit(const std::wstring& site, const std::wstring& line, int totalMs) {
  const Clock::SteadyTime now = clock_.SteadyNow();
  std::vector<std::wstring> lines;
  os::MutexLock lock(mutex_);
  if (!written_.contains(site) && written_.size() < kMaxSites) {
    if (counted_ > 0 && now - periodStart_ >= period_) lines.push_back(TakeCount(now));
    written_.insert(site);
    if (counted_ == 0) periodStart_ = now;
    lines.push_back(line);
    return lines;
  }
  ++counted_;
  if (totalMs >= longestMs_) {
    longestMs_ = totalMs;
    longestSite_ = site;
  }
  if (now - periodStart_ >= period_) lines.push_back(TakeCount(now));
  return lines;
}

LockLineLimiter& ProcessLockLines() {
  static LockLineLimiter* limiter = new LockLineLimiter();  // outlives every guard, also at exit
  return *limiter;
}

}  // namespace cmn
