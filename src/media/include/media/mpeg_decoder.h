#pragma once

#include <cstddef>
#include <cstdint>

#include "media/mpeg_encoder.h"

namespace MPEG {

// What the latest frame header said, with positions counted in the bytes fed since the last reset.
struct FrameInfo {
  int32_t SampleRate = 0;
  int32_t SampleRateIndex = 0;  // 0..8: 44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000
  int32_t Channels = 0;
  int32_t FrameSize = 0;  // bytes, header included
  int32_t SamplesPerFrame = 0;
  uint16_t Version = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  uint16_t Layer = 0;
  uint16_t Mode = 0;
  uint16_t ModeExtension = 0;
  int32_t Flags = 0;    // bit 0 copyright, bit 1 original, bit 2 CRC-protected
  int32_t Bitrate = 0;  // kbit/s
  int32_t BitrateIndex = 0;
  int32_t PrivateBit = 0;
  uint16_t Emphasis = 0;
  uint16_t Padding = 0;
  int64_t FirstFramePosition = 0;
  int64_t FramePosition = 0;
  int64_t TotalFrames = 0;  // from the VBR information tag
  int32_t EncoderDelay = 0;
  int32_t EncoderPadding = 0;
};

// The VBR information ("Xing"/"Info") tag of a stream's first frame.
struct VbrTag {
  int32_t TagId = 0;  // 1 for an MPEG-1 frame, 0 otherwise
  int32_t SampleRate = 0;
  int32_t Flags = 0;
  int32_t Frames = 0;
  int32_t Bytes = 0;
  int32_t VbrScale = 0;
  uint8_t Toc[100] = {};
  int32_t HeaderSize = 0;
  int32_t EncoderDelay = 0;
  int32_t EncoderPadding = 0;
};

// MPEG audio layers I to III. A decode call fixes the output type: a later call of another decode
// operation returns 0. Plain calls write the stream's channels interleaved and count samples; Stereo
// calls write two-channel frames (mono duplicated) and count frames. Samples carry 16-bit precision
// at full scales +/-1.0 (float, double), +/-32768 (16-bit) and the 32-bit range.
class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual int Feed(const uint8_t* data, size_t count) = 0;
  virtual int DecodeDouble(const uint8_t* data, size_t count, double* out, size_t capacity,
                           size_t* written) = 0;
  virtual int DecodeFloat(const uint8_t* data, size_t count, float* out, size_t capacity,
                          size_t* written) = 0;
  virtual int DecodeInt32(const uint8_t* data, size_t count, int32_t* out, size_t capacity, size_t* written,
                          size_t* clipped) = 0;
  virtual int DecodeInt16(const uint8_t* data, size_t count, int16_t* out, size_t capacity, size_t* written,
                          size_t* clipped) = 0;
  virtual int DecodeDoubleStereo(const uint8_t* data, size_t count, double* out, size_t capacity,
                                 size_t* written) = 0;
  virtual int DecodeFloatStereo(const uint8_t* data, size_t count, float* out, size_t capacity,
                                size_t* written) = 0;
  virtual int DecodeInt32Stereo(const uint8_t* data, size_t count, int32_t* out, size_t capacity,
                                size_t* written, size_t* clipped) = 0;
  virtual int DecodeInt16Stereo(const uint8_t* data, size_t count, int16_t* out, size_t capacity,
                                size_t* written, size_t* clipped) = 0;
  // One frame is parsed without producing samples.
  virtual int ParseFrame(const uint8_t* data, size_t count) = 0;
  // Offset of the first of `frames` (below 2: 3) back-to-back frames; 3 found, 2 not found.
  virtual int FindStreamStart(const uint8_t* data, size_t count, size_t* offset, int frames) = 0;
  // Layer III: frames of look-back of the current frame's bit reservoir.
  virtual int GetReservoirFrames() = 0;
  virtual int Reset(bool keep_format) = 0;
  virtual const FrameInfo* GetFrameInfo() = 0;
  virtual const VbrTag* GetVbrTag() = 0;

  // The configuration (a frame information record) is only used by a Reset that keeps the format
  // before the first header.
  static Decoder* Create(const FrameInfo* config = nullptr);
};

}  // namespace MPEG
