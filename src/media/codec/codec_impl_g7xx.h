#pragma once
// Adapter around one spandsp G.726 state: sizes in bytes and samples, bit rate changes.
#include <cstdint>

#include "media/g726_parameters.h"

typedef struct g726_state_s g726_state_t;

namespace g726 {

class CodecImplG7XX {
 public:
  CodecImplG7XX() = default;
  CodecImplG7XX(const CodecImplG7XX&) = delete;
  CodecImplG7XX& operator=(const CodecImplG7XX&) = delete;
  virtual ~CodecImplG7XX();

  virtual void Release();
  virtual bool Initialize(const media::G726AudioCodecParameters& params);
  virtual int BytesForSamples(int samples) const;
  virtual int BytesPerFrame() const { return BytesForSamples(frameSize_); }
  virtual int GetBitrate() const;
  virtual int SetBitrate(int bitsPerSecond);
  virtual int SamplesForBytes(int bytes) const;

  int GetFrameSize() const { return frameSize_; }
  // Samples of the whole codes in that many bytes; 0 without a state.
  int WholeSamplesForBytes(int bytes) const {
    return state_ && bytes > 0 ? static_cast<int>(int64_t{bytes} * 8 / BitsPerSample()) : 0;
  }

 protected:
  g726_state_t* state_ = nullptr;
  int frameSize_ = 0;

 private:
  int BitsPerSample() const { return bitrate_ / 8000; }

  int bitrate_ = 0;
  int coding_ = 0;
  int packing_ = 0;
};

}  // namespace g726
