#pragma once
// An audio processing engine turns one 10 ms block of near-end (captured) and far-end (playback
// reference) audio, given as planes of 32-bit float, into one output block.
#include <cstddef>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "base/err_info.h"
#include "media/audio_processor_info.h"

class DurationStatistics;

namespace Media::AudioProcessing {

// One pointer per channel; each plane holds one block at the stream's rate.
using PlaneList = std::vector<float*>;

struct AudioProcessorOptions {
  // Steady time of the automatic reset and UTC time of the per-minute statistics; null: the
  // system clock. Must outlive the engines and processors made with it.
  const cmn::Clock* clock = nullptr;
};

// Text of an APM result code (-1 .. -13); empty for 0 and any other code.
const wchar_t* WebRtcErrorText(int code);

class IAudioProcessorEngine {
 public:
  virtual ~IAudioProcessorEngine() = default;

  virtual ErrInfo Configure(const AudioProcessorInfo& info) = 0;
  virtual void PassThrough(const PlaneList& out, const PlaneList& in) = 0;
  virtual void PassThrough(float* const* out, size_t outCount, const float* const* in, size_t inCount) = 0;
  virtual void Process(const PlaneList& nearEnd, const PlaneList& farEnd, const PlaneList& out) = 0;
  virtual void Process(const float* const* nearEnd, size_t nearCount, const float* const* farEnd,
                       size_t farCount, float* const* out, size_t outCount) = 0;
  virtual DurationStatistics* GetStatistics() = 0;
  // True when the output block has been produced without processing.
  virtual bool TryBypass(const float* const* nearEnd, size_t nearCount, const float* const* farEnd,
                         size_t farCount, float* const* out, size_t outCount) = 0;
  virtual bool TryBypass(const PlaneList& nearEnd, const PlaneList& farEnd, const PlaneList& out) = 0;
  virtual AudioProcessorInfo GetInfo() const = 0;
};

// WebRTC3 gives the WebRTC engine; None, Bypass and unknown types give none.
std::unique_ptr<IAudioProcessorEngine> CreateAudioProcessorEngine(const AudioProcessorInfo& info,
                                                                  const AudioProcessorOptions& options = {});

}  // namespace Media::AudioProcessing
