/*
 * Lets an encoder that works on float samples accept other sample types, by scaling them piece by
 * piece into one shared scratch buffer. Each converter encodes a chunk, appends its bytes to the
 * caller's output and stops at the first error. AllocateScratch must run before either converter,
 * since the constructor leaves the buffer empty.
 */
#pragma once

#include <algorithm>
#include <vector>

#include "media/mpeg_encoder.h"

namespace MPEG {

// Entry points that a library lacks, built by converting chunks into a float scratch buffer and
// calling the float entry points.
class EncoderBase : public Encoder {
 protected:
  static constexpr size_t kChunkFrames = 4608;

  explicit EncoderBase(const MpegEncoderParams& params) : params_(params) {}

  unsigned InputChannels() const {
    // An explicit channel count wins over the mode; a count of 0 leaves the choice to the mode.
    if (params_.Channels) return static_cast<unsigned>(params_.Channels);
    return params_.Mode == 3 ? 1 : 2;
  }
  // Room for two channels per chunk, so the interleaved converter relies on InputChannels being at
  // most 2.
  void AllocateScratch() { scratch_.assign(kChunkFrames * 2, 0.0f); }

  template <class T>
  int ConvertInterleaved(const T* pcm, size_t frames, float scale, uint8_t* out, size_t size,
                         size_t* written) {
    *written = 0;
    const unsigned ch = InputChannels();
    for (size_t done = 0; done < frames;) {
      // 10000 frames run as chunks of 4608, 4608 and 784.
      const size_t n = std::min(kChunkFrames, frames - done);
      for (size_t k = 0; k < n * ch; ++k) scratch_[k] = static_cast<float>(pcm[done * ch + k] * scale);
      size_t bytes = 0;
      const int code = EncodeFloatInterleaved(scratch_.data(), n, out + *written, size - *written, &bytes);
      // After a failure *written still counts the bytes of the chunks before it.
      if (code != kCodeOk) return code;
      *written += bytes;
      done += n;
    }
    return kCodeOk;
  }

  template <class T>
  int ConvertPlanar(const T* left, const T* right, size_t frames, float scale, uint8_t* out, size_t size,
                    size_t* written) {
    *written = 0;
    float* l = scratch_.data();
    float* r = scratch_.data() + kChunkFrames;
    for (size_t done = 0; done < frames;) {
      const size_t n = std::min(kChunkFrames, frames - done);
      for (size_t k = 0; k < n; ++k) {
        l[k] = static_cast<float>(left[done + k] * scale);
        // A null right channel repeats the left one.
        r[k] = right ? static_cast<float>(right[done + k] * scale) : l[k];
      }
      size_t bytes = 0;
      const int code = EncodeFloatPlanar(l, r, n, out + *written, size - *written, &bytes);
      if (code != kCodeOk) return code;
      *written += bytes;
      done += n;
    }
    return kCodeOk;
  }

  MpegEncoderParams params_;
  std::vector<float> scratch_;
};

Encoder* CreateEncoderLayer2(const MpegEncoderParams& params);
Encoder* CreateEncoderLayer3(const MpegEncoderParams& params);

}  // namespace MPEG
