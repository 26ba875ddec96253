/*
 * Puts times on the sample grid of a given rate. The aligning functions fall back to their input,
 * while the seek targets keep whatever the conversion left in them.
 */
#include "sample_grid.h"

namespace media {

SampleTime AlignToSampleRate(uint32_t rate, const SampleTime& position) {
  if (rate == 0) return position;
  SampleTime t(0, rate);
  return t.Assign(position) ? t : position;
}

RationalTime AlignToSampleRate(uint32_t rate, const RationalTime& position) {
  if (rate == 0) return position;
  SampleTime samples(0, rate);
  RationalTime back(0, position.base);
  // Both conversions have to succeed; otherwise the caller gets its own time back and not a
  // half-converted one.
  if (!samples.Assign(position) || !back.Assign(samples)) return position;
  return back;
}

double AlignToSampleRate(uint32_t rate, double seconds) {
  if (rate == 0) return seconds;
  SampleTime t(0, rate);
  t.SetSeconds(seconds);
  return t.ToSeconds();
}

SampleTime SeekTargetAt(uint32_t rate, const SampleTime& time) {
  SampleTime target(0, rate);
  target.Assign(time);
  return target;
}

SampleTime SeekTargetAt(uint32_t rate, double seconds) {
  SampleTime target(0, rate);
  target.SetSeconds(seconds);
  return target;
}

}  // namespace media
