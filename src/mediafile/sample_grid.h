#pragma once
// Times put on the sample grid of a reader's single audio stream of `rate` Hz; rate 0 means no
// stream.
#include <cstdint>

#include "media/sample_time.h"

namespace media {

// Rounded down to the grid; the input when rate is 0 or the time does not convert.
SampleTime AlignToSampleRate(uint32_t rate, const SampleTime& position);
// Rounded down to a whole sample and back to position's base; the input likewise.
RationalTime AlignToSampleRate(uint32_t rate, const RationalTime& position);
double AlignToSampleRate(uint32_t rate, double seconds);

// A seek target at rate (not 0); count 0 when the time does not convert.
SampleTime SeekTargetAt(uint32_t rate, const SampleTime& time);
SampleTime SeekTargetAt(uint32_t rate, double seconds);

}  // namespace media
