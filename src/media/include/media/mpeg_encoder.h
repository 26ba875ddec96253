#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/mpeg_encoder_params.h"

namespace MPEG {

// Result codes of the coders.
enum Code : int {
  kCodeRefused = 0,  // layer III out of memory; decoder: call refused or unexpected library state
  kCodeError = 1,
  kCodeMore = 2,  // output too small (encoders) / more input needed (decoder)
  kCodeOk = 3,
  kCodeVbrTag = 4,       // decoder: a VBR information frame was read and skipped
  kCodeFirstHeader = 5,  // decoder: the stream's first header was read, no samples yet
};

// Interleaved inputs hold Channels samples per frame. Full scales: double and float +/-1.0;
// 16-bit +/-32768; 32-bit integer +/-32768 for layer II and +/-8388608 for layer III.
class Encoder {
 public:
  virtual ~Encoder() = default;
  virtual int Init() = 0;
  virtual void Close() = 0;
  virtual size_t GetMaxOutputBytes(size_t frames) const = 0;
  virtual int EncodeDoubleInterleaved(const double* pcm, size_t frames, uint8_t* out, size_t size,
                                      size_t* written) = 0;
  virtual int EncodeFloatInterleaved(const float* pcm, size_t frames, uint8_t* out, size_t size,
                                     size_t* written) = 0;
  virtual int EncodeInt32Interleaved(const int32_t* pcm, size_t frames, uint8_t* out, size_t size,
                                     size_t* written) = 0;
  virtual int EncodeInt16Interleaved(const int16_t* pcm, size_t frames, uint8_t* out, size_t size,
                                     size_t* written) = 0;
  virtual int EncodeDoublePlanar(const double* left, const double* right, size_t frames, uint8_t* out,
                                 size_t size, size_t* written) = 0;
  virtual int EncodeFloatPlanar(const float* left, const float* right, size_t frames, uint8_t* out,
                                size_t size, size_t* written) = 0;
  virtual int EncodeInt32Planar(const int32_t* left, const int32_t* right, size_t frames, uint8_t* out,
                                size_t size, size_t* written) = 0;
  virtual int EncodeInt16Planar(const int16_t* left, const int16_t* right, size_t frames, uint8_t* out,
                                size_t size, size_t* written) = 0;
  virtual int Flush(uint8_t* out, size_t size, size_t* written) = 0;

  // Layer 2 (standard input rate of at least 16000 Hz) or 3, initialised; null otherwise or when
  // the library refuses the settings.
  static Encoder* Create(const MpegEncoderParams& params);
};

}  // namespace MPEG
