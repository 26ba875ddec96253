#include "net/peer_log_limiter.h"

#include "base/process_log.h"
#include "base/string_format.h"

namespace Network {

PeerLogLimiter::PeerLogLimiter(std::wstring what, Options options)
    : what_(std::move(what)), options_(std::move(options)) {}

std::chrono::steady_clock::time_point PeerLogLimiter::Now() const {
  return (options_.clock ? *options_.clock : cmn::SystemClock()).SteadyNow();
}

std::wstring PeerLogLimiter::SummaryLocked() {
  if (suppressed_ == 0) return {};
  std::wstring text =
      StringFormat(L"%ls: %llu more log lines caused by the peer were not written", what_.c_str(),
                   static_cast<unsigned long long>(suppressed_));
  suppressed_ = 0;
  return text;
}

bool PeerLogLimiter::Admit(std::wstring* summary) {
  if (summary) summary->clear();
  const auto now = Now();
  std::lock_guard lock(mutex_);
  if (!started_ || now - periodStart_ >= options_.period || now < periodStart_) {
    started_ = true;
    periodStart_ = now;
    written_ = 0;
  }
  if (written_ >= options_.linesPerPeriod) {
    ++suppressed_;
    return false;
  }
  ++written_;
  if (summary) *summary = SummaryLocked();
  return true;
}

std::wstring PeerLogLimiter::TakeSummary() {
  std::lock_guard lock(mutex_);
  return SummaryLocked();
}

void PeerLogLimiter::Flush(cmn::IProcessLog* log, int level) { WriteLine(log, level, TakeSummary()); }

uint64_t PeerLogLimiter::Suppressed() const {
  std::lock_guard lock(mutex_);
  return suppressed_;
}

void PeerLogLimiter::WriteLine(cmn::IProcessLog* log, int level, const std::wstring& text) {
  if (log && !text.empty()) log->Write(level, text);
}

}  // namespace Network
