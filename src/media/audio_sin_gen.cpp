/*
 * Generates a sine tone from a table of a quarter wave and writes it as interleaved samples in
 * several number formats. Init sets the period in phase units and the step per sample, NextSample
 * reads the table by symmetry and advances the phase, and Generate spreads each value over the
 * selected channels. The phase stays below the full period, which keeps the table index in range.
 */
#include "media/audio_sin_gen.h"

#include <cmath>
#include <cstring>
#include <new>

#include "media/sample_format_convert.h"

void AUDIO_SIN_GEN::Init(uint32_t period, int32_t step) {
  step_ = step;
  // The period is cut to a multiple of four: 48003 gives a quarter of 12000 and a full period of
  // 48000.
  const uint32_t quarter = period < 4 ? 1 : period / 4;
  if (table_) {
    // An unchanged quarter keeps table and phase, so the frequency can change through the step
    // without a jump in the wave.
    if (quarter_ != 0 && quarter == quarter_) return;
    table_.reset();
  }
  quarter_ = quarter;
  half_ = 2 * quarter;
  full_ = 4 * quarter;
  table_.reset(new (std::nothrow) double[quarter + 1]);
  if (table_) {
    table_[0] = 0.0;
    for (uint32_t i = 1; i < quarter; ++i) table_[i] = std::sin(i * 1.5707963267948966 / quarter);
    table_[quarter] = 1.0;
  }
  phase_ = 0;
}

double AUDIO_SIN_GEN::SetGainDb(double db) {
  if (std::isfinite(db)) {
    const double gain = std::pow(10.0, db / 20.0);
    // A huge level overflows to infinity; it is ignored like NaN, and the previous gain stays.
    if (std::isfinite(gain)) gain_ = gain;
  }
  return gain_;
}

double AUDIO_SIN_GEN::NextSample() {
  if (!table_) return 0.0;
  const uint32_t p = phase_;
  // Modulo in 64 bits: any step, negative or far above the period, stays inside the table.
  const int64_t next = (static_cast<int64_t>(p) + step_) % static_cast<int64_t>(full_);
  phase_ = static_cast<uint32_t>(next < 0 ? next + full_ : next);
  const uint32_t e = p < half_ ? p : p - half_;
  // Folds the second quarter back onto the first. With a quarter of 12000, phase 18000 reads entry
  // 24000 - 18000 = 6000; phase 30000 reads the same entry, negated.
  const uint32_t index = e <= quarter_ ? e : half_ - e;
  const double value = p >= half_ ? -table_[index] : table_[index];
  return value * gain_;
}

namespace {

int64_t Scaled(double v, double full) {
  // The positive end stops one short: for 16 bits, 1.0 becomes 32767 and -1.0 becomes -32768.
  const double s = std::fmin(std::fmax(v * full, -full), full - 1);
  return static_cast<int64_t>(s);
}

}  // namespace

void AUDIO_SIN_GEN::Generate(void* dst, uint64_t frames, uint32_t channels, int bits, bool isFloat,
                             uint32_t mask) {
  namespace SFC = SampleFormatConvert;
  const SFC::SampleType type = SFC::SampleTypeOf(bits, isFloat);
  // Returning before any sample is taken leaves the phase where it was.
  if (type == SFC::SampleType::None || channels == 0) return;
  const int bytes = SFC::BytesOf(type);
  uint8_t* out = static_cast<uint8_t*>(dst);
  for (uint64_t f = 0; f < frames; ++f) {
    double v = NextSample();
    v = std::fmin(std::fmax(v, -1.0), 1.0);
    uint8_t tone[8];
    uint8_t silence[8] = {};
    switch (type) {
      case SFC::SampleType::U8:
        tone[0] = static_cast<uint8_t>(static_cast<int>(std::fmin(std::fmax(v * 128, -128.0), 127.0) + 128));
        silence[0] = 128;
        break;
      case SFC::SampleType::S16:
        SFC::S16::Store(tone, static_cast<int32_t>(Scaled(v, 32768.0)));
        break;
      case SFC::SampleType::S24:
        SFC::S24::Store(tone, static_cast<int32_t>(Scaled(v, 8388608.0)));
        break;
      case SFC::SampleType::S32:
        SFC::S32::Store(tone, static_cast<int32_t>(Scaled(v, 2147483648.0)));
        break;
      case SFC::SampleType::F32:
        SFC::F32::Store(tone, static_cast<float>(v));
        break;
      default:
        SFC::F64::Store(tone, v);
        break;
    }
    for (uint32_t c = 0; c < channels; ++c) {
      // The test against 32 comes first because shifting a 32-bit value by 32 or more is
      // undefined.
      const bool on = c < 32 && (mask & (uint32_t{1} << c));
      std::memcpy(out + (f * channels + c) * bytes, on ? tone : silence, bytes);
    }
  }
}
