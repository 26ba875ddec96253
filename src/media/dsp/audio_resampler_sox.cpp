/*
 * Converts interleaved audio between sample rates and formats with libsoxr and keeps the result in
 * a byte store until it is fetched. The two formats are set first, then Init builds the converter
 * from them. Process appends output to the store, and Drain appends what the converter still holds
 * at the end of the input. Read, or Peek followed by Consume, takes frames from the front. used_
 * counts the valid bytes, which start at offset 0 of store_; the vector's size is only its
 * capacity for output.
 */
#include "media/audio_resampler_sox.h"

#include <soxr.h>

#include <algorithm>
#include <cstring>

namespace dsp {

namespace {
constexpr size_t kSilenceBytes = 4096;
const uint8_t kSilence[kSilenceBytes] = {};
// libsoxr numbers each split type 4 above its interleaved twin, so this value can be added to a
// type, tested as a bit and masked off.
constexpr unsigned kSplit = 4;
// Bounds the conversion loops should libsoxr stop making progress.
constexpr int kMaxPasses = 1000;
}  // namespace

std::shared_ptr<AudioResamplerSoX> AudioResamplerSoX::Create() {
  return std::shared_ptr<AudioResamplerSoX>(new AudioResamplerSoX());
}

AudioResamplerSoX::~AudioResamplerSoX() {
  if (handle_) soxr_delete(handle_);
}

// Drops the converter, the stored output and both formats, but keeps the ratio settings. Formats
// and Init are needed again before Process works.
void AudioResamplerSoX::Reset() {
  if (handle_) soxr_delete(handle_);
  handle_ = nullptr;
  in_ = Side{};
  out_ = Side{};
  used_ = 0;
}

bool AudioResamplerSoX::SetSide(Side& side, unsigned rate, unsigned channels, unsigned bits, bool is_float,
                                bool planar) {
  // These defaults are written before the format is checked, so a rejected format leaves the side
  // at 32-bit integer with 4-byte samples and the new rate, not at its former values.
  side.sample_bytes = 4;
  side.type = SOXR_INT32_I;
  side.rate = rate;
  // Zero keeps the channel count set earlier; if there was none, Init makes it 2.
  if (channels != 0) side.channels = channels;
  const unsigned base = planar ? kSplit : 0;
  unsigned type;
  if (is_float && bits == 32)
    type = SOXR_FLOAT32_I;
  else if (is_float && bits == 64)
    type = SOXR_FLOAT64_I;
  else if (!is_float && bits == 16)
    type = SOXR_INT16_I;
  else if (!is_float && bits == 32)
    type = SOXR_INT32_I;
  else
    return false;
  side.type = base + type;
  side.sample_bytes = bits / 8;
  return true;
}

bool AudioResamplerSoX::SetInputFormat(unsigned rate, unsigned channels, unsigned bits, bool is_float,
                                       bool planar) {
  return SetSide(in_, rate, channels, bits, is_float, planar);
}

bool AudioResamplerSoX::SetOutputFormat(unsigned rate, unsigned channels, unsigned bits, bool is_float,
                                        bool planar) {
  return SetSide(out_, rate, channels, bits, is_float, planar);
}

bool AudioResamplerSoX::Init(size_t prime_frames, bool variable_ratio, double ratio_headroom) {
  if (in_.channels == 0) in_.channels = 2;
  if (out_.channels == 0) out_.channels = 2;
  used_ = 0;
  if (in_.channels != out_.channels) return false;
  // Process takes one interleaved block and the store holds interleaved frames: a split layout is
  // only the same bytes for one channel.
  const bool split = (in_.type | out_.type) & kSplit;
  if (split && in_.channels != 1) return false;
  // libsoxr accepts unset rates but then crashes in soxr_process.
  if (!(in_.rate > 0.0) || !(out_.rate > 0.0)) return false;
  if (handle_) soxr_delete(handle_);
  handle_ = nullptr;
  headroom_ = ratio_headroom;
  variable_ratio_ = variable_ratio;
  // The split bit is removed because libsoxr expects an array of channel pointers for split data,
  // whereas Process passes one plain block.
  const soxr_io_spec_t io = soxr_io_spec(static_cast<soxr_datatype_t>(in_.type & ~kSplit),
                                         static_cast<soxr_datatype_t>(out_.type & ~kSplit));
  const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, variable_ratio ? SOXR_VR : 0);
  const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
  soxr_error_t err = nullptr;
  handle_ = soxr_create(in_.rate, out_.rate, in_.channels, &err, &io, &q, &rt);
  if (err || !handle_) {
    if (handle_) soxr_delete(handle_);
    handle_ = nullptr;
    return false;
  }
  // A ratio given to SetRatio before Init was only stored, and takes effect here at once, without
  // a slew.
  if (variable_ratio_) soxr_set_io_ratio(handle_, ratio_, 0);
  delay_ = soxr_delay(handle_);
  // This has to come last, since priming runs through Process, which needs the converter. The
  // output it yields stays in the store ahead of the real audio.
  PushSilence(prime_frames);
  return true;
}

uint64_t AudioResamplerSoX::EstimateOutputFrames(size_t n, double in_rate, double out_rate,
                                                 bool variable_ratio, double headroom) {
  // The added 1 covers a fractional frame lost by truncation. 480 frames from 48000 to 44100 give
  // 441 + 1 = 442, and a variable ratio with headroom 2.0 doubles that to 884.
  auto e = static_cast<uint64_t>(static_cast<double>(n) * out_rate / in_rate + 1.0);
  if (variable_ratio) e = static_cast<uint64_t>(static_cast<double>(e) * headroom);
  return e;
}

// Makes room behind the valid bytes without changing used_. Growing by at least half keeps
// reallocations rare, but a resize moves the data, so pointers into the store must be fetched
// again.
uint8_t* AudioResamplerSoX::GrowStore(size_t frames) {
  const size_t need = used_ + frames * OutFrameBytes();
  if (store_.size() < need) store_.resize(std::max(need, store_.size() + store_.size() / 2));
  return store_.data() + used_;
}

// Feeds the block until libsoxr has taken all of it, which may need several passes. Zero frames
// succeed even without a converter. On failure, output from earlier passes stays in the store.
bool AudioResamplerSoX::Process(const void* in, size_t frames) {
  if (frames == 0) return true;
  if (!handle_) return false;
  const size_t in_frame_bytes = size_t{in_.channels} * in_.sample_bytes;
  const size_t out_frame_bytes = OutFrameBytes();
  const uint64_t room0 =
      OutputRoomFrames(EstimateOutputFrames(frames, in_.rate, out_.rate, variable_ratio_, headroom_));
  auto src = static_cast<const uint8_t*>(in);
  size_t remaining = frames;
  size_t room = room0;
  GrowStore(room);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (room == 0) {
      // More output than estimated (a ratio beyond the headroom): make room rather than drop input.
      GrowStore(room0);
      room = room0;
    }
    size_t idone = 0, odone = 0;
    // The write address is computed afresh in each pass, because GrowStore may have moved the
    // store and used_ has advanced.
    const soxr_error_t err =
        soxr_process(handle_, src, remaining, &idone, store_.data() + used_, room, &odone);
    if (err) return false;
    if (odone > room || idone > remaining) return false;  // "SoX resampler: internal processing error"
    used_ += odone * out_frame_bytes;
    if (idone == remaining) return true;
    src += idone * in_frame_bytes;
    remaining -= idone;
    room -= odone;
  }
  return false;
}

void AudioResamplerSoX::PushSilence(size_t frames) {
  const size_t frame_bytes = size_t{in_.channels} * in_.sample_bytes;
  if (frames == 0 || frame_bytes == 0) return;
  // Whole frames that fit in the scratch block: 1024 for 4-byte frames. A frame larger than the
  // block gives 0, and then nothing is pushed.
  const size_t chunk = kSilenceBytes / frame_bytes;
  if (chunk == 0) return;
  if (frames >= chunk) {
    for (size_t k = 0; k < frames / chunk; ++k) Process(kSilence, chunk);
    if (frames % chunk) Process(kSilence, frames % chunk);
  } else {
    Process(kSilence, frames);
  }
}

bool AudioResamplerSoX::Drain() {
  if (!handle_) return true;
  const size_t frame_bytes = OutFrameBytes();
  // Flush until libsoxr leaves part of the room unused, which means it holds nothing more.
  const size_t room = std::max<size_t>(1024, static_cast<size_t>(delay_) * 2 + 64);
  // Remembered so that a failed flush takes back what its earlier passes appended.
  const size_t before = used_;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    GrowStore(room);
    size_t odone = 0;
    // A null input tells libsoxr that the signal has ended, so it releases the frames held in its
    // filters.
    const soxr_error_t err = soxr_process(handle_, nullptr, 0, nullptr, store_.data() + used_, room, &odone);
    if (err || odone > room) {
      used_ = before;
      return false;
    }
    used_ += odone * frame_bytes;
    if (odone < room) return true;
  }
  return true;
}

size_t AudioResamplerSoX::GetAvailableFrames() {
  const size_t frame_bytes = OutFrameBytes();
  // Without a channel count a frame has 0 bytes; the test avoids dividing by zero.
  return frame_bytes ? used_ / frame_bytes : 0;
}

bool AudioResamplerSoX::Read(void* dst, size_t frames) {
  const size_t available = GetAvailableFrames();
  // An empty store is refused even for a request of 0 frames.
  if (available == 0 || available < frames) return false;
  const size_t bytes = frames * OutFrameBytes();
  std::memcpy(dst, store_.data(), bytes);
  // The remainder moves to the front because the valid bytes must start at offset 0. The ranges
  // can overlap, hence memmove.
  std::memmove(store_.data(), store_.data() + bytes, used_ - bytes);
  used_ -= bytes;
  return true;
}

// The pointer refers to the store itself, so it holds only until a call that grows or shifts the
// store.
const void* AudioResamplerSoX::Peek(size_t frames) {
  const size_t available = GetAvailableFrames();
  if (available == 0 || available < frames) return nullptr;
  return store_.data();
}

bool AudioResamplerSoX::Consume(size_t frames) {
  if (GetAvailableFrames() < frames) {
    // Unlike Read, which leaves the store alone, asking for too much here discards everything
    // stored.
    used_ = 0;
    return false;
  }
  const size_t bytes = frames * OutFrameBytes();
  std::memmove(store_.data(), store_.data() + bytes, used_ - bytes);
  used_ -= bytes;
  return true;
}

// Discards the audio in the converter and the store but keeps the converter, so processing can go
// on without Init.
void AudioResamplerSoX::Clear() {
  if (handle_) soxr_clear(handle_);
  used_ = 0;
}

// The ratio is kept even when there is no converter or it runs at a fixed ratio; a later Init with
// a variable ratio applies it.
bool AudioResamplerSoX::SetRatio(double ratio, size_t slew) {
  ratio_ = ratio;
  if (variable_ratio_ && handle_) soxr_set_io_ratio(handle_, ratio, slew);
  return true;
}

}  // namespace dsp
