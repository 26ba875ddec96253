/*
 * Limits how many log lines are admitted per period and counts the ones held back, to be reported
 * later in a summary line. Admit asks this limiter first and then, if one is configured, the
 * overall limiter. A line held back is counted in one of the two, and each lock is released before
 * the other limiter is called.
 */
#include "net/peer_log_limiter.h"

#include "base/process_log.h"
#include "base/string_format.h"

namespace Network {

PeerLogLimiter::PeerLogLimiter(std::wstring what, Options options)
    : PeerLogLimiter(NameSource([what = std::move(what)] { return what; }), std::move(options)) {}

PeerLogLimiter::PeerLogLimiter(NameSource what, Options options)
    : what_(std::move(what)), options_(std::move(options)) {}

std::chrono::steady_clock::time_point PeerLogLimiter::Now() const {
  return (options_.clock ? *options_.clock : cmn::SystemClock()).SteadyNow();
}

uint64_t PeerLogLimiter::TakeSuppressedLocked() {
  const uint64_t suppressed = suppressed_;
  suppressed_ = 0;
  return suppressed;
}

std::wstring PeerLogLimiter::SummaryText(uint64_t suppressed) const {
  if (suppressed == 0) return {};
  return StringFormat(L"%ls: %llu more log lines caused by %ls were not written", what_().c_str(),
                      static_cast<unsigned long long>(suppressed), options_.manyPeers ? L"peers" : L"the peer");
}

bool PeerLogLimiter::AdmitHere(uint64_t weight, uint64_t* taken) {
  const auto now = Now();
  os::MutexLock lock(mutex_);
  // Time running backwards also opens a new period; otherwise the limiter could stay shut until
  // the clock caught up.
  if (!started_ || now - periodStart_ >= options_.period || now < periodStart_) {
    started_ = true;
    periodStart_ = now;
    written_ = 0;
  }
  // With a limit of 3, the first three lines pass and later ones add to the count until the period
  // ends.
  if (written_ >= options_.linesPerPeriod) {
    suppressed_ += weight;
    return false;
  }
  ++written_;
  if (taken) *taken = TakeSuppressedLocked();
  return true;
}

bool PeerLogLimiter::Admit(std::wstring* summary, std::wstring* overallSummary) {
  if (summary) summary->clear();
  if (overallSummary) overallSummary->clear();
  uint64_t taken = 0;
  // Without a place for the summary, the count is left for a later call to collect.
  if (!AdmitHere(1, summary ? &taken : nullptr)) return false;
  // A line held back over all links is counted there only.
  if (options_.overall) {
    uint64_t overallTaken = 0;
    if (!options_.overall->AdmitHere(1, overallSummary ? &overallTaken : nullptr)) {
      // The summary will not be written now, so its count goes back. It is added, not assigned,
      // because other threads may have held back lines meanwhile.
      if (taken) {
        os::MutexLock lock(mutex_);
        suppressed_ += taken;
      }
      return false;
    }
    if (overallSummary) *overallSummary = options_.overall->SummaryText(overallTaken);
  }
  if (summary) *summary = SummaryText(taken);
  return true;
}

std::wstring PeerLogLimiter::TakeSummary() {
  uint64_t taken;
  {
    os::MutexLock lock(mutex_);
    taken = TakeSuppressedLocked();
  }
  return SummaryText(taken);
}

void PeerLogLimiter::Flush(cmn::IProcessLog* log, int level) {
  uint64_t taken;
  {
    os::MutexLock lock(mutex_);
    taken = TakeSuppressedLocked();
  }
  if (taken == 0) return;
  if (options_.overall) {
    uint64_t overallTaken = 0;
    // Passing `taken` as the weight moves the count to the overall limiter when it refuses, so the
    // lines are still accounted for.
    if (!options_.overall->AdmitHere(taken, &overallTaken)) return;
    WriteLine(log, level, options_.overall->SummaryText(overallTaken));
  }
  WriteLine(log, level, SummaryText(taken));
}

void PeerLogLimiter::FlushIfPeriodOver(cmn::IProcessLog* log, int level) {
  const auto now = Now();
  uint64_t taken = 0;
  {
    os::MutexLock lock(mutex_);
    // A nonzero count implies that AdmitHere has started a period, so periodStart_ is set.
    if (suppressed_ == 0 || (now - periodStart_ < options_.period && now >= periodStart_)) return;
    periodStart_ = now;
    written_ = 0;
    taken = TakeSuppressedLocked();
  }
  WriteLine(log, level, SummaryText(taken));
}

uint64_t PeerLogLimiter::Suppressed() const {
  os::MutexLock lock(mutex_);
  return suppressed_;
}

void PeerLogLimiter::WriteLine(cmn::IProcessLog* log, int level, const std::wstring& text) {
  if (log && !text.empty()) log->Write(level, text);
}

}  // namespace Network
