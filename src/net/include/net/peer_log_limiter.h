#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/clock.h"

namespace cmn {
class IProcessLog;
}

namespace Network {

// Limits the log lines one link writes because of what its peer sends (parse errors, unknown
// messages, refused datagrams, failed accepts): the first few of each period are written, the rest
// only counted, and the count goes out as one summary line when the next period's first line is
// written or the link flushes it. One instance per link; thread-safe.
struct PeerLogLimiterOptions {
  size_t linesPerPeriod = 5;
  std::chrono::steady_clock::duration period = std::chrono::minutes(1);
  cmn::Clock* clock = nullptr;  // null: the system clock; must outlive the limiter
};

class PeerLogLimiter {
 public:
  using Options = PeerLogLimiterOptions;

  // `what` names the link in the summary line ("<what>: <n> more log lines caused by the peer ...").
  explicit PeerLogLimiter(std::wstring what, Options options = {});

  // Whether the next line may be written. A summary of the lines held back in an earlier period
  // is put into *summary (when given; cleared otherwise) and is to be written before that line.
  bool Admit(std::wstring* summary);

  // Writes the line through the limiter; `makeText` runs only when the line is admitted.
  template <class MakeText>
  void Write(cmn::IProcessLog* log, int level, MakeText&& makeText) {
    std::wstring summary;
    if (!Admit(&summary)) return;
    WriteLine(log, level, summary);
    WriteLine(log, level, makeText());
  }

  // The summary of the lines held back so far, as Admit would give it; empty when there were none.
  // A link calls it when it closes.
  std::wstring TakeSummary();
  void Flush(cmn::IProcessLog* log, int level);

  // Lines held back since the last summary.
  uint64_t Suppressed() const;

 private:
  std::chrono::steady_clock::time_point Now() const;
  std::wstring SummaryLocked();
  static void WriteLine(cmn::IProcessLog* log, int level, const std::wstring& text);

  const std::wstring what_;
  const Options options_;
  mutable std::mutex mutex_;
  bool started_ = false;
  std::chrono::steady_clock::time_point periodStart_{};
  size_t written_ = 0;
  uint64_t suppressed_ = 0;
};

}  // namespace Network
