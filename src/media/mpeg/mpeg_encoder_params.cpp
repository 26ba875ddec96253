/*
 * Sets up and checks the parameters of an MPEG Layer II or III encoder. The constructor gives each
 * layer its defaults; Normalize then settles the rate-control flags, rounds or clamps what it can
 * and refuses combinations that the layer rules out. It edits fields as it goes, so a false result
 * can leave the object partly changed.
 */
#include "media/mpeg_encoder_params.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// Bit-rate indexes 1..14 of each layer: MPEG-1, and the lower sampling frequencies of MPEG-2.
constexpr int kMpeg1[3][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};
constexpr int kLsf[3][14] = {
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

}  // namespace

MpegEncoderParams::MpegEncoderParams(int layer) {
  if (layer == 3) {
    Layer = 3;
    Quality = 3;
    VbrQuality = 4;
  } else {
    Layer = 2;
    Quality = 0;
    VbrQuality = 5;
  }
}

bool MpegEncoderParams::IsStandardSampleRate() const {
  return std::find(std::begin(kRates), std::end(kRates), InputSampleRate) != std::end(kRates);
}

int MpegEncoderParams::RoundToStandardBitrate(int kbps) const {
  if (Layer < 1 || Layer > 3) return 0;
  // Rounds up within the table for the output rate: Layer III at 44100 Hz turns 130 into 160, at
  // 22050 Hz into 144. A request above the table gets its last entry.
  const int* table = EffectiveSampleRate() < 30000 ? kLsf[Layer - 1] : kMpeg1[Layer - 1];
  for (int i = 0; i < 14; ++i)
    if (table[i] >= kbps) return table[i];
  return table[13];
}

bool MpegEncoderParams::Normalize() {
  // Written as a negated comparison so that a NaN scale is refused too.
  if (Channels > 2 || !(Scale > 0.0)) return false;
  if (!(Flags & (kCbr | kVbr | kAbr))) Flags |= kCbr;
  if (Layer == 3) {
    if (Channels == 1) {
      if (Mode != 3) return false;
    } else if (Mode == 2) {
      return false;
    }
    Quality = std::min(Quality, 9);
    VbrQuality = std::min(VbrQuality, 9);
    Bitrate = Bitrate ? RoundToStandardBitrate(Bitrate) : 192;
    if ((Flags & kVbr) && VbrMaxBitrate) VbrMaxBitrate = RoundToStandardBitrate(VbrMaxBitrate);
    return true;
  }
  if (Layer == 2) {
    // Layer II cannot resample here: the output rate must be 0 or equal the input rate.
    if (!IsStandardSampleRate() || (OutputSampleRate != 0 && OutputSampleRate != InputSampleRate) ||
        (Flags & (kAbr | kVbr)))
      return false;
    Flags &= ~kLayer3Only;
    if (Flags & kCbr) {
      Bitrate = Bitrate ? RoundToStandardBitrate(Bitrate) : 192;
      if (InputSampleRate >= 32000) {
        // Layer II combinations that the MPEG-1 standard does not allow.
        const int b = Bitrate;
        // Tested after rounding, so a stereo request for 50 becomes 56 and is refused.
        if (Mode == 3 ? (b == 224 || b == 256 || b == 320 || b == 384)
                      : (b == 32 || b == 48 || b == 56 || b == 80))
          return false;
      }
    } else if (VbrMaxBitrate) {
      VbrMaxBitrate = RoundToStandardBitrate(VbrMaxBitrate);
    }
    return true;
  }
  return false;
}
