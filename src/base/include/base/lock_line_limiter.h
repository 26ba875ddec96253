#pragma once
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace cmn {

// Keeps "LOCK:" lines from filling the log where slow holds recur: on a busy machine the holder of
// a lock is preempted (by the realtime network thread its own call woke, say) and every hold at the
// same site passes the threshold. The first line of each lock and site is written; the later ones
// are counted and summed up in one line once a period, naming the longest. Thread-safe.
class LockLineLimiter {
 public:
  static constexpr size_t kMaxSites = 256;  // beyond, a new site's lines are only counted

  // clock: null: the system clock; it must outlive the limiter.
  explicit LockLineLimiter(const Clock* clock = nullptr,
                           std::chrono::steady_clock::duration period = std::chrono::minutes(1));

  // The lines to write, in order, for one slow hold: `site` names the lock and its site, `line` is
  // the hold's "LOCK:" text and `totalMs` its Total.
  std::vector<std::wstring> Admit(const std::wstring& site, const std::wstring& line, int totalMs) EXCLUDES(mutex_);

 private:
  std::wstring TakeCount(Clock::SteadyTime now) REQUIRES(mutex_);

  const Clock& clock_;
  const std::chrono::steady_clock::duration period_;
  os::Mutex mutex_;
  std::set<std::wstring> written_ GUARDED_BY(mutex_);
  uint64_t counted_ GUARDED_BY(mutex_) = 0;
  int longestMs_ GUARDED_BY(mutex_) = 0;
  std::wstring longestSite_ GUARDED_BY(mutex_);
  // From the last line written while nothing was counted, or from the last count.
  Clock::SteadyTime periodStart_ GUARDED_BY(mutex_){};
};

// The limiter of the process's NamedLockGuard lines.
LockLineLimiter& ProcessLockLines();

}  // namespace cmn
