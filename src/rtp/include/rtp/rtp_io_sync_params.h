#pragma once
// The clock-sync pair of an RTP stream, as a value. Its JSON form, name tables and per-device
// defaults belong to the protocol records that carry it.
#include <cstdint>

namespace Corvane::Core {

struct RtpIoSyncParams {
  int32_t Scheme = 0;         // NoSync 0, Channels 1, PtpOff 2, PtpOn 6, PtpOff_VQ5XX 10
  int32_t ResamplerType = 5;  // None -1, Lin 0, Bez2 1, Bez3 2, Chb44 3, Bez3f 4, Bez6 5, Lg6 6, Soxr 7

  bool operator==(const RtpIoSyncParams&) const = default;
};

}  // namespace Corvane::Core
