#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace cmn {
class IProcessLog;
}

namespace Network {

class PeerLogLimiter;

// Limits the log lines one link writes because of what its peer sends (parse errors, unknown
// messages, refused datagrams, failed accepts): the first few of each period are written, the rest
// only counted, and the count goes out as one summary line when the next period's first line is
// written or the link flushes it. One instance per link; thread-safe. A limiter over all links of a
// manager (`overall`) bounds their lines together as well.
struct PeerLogLimiterOptions {
  size_t linesPerPeriod = 5;
  std::chrono::steady_clock::duration period = std::chrono::minutes(1);
  cmn::Clock* clock = nullptr;  // null: the system clock; must outlive the limiter
  // Shared by the links of a manager: a line the link admits must be admitted there too; what is
  // held back there is counted and summarised there.
  std::shared_ptr<PeerLogLimiter> overall;
  // The summary speaks of many peers (a limiter over all links).
  bool manyPeers = false;
};

class PeerLogLimiter {
 public:
  using Options = PeerLogLimiterOptions;
  using NameSource = std::function<std::wstring()>;

  // `what` names the link in the summary line ("<what>: <n> more log lines caused by the peer ...").
  explicit PeerLogLimiter(std::wstring what, Options options = {});
  // The name is asked for when a summary is written, so it can name a peer known only later. It
  // runs without the limiter's lock.
  explicit PeerLogLimiter(NameSource what, Options options = {});

  // Whether the next line may be written. Summaries of lines held back in an earlier period (the
  // link's, then the overall limiter's) are put into *summary (when given; cleared otherwise) and
  // are to be written before that line.
  bool Admit(std::wstring* summary, std::wstring* overallSummary = nullptr);

  // Writes the line through the limiter; `makeText` runs only when the line is admitted.
  template <class MakeText>
  void Write(cmn::IProcessLog* log, int level, MakeText&& makeText) {
    std::wstring summary, overallSummary;
    if (!Admit(&summary, &overallSummary)) return;
    WriteLine(log, level, summary);
    WriteLine(log, level, overallSummary);
    WriteLine(log, level, makeText());
  }

  // The summary of the lines held back so far, as Admit would give it; empty when there were none.
  std::wstring TakeSummary();
  // Writes the summary of the lines held back so far; a link calls it when it closes. With an
  // overall limiter the summary is one of its lines: past that limit the lines it sums are counted
  // there, in its summary of the minute.
  void Flush(cmn::IProcessLog* log, int level);
  // Writes the summary only once the period in which lines were held back is over (and starts a
  // new period); for a limiter over many links, called now and then.
  void FlushIfPeriodOver(cmn::IProcessLog* log, int level);

  // Lines held back since the last summary.
  uint64_t Suppressed() const;

 private:
  std::chrono::steady_clock::time_point Now() const;
  // Counts a line against this period's allowance. Refused, it counts as `weight` lines held back;
  // admitted, *taken (when given) receives the count held back so far.
  bool AdmitHere(uint64_t weight, uint64_t* taken);
  // Takes the count of lines held back; the summary is formatted outside the lock.
  uint64_t TakeSuppressedLocked() REQUIRES(mutex_);
  std::wstring SummaryText(uint64_t suppressed) const;
  static void WriteLine(cmn::IProcessLog* log, int level, const std::wstring& text);

  const NameSource what_;
  const Options options_;
  mutable os::Mutex mutex_;
  bool started_ GUARDED_BY(mutex_) = false;
  std::chrono::steady_clock::time_point periodStart_ GUARDED_BY(mutex_){};
  size_t written_ GUARDED_BY(mutex_) = 0;
  uint64_t suppressed_ GUARDED_BY(mutex_) = 0;
};

}  // namespace Network
