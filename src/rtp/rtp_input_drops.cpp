/*
 * Chooses which refused datagrams get a log line and prints the counts gathered per cause. Drop
 * calls ShouldName first and, if it agrees, Name. The list of named sources has no lock and
 * belongs to the delivering thread, while the counters are atomic because WriteStats may run on
 * another one.
 */
#include "rtp_input_drops.h"

#include "base/string_format.h"

namespace Network {

namespace {
// Indexed by the numeric value of RtpDropCause, so the order here must follow that enumeration.
const wchar_t* const kCauseNames[kRtpDropCauseCount] = {L"source", L"header", L"payload_type",
                                                        L"payload_length", L"ssrc", L"oversize"};
}  // namespace

RtpInputDrops::RtpInputDrops(std::wstring name, std::shared_ptr<cmn::IProcessLog> log)
    : name_(std::move(name)), log_(std::move(log)) {
  // The list never grows past this size and clearing keeps its memory, so it allocates only once.
  named_.reserve(kNamedPerPeriod);
}

bool RtpInputDrops::ShouldName(RtpDropCause cause, const SockAddr* source,
                               std::chrono::steady_clock::time_point now) {
  // A time earlier than the period's start also begins a new period.
  if (!started_ || now - periodStart_ >= kPeriod || now < periodStart_) {
    started_ = true;
    periodStart_ = now;
    named_.clear();
  }
  // The link flag is compared first, so a null source matches only another null source and is
  // never dereferenced.
  for (const Named& n : named_)
    if (n.cause == cause && n.link == !source && (!source || n.source == *source)) return false;
  // Once 8 pairs of source and cause are named, a ninth is only counted, and again for each of its
  // datagrams. Repeats of a named pair returned above and are not in this count.
  if (named_.size() >= kNamedPerPeriod) {
    unnamed_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  named_.push_back({source ? *source : SockAddr(), !source, cause});
  return true;
}

void RtpInputDrops::Name(const SockAddr* source, const std::wstring& detail) {
  if (!log_) return;
  const std::wstring from = source ? source->ToString() : std::wstring(L"the server link");
  log_->Write(1, StringFormat(L"%ls: RTP from %ls dropped: %ls; further drops of the kind from there are only "
                              L"counted this minute",
                              name_.c_str(), from.c_str(), detail.c_str()));
}

bool RtpInputDrops::WriteStats(std::wostream& out) {
  uint64_t counts[kRtpDropCauseCount];
  bool any = false;
  for (size_t i = 0; i < kRtpDropCauseCount; ++i) {
    // Reading and zeroing in one step means that a drop counted at the same moment lands in this
    // report or the next.
    counts[i] = period_[i].exchange(0);
    any |= counts[i] != 0;
  }
  const uint64_t unnamed = unnamed_.exchange(0);
  if (!any) return false;
  out << L"\r\n" << name_ << L": refused datagrams:";
  for (size_t i = 0; i < kRtpDropCauseCount; ++i) out << (i ? L", " : L" ") << kCauseNames[i] << L'=' << counts[i];
  if (unnamed) out << L"; from sources not named in the log: " << unnamed;
  return true;
}

}  // namespace Network
