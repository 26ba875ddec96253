#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/repeated_lines.h"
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
  // The count line once its period is over (else empty), so that a count does not wait for the
  // next slow hold.
  std::wstring TakeDue() EXCLUDES(mutex_);

 private:
  std::wstring CountText(const RepeatedLines::Count& count) REQUIRES(mutex_);

  os::Mutex mutex_;
  RepeatedLines lines_ GUARDED_BY(mutex_);
  // Of the holds counted since the last count.
  int longestMs_ GUARDED_BY(mutex_) = 0;
  std::wstring longestSite_ GUARDED_BY(mutex_);
};

// The limiter of the process's NamedLockGuard lines.
LockLineLimiter& ProcessLockLines();

}  // namespace cmn
