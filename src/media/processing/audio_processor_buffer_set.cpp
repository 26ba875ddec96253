/*
 * Holds one block of near-end, output and far-end audio as planar float and moves it to and from
 * the caller's buffers or arrays. ProcessBuffers and ProcessChannels store input and, in the same
 * call, hand back what the output buffer already holds: zeros at first, later the result of the
 * last PassThrough or ProcessWithEngine. ProcessBuffers works at the buffers' own positions, so
 * ResetPositions has to run before the next block can be moved through them.
 */
#include "audio_processor_buffer_set.h"

#include <algorithm>
#include <cstring>

namespace Media::AudioProcessing {

namespace {

// Makes one zeroed allocation and appends a pointer for each channel, plane k starting k * frames
// floats in: with 480 frames the second plane starts at float 480. The pointers are valid only
// while the returned buffer lives. On failure or zero frames the handle is empty and no plane is
// added.
media::AudioBufferHandle MakePlanar(const media::AudioFormat& format, int64_t frames, PlaneList& planes) {
  media::AudioFormat planar(format);
  planar.SetCodecType(media::PCM32FloatP);
  media::AudioBufferHandle buffer = media::AudioBuffer::CreateWithFrames(planar, frames);
  if (!buffer || buffer->GetFrameCount() != frames || frames == 0) return {};
  std::memset(buffer->GetData(), 0, buffer->GetDataSize());
  float* data = reinterpret_cast<float*>(buffer->GetData());
  for (uint32_t k = 0; k < planar.GetNumChans(); ++k) planes.push_back(data + k * frames);
  return buffer;
}

// Copies frames of each destination channel from the source channel of the same number;
// channels the source lacks are cleared.
void CopyPlanes(float* const* dst, size_t dstCount, int64_t dstOffset, const float* const* src,
                size_t srcCount, int64_t frames) {
  for (size_t k = 0; k < dstCount; ++k) {
    if (dst[k] == nullptr) continue;
    if (k < srcCount && src != nullptr && src[k] != nullptr)
      std::memcpy(dst[k] + dstOffset, src[k], frames * sizeof(float));
    else
      std::memset(dst[k] + dstOffset, 0, frames * sizeof(float));
  }
}

}  // namespace

AudioProcessorBufferSet::AudioProcessorBufferSet(int blockLengthMs, const media::AudioFormat& nearEnd,
                                                 const media::AudioFormat& out,
                                                 const media::AudioFormat& farEnd)
    : blockLengthMs_(blockLengthMs), rate_(nearEnd.GetSampleFreq()) {
  // At 48000 Hz a 10 ms block is 480 frames.
  frames_ = FramesFor(blockLengthMs, rate_);
  a_ = MakePlanar(nearEnd, frames_, nearPlanes_);
  b_ = MakePlanar(out, frames_, outPlanes_);
  c_ = MakePlanar(farEnd, frames_, farPlanes_);
  valid_ = a_ && b_ && c_;
}

// A set that failed to build counts as different, so it cannot pass as a match for any record.
bool AudioProcessorBufferSet::FormatsDiffer(const AudioProcessorInfo& info) const {
  if (!valid_) return true;
  return *a_->GetFormat() != info.nearEndFormat || *b_->GetFormat() != info.outputFormat ||
         *c_->GetFormat() != info.farEndFormat;
}

// Only the set's own buffer limits the count: at position 320 of 480, a request for 240 frames
// becomes 160. The caller's side is left to ConvertFrom, and both positions advance by the count
// it returns.
int64_t AudioProcessorBufferSet::Move(media::AudioBuffer& dst, media::AudioBuffer& src, int64_t frames,
                                      bool dstIsSet) {
  if (dstIsSet)
    frames = std::min<int64_t>(frames, dst.GetFrameCount() - dst.GetPts());
  else
    frames = std::min<int64_t>(frames, src.GetFrameCount() - src.GetPts());
  if (frames <= 0) return 0;  // a count of 0 would mean "all"
  const int64_t done = dst.ConvertFrom(src, dst.GetPts(), src.GetPts(), frames);
  dst.AdvancePts(done);
  src.AdvancePts(done);
  return done;
}

int64_t AudioProcessorBufferSet::ProcessBuffers(const media::AudioBufferHandle& nearEnd,
                                                const media::AudioBufferHandle& farEnd,
                                                const media::AudioBufferHandle& out, int ms) {
  if (!valid_) return 0;
  const bool inPlace = out && out.get() == nearEnd.get();
  // Taken before the near-end read below, which advances the position of a buffer shared by input
  // and output. Putting it back makes the output overwrite the span just read.
  const int64_t outStart = out ? out->GetPts().Get() : 0;
  if (nearEnd) Move(*a_, *nearEnd, FramesFor(ms, a_->GetSampleRate()), true);
  if (farEnd) Move(*c_, *farEnd, FramesFor(ms, c_->GetSampleRate()), true);
  if (!out) return 0;
  if (inPlace) out->SetPts(outStart);
  return Move(*out, *b_, FramesFor(ms, out->GetSampleRate()), false);
}

int64_t AudioProcessorBufferSet::ProcessChannels(const float* const* nearEnd, size_t nearCount,
                                                 const float* const* farEnd, size_t farCount,
                                                 float* const* out, size_t outCount, int positionMs, int ms) {
  if (!valid_) return 0;
  const int64_t offset = FramesFor(positionMs, rate_);
  // Clips the span to the block: at 48000 Hz, 4 ms at position 8 ms asks for 192 frames from frame
  // 384 and gets 96.
  const int64_t frames = std::min(FramesFor(ms, rate_), frames_ - offset);
  if (frames <= 0) return 0;
  // Input is copied before any output is written, so the caller may pass the same arrays for near
  // end and output.
  CopyPlanes(nearPlanes_.data(), nearPlanes_.size(), offset, nearEnd, nearCount, frames);
  a_->SetPts(offset + frames);
  CopyPlanes(farPlanes_.data(), farPlanes_.size(), offset, farEnd, farCount, frames);
  c_->SetPts(offset + frames);
  const size_t channels = std::min(outCount, outPlanes_.size());
  for (size_t k = 0; k < channels; ++k)
    if (out[k] != nullptr) std::memcpy(out[k], outPlanes_[k] + offset, frames * sizeof(float));
  return frames;
}

// Equal channel counts are copied one to one, a mono input goes to each output channel, and a mono
// output gets the average of the inputs. Other combinations, such as two in and six out, write
// nothing.
void AudioProcessorBufferSet::PassThrough() {
  const size_t in = nearPlanes_.size(), outCount = outPlanes_.size();
  if (!valid_ || in == 0 || outCount == 0 || frames_ == 0 || a_->GetData() == b_->GetData()) return;
  const size_t bytes = static_cast<size_t>(frames_) * sizeof(float);
  if (in == outCount) {
    for (size_t k = 0; k < in; ++k) std::memcpy(outPlanes_[k], nearPlanes_[k], bytes);
  } else if (outCount == 1) {
    const float scale = 1.0f / static_cast<float>(in);
    for (int64_t i = 0; i < frames_; ++i) {
      float sum = 0.0f;
      for (size_t k = 0; k < in; ++k) sum += nearPlanes_[k][i];
      outPlanes_[0][i] = sum * scale;
    }
  } else if (in == 1) {
    for (size_t k = 0; k < outCount; ++k) std::memcpy(outPlanes_[k], nearPlanes_[0], bytes);
  }
}

void AudioProcessorBufferSet::ProcessWithEngine(IAudioProcessorEngine& engine) {
  if (!valid_) return;
  // A plane the engine does not write is then silence and not the previous block.
  for (float* plane : outPlanes_) std::memset(plane, 0, static_cast<size_t>(frames_) * sizeof(float));
  engine.Process(nearPlanes_, farPlanes_, outPlanes_);
}

void AudioProcessorBufferSet::ResetPositions() {
  // Checked one by one, because a set that is not valid may still hold some of its buffers.
  if (a_) a_->SetPts(0);
  if (b_) b_->SetPts(0);
  if (c_) c_->SetPts(0);
}

}  // namespace Media::AudioProcessing
