#pragma once

namespace dsp {

// 10^(dB / 20) in single precision.
float DbToGainF(float db);
// 10^(dB / 20) in double precision.
double DbToGain(double db);
// 20 log10(gain); a gain of 0 or below, or NaN, gives the silence floor kSilenceDb.
float GainToDb(float gain);

inline constexpr float kSilenceDb = -740.0f;

}  // namespace dsp
