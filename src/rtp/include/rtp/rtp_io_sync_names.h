#pragma once
// Names of the clock-sync schemes and resampler types of RtpIoSyncParams, as the stream texts and
// the protocol records write them.
#include <cstdint>

namespace Corvane::Core {

struct RtpIoSyncName {
  int32_t number;
  const wchar_t* name;
};

inline constexpr RtpIoSyncName kRtpSyncSchemeNames[] = {
    {0, L"NoSync"}, {1, L"Channels"}, {2, L"PtpOff"}, {6, L"PtpOn"}, {10, L"PtpOff_VQ5XX"},
};

inline constexpr RtpIoSyncName kRtpResamplerTypeNames[] = {
    {-1, L"None"}, {0, L"Lin"},  {1, L"Bez2"}, {2, L"Bez3"}, {3, L"Chb44"},
    {4, L"Bez3f"}, {5, L"Bez6"}, {6, L"Lg6"},  {7, L"Soxr"},
};

}  // namespace Corvane::Core
