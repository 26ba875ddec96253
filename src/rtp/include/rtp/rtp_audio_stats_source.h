#pragma once
// Base of every RTP component that reports statistics text (senders, receivers, renderers).
#include <ostream>

namespace Network {

class IRtpAudioStatsSource {
 public:
  virtual ~IRtpAudioStatsSource() = default;
  // Appends statistics text; true when it reports a fault (dropped packets, stream errors).
  virtual bool WriteStats(std::wostream& out) = 0;
};

}  // namespace Network
