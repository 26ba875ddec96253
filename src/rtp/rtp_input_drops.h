#pragma once
// The datagrams a receiver refuses: counted by cause for the minute's statistics, and each source
// named in the log once a period for each cause, so that a flood costs a few lines, not one a
// datagram.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/process_log.h"
#include "net/sock_addr.h"
#include "rtp/rtp_packet_check.h"

namespace Network {

// Drop runs on the delivering thread only; WriteStats and the counts may be read from any thread.
class RtpInputDrops {
 public:
  static constexpr std::chrono::minutes kPeriod{1};
  // Sources named per period; drops from further sources are only counted.
  static constexpr size_t kNamedPerPeriod = 8;

  RtpInputDrops(std::wstring name, std::shared_ptr<cmn::IProcessLog> log);

  // source: the sender, or null for the server link's pipe. detail() says what was wrong; it is
  // called only when the line is written.
  template <class Detail>
  void Drop(RtpDropCause cause, const SockAddr* source, std::chrono::steady_clock::time_point now,
            Detail&& detail) {
    const size_t i = static_cast<size_t>(cause);
    period_[i].fetch_add(1, std::memory_order_relaxed);
    total_[i].fetch_add(1, std::memory_order_relaxed);
    if (ShouldName(cause, source, now)) Name(source, detail());
  }

  // Since construction.
  uint64_t GetCount(RtpDropCause cause) const { return total_[static_cast<size_t>(cause)].load(); }
  // Takes the counts since the last call; writes them when any is not 0 and says whether it did.
  bool WriteStats(std::wostream& out);

 private:
  struct Named {
    SockAddr source;
    bool link;
    RtpDropCause cause;
  };

  bool ShouldName(RtpDropCause cause, const SockAddr* source, std::chrono::steady_clock::time_point now);
  void Name(const SockAddr* source, const std::wstring& detail);

  const std::wstring name_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  std::array<std::atomic<uint64_t>, kRtpDropCauseCount> period_{};
  std::array<std::atomic<uint64_t>, kRtpDropCauseCount> total_{};
  std::atomic<uint64_t> unnamed_{0};
  // The delivering thread's.
  std::vector<Named> named_;
  std::chrono::steady_clock::time_point periodStart_{};
  bool started_ = false;
};

}  // namespace Network
