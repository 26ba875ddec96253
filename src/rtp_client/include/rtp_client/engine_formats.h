#pragma once
// What the client's audio engine runs: the sampling rates of its devices and coders.

#include <cstdint>

namespace Media {

inline constexpr uint32_t kMinEngineSamplingRate = 8000;
inline constexpr uint32_t kMaxEngineSamplingRate = 192000;

inline constexpr bool EngineRunsSamplingRate(uint32_t hz) {
  return kMinEngineSamplingRate <= hz && hz <= kMaxEngineSamplingRate;
}

}  // namespace Media
