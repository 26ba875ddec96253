#pragma once
// Label keys of the metric families that the RTP audio transport registers.

namespace metrics {

inline constexpr const char* kLabelCompId = "comp_id";
inline constexpr const char* kLabelDeviceId = "device_id";
inline constexpr const char* kLabelParamId = "param_id";
inline constexpr const char* kLabelDescription = "description";

}  // namespace metrics
