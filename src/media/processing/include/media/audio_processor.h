#pragma once
// Capture-side audio processing in pieces of any length: the near-end and far-end signals are
// collected into 10 ms blocks, an engine turns each block into output, and the output is handed
// back in the same pieces, one block (synchronous) or two blocks (asynchronous) later.
#include <cstddef>
#include <memory>

#include "base/err_info.h"
#include "media/audio_buffer.h"
#include "media/audio_processor_engine.h"
#include "media/audio_processor_info.h"

class DurationStatistics;

namespace Media::AudioProcessing {

// Configure and the Process calls come from the owner, which serialises them; the asynchronous
// processor meets its worker on its own.
class IAudioProcessor {
 public:
  virtual ~IAudioProcessor() = default;

  virtual ErrInfo Configure(const AudioProcessorInfo& info) = 0;
  virtual void Stop() = 0;
  // Called by the processor itself when a block is full.
  virtual void OnBlockComplete() = 0;
  // Arrays start at the piece; returns the ms consumed (the rest of the current block at most).
  virtual int ProcessChannels(const float* const* nearEnd, size_t nearCount, const float* const* farEnd,
                              size_t farCount, float* const* out, size_t outCount, int ms) = 0;
  // Each buffer's presentation time is its read or write position and advances. The output may be
  // the near-end buffer: the processed frames then replace the frames just read.
  virtual int ProcessBuffers(const media::AudioBufferHandle& nearEnd, const media::AudioBufferHandle& farEnd,
                             const media::AudioBufferHandle& out, int ms) = 0;
  virtual AudioProcessorInfo GetInfo() const = 0;
  // The engine's block durations; null without an engine.
  virtual DurationStatistics* GetStatistics() = 0;
};

// Mode Sync builds the synchronous processor, any other mode the asynchronous one, which runs
// the engine on the record's background worker.
std::unique_ptr<IAudioProcessor> CreateAudioProcessor(const AudioProcessorInfo& info,
                                                      const AudioProcessorOptions& options = {});

}  // namespace Media::AudioProcessing
