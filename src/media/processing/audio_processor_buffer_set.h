#pragma once
// One block's near-end (A), output (B) and far-end (C) buffers in planar 32-bit float, each
// sized to one block at the near-end rate. A buffer's presentation time is its frame position.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio_buffer.h"
#include "media/audio_processor_engine.h"

namespace Media::AudioProcessing {

class AudioProcessorBufferSet {
 public:
  AudioProcessorBufferSet(int blockLengthMs, const media::AudioFormat& nearEnd, const media::AudioFormat& out,
                          const media::AudioFormat& farEnd);
  AudioProcessorBufferSet(const AudioProcessorBufferSet&) = delete;
  AudioProcessorBufferSet& operator=(const AudioProcessorBufferSet&) = delete;

  // All three buffers exist and hold at least one frame.
  bool IsValid() const { return valid_; }
  // Whether a buffer's format (planar float) differs from the corresponding record format.
  bool FormatsDiffer(const AudioProcessorInfo& info) const;

  // Takes ms of near-end and far-end audio at the caller buffers' positions and gives back the
  // same span of output; returns the output frames written.
  int64_t ProcessBuffers(const media::AudioBufferHandle& nearEnd, const media::AudioBufferHandle& farEnd,
                         const media::AudioBufferHandle& out, int ms);
  // The same over caller arrays, at positionMs within the block; returns the frames read back.
  int64_t ProcessChannels(const float* const* nearEnd, size_t nearCount, const float* const* farEnd,
                          size_t farCount, float* const* out, size_t outCount, int positionMs, int ms);
  // B from A, channels adapted.
  void PassThrough();
  // B cleared, then the engine's block.
  void ProcessWithEngine(IAudioProcessorEngine& engine);
  void ResetPositions();

  const PlaneList& NearPlanes() const { return nearPlanes_; }
  const PlaneList& OutPlanes() const { return outPlanes_; }

 private:
  static int64_t FramesFor(int ms, uint32_t rate) { return static_cast<int64_t>(ms) * rate / 1000; }
  // Converts frames from src at its position into dst at its position, both advanced; the set
  // buffer never grows past its block.
  static int64_t Move(media::AudioBuffer& dst, media::AudioBuffer& src, int64_t frames, bool dstIsSet);

  media::AudioBufferHandle a_;
  media::AudioBufferHandle b_;
  media::AudioBufferHandle c_;
  PlaneList nearPlanes_;
  PlaneList outPlanes_;
  PlaneList farPlanes_;
  int blockLengthMs_ = 0;
  int64_t frames_ = 0;
  uint32_t rate_ = 0;
  bool valid_ = false;
};

}  // namespace Media::AudioProcessing
