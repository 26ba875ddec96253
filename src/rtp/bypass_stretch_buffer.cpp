/*
 * Passes audio from a pushing side to a pulling side through a ring of interleaved floats, without
 * changing its speed, while silence put in front gives the stream its target delay. Each push
 * first goes through CheckPush, which may prime the ring or cut it back, and then writes directly
 * or by way of interleavedScratch_. Both pulls go through PullLocked, which hands over a whole
 * block or none of it. The ring and interleavedScratch_ are used only under mutex_. A push can
 * return false although its audio was stored, because false also reports priming and overflow.
 */
#include "rtp/bypass_stretch_buffer.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "base/string_format.h"
#include "base/string_utils.h"
#include "rtp/media_metric_ids.h"

namespace Media {

// Milliseconds become frames by multiplying in 64 bits before dividing, which avoids overflow and
// keeps low rates exact: 20 ms is 960 frames at 48000 Hz and 16 frames at 800 Hz.
BypassStretchBuffer::BypassStretchBuffer(metrics::Registry& registry,
                                         const std::map<std::string, std::string>& labels,
                                         const BypassStretchBufferParams& params)
    : log_(cmn::GetProcessLog()),
      prefix_(params.name + L".Bypass"),
      logOn_(params.log),
      rate_(params.rate),
      channels_(params.channels),
      targetFrames_(uint64_t{params.target} * params.rate / 1000),
      sizeFrames_(uint64_t{params.size} * params.rate / 1000),
      format_(media::PCM32Float, params.rate, params.channels) {
  try {
    sizeStat_.family = &registry.Add<SizeStat>("buffer_size", "Stretch buffer size statistics (ms)", labels);
    sizeStat_.Register({metrics::media_ids::kParamBufferSize});
  } catch (const std::exception& e) {
    // A failed registration is only logged and the audio path goes on; RecordPull tests sizeStat_
    // before using it.
    Log(0, prefix_ + L": " + cmn::Utf8ToWide(e.what()));
  }
  os::MutexLock lock(mutex_);
  ring_.Reserve(channels_ * sizeFrames_);
  media::AudioFormat planar(format_);
  planar.SetCodecType(media::PCM32FloatP);
  planarScratch_ = media::AudioBuffer::CreateWithFrames(planar, static_cast<int64_t>(sizeFrames_));
  interleavedScratch_ = media::AudioBuffer::CreateWithFrames(format_, static_cast<int64_t>(sizeFrames_));
  if (logOn_) Log(5, prefix_ + L": Creating BP stretch buffer ");
  Prefill();
}

BypassStretchBuffer::~BypassStretchBuffer() = default;

void BypassStretchBuffer::Log(int level, const std::wstring& text) const {
  if (log_) log_->Write(level, text);
}

uint64_t BypassStretchBuffer::CapacityFramesLocked() const { return channels_ ? ring_.Capacity() / channels_ : 0; }

uint64_t BypassStretchBuffer::GetCapacityFrames() {
  os::MutexLock lock(mutex_);
  return CapacityFramesLocked();
}

// Tells whether samples can be copied between the buffer and the ring as they lie. With one
// channel planar and interleaved memory are the same, so planar mono qualifies and planar stereo
// does not.
bool BypassStretchBuffer::IsDirect(const media::AudioBuffer& buffer) const {
  const media::AudioCodecType type = buffer.GetCodecType();
  const uint32_t channels = buffer.GetChannelCount();
  // A caller's memory is used as it is only at the stream's channel count; anything else converts.
  return channels == channels_ && (type == media::PCM32Float || (type == media::PCM32FloatP && channels == 1));
}

// Tops the ring up with silence to the target and adds only what is missing, so a ring already at
// the target is left alone. The caller holds mutex_.
void BypassStretchBuffer::Prefill() {
  const uint64_t wanted = channels_ * targetFrames_;
  if (ring_.Count() >= wanted) return;
  ring_.WriteFrom(
      [](float* dst, size_t n, size_t) {
        std::fill(dst, dst + n, 0.0f);
        return true;
      },
      wanted - ring_.Count());
}

// The return value says whether the caller may go on to write, while ok turns false for anything
// but a plain append. A block larger than the whole ring is rejected with the ring unchanged. An
// empty ring is primed first, so 480 frames pushed after an underflow at 48 kHz with a 20 ms
// target leave 960 + 480. The caller holds mutex_.
bool BypassStretchBuffer::CheckPush(int64_t frames, bool& ok) {
  const uint64_t capacityFrames = CapacityFramesLocked();
  if (frames < 0 || static_cast<uint64_t>(frames) > capacityFrames) {
    Log(0, StringFormat(L"%ls: Trying to push %d samples with max capacity of %d samples.", prefix_.c_str(),
                        static_cast<int>(frames), static_cast<int>(capacityFrames)));
    ok = false;
    return false;
  }
  if (ring_.Count() == 0) {
    Prefill();
    ok = false;
  }
  if (ring_.Free() / (channels_ ? channels_ : 1) >= static_cast<uint64_t>(frames)) return true;
  const uint64_t keep = channels_ * targetFrames_;
  // The oldest samples go and the newest stay: a full ring of 2880 frames with a target of 960
  // loses 1920. The comparison keeps the unsigned subtraction from wrapping when less than the
  // target is stored.
  if (ring_.Count() > keep) ring_.DropFront(ring_.Count() - keep);
  ok = false;
  if (logOn_) Log(0, prefix_ + L": Total overflow");
  return true;
}

bool BypassStretchBuffer::PushBuffer(const media::AudioBuffer& buffer) {
  if (!buffer.IsValid()) return false;
  const int64_t frames = buffer.GetFrameCount();
  bool ok = true;
  os::MutexLock lock(mutex_);
  if (!CheckPush(frames, ok)) return ok;
  const size_t samples = static_cast<size_t>(frames) * channels_;
  if (IsDirect(buffer)) {
    ring_.Write(reinterpret_cast<const float*>(buffer.GetData()), samples);
    return ok;
  }
  // Other sample formats, layouts and channel counts are converted to the stream's format first; a
  // conversion that covers fewer than all frames writes nothing to the ring.
  if (!interleavedScratch_ || !interleavedScratch_->ResizeFrames(frames) ||
      interleavedScratch_->ConvertFrom(buffer, 0, 0, frames) != frames)
    return false;
  ring_.Write(reinterpret_cast<const float*>(interleavedScratch_->GetData()), samples);
  return ok;
}

bool BypassStretchBuffer::PushWriter(const SampleWriter& writer, const media::SampleCounter& frames) {
  if (!writer || frames <= 0) return false;
  bool ok = true;
  os::MutexLock lock(mutex_);
  if (!CheckPush(frames, ok) || channels_ == 0) return ok;
  const uint32_t channels = channels_;
  ring_.WriteFrom(
      [&](float* dst, size_t n, size_t offset) {
        // The ring counts samples and the writer counts frames, so 20 samples of stereo are
        // announced as 10 frames. The writer runs with mutex_ held, so pulls wait until it
        // returns.
        writer(dst, static_cast<int64_t>(n / channels), static_cast<int64_t>(offset / channels),
               dsp::AudioChannelPlacement::Interleaved, std::nullopt);
        return true;
      },
      static_cast<size_t>(frames) * channels);
  return ok;
}

bool BypassStretchBuffer::PushPlanar(const float* planes, const media::SampleCounter& frames) {
  if (!planes || frames <= 0) return false;
  bool ok = true;
  os::MutexLock lock(mutex_);
  if (!CheckPush(frames, ok)) return ok;
  // The planes lie one after another, each as long as the block, and are interleaved here because
  // the ring holds interleaved samples only.
  if (!interleavedScratch_ || interleavedScratch_->WriteFloat(planes, frames, channels_, true) != frames)
    return false;
  ring_.Write(reinterpret_cast<const float*>(interleavedScratch_->GetData()), static_cast<size_t>(frames) * channels_);
  return ok;
}

// Failure comes in two kinds. A refusal, for an invalid buffer or a request beyond the ring's
// capacity, sets refused and touches neither the ring nor the output. An underflow leaves refused
// false and fills the output with silence.
bool BypassStretchBuffer::PullLocked(media::AudioBuffer& out, bool& refused) {
  refused = false;
  if (!out.IsValid()) {
    refused = true;
    return false;
  }
  const int64_t frames = out.GetFrameCount();
  // The need is counted in the stream's channels, not the destination's: 480 frames into a mono
  // buffer still take 960 samples from a stereo ring.
  const uint64_t wanted = static_cast<uint64_t>(frames) * channels_;
  if (ring_.Capacity() < wanted) {
    Log(0, StringFormat(L"%ls: Trying to pull %d samples with max capacity of %d samples.", prefix_.c_str(),
                        static_cast<int>(frames), static_cast<int>(CapacityFramesLocked())));
    refused = true;
    return false;
  }
  if (ring_.Count() < wanted) {
    // A remainder too short for the block is thrown away, so the next push finds the ring empty
    // and primes it again. Asking for 1000 frames with 960 stored gives 1000 silent frames and an
    // empty ring.
    ring_.DropFront(ring_.Count());
    out.SilenceChannels(0xFFFFFFFFu);
    return false;
  }
  if (IsDirect(out)) {
    ring_.Read(reinterpret_cast<float*>(out.GetData()), 0, wanted);
  } else {
    if (!interleavedScratch_ || !interleavedScratch_->ResizeFrames(frames)) return false;
    ring_.Read(reinterpret_cast<float*>(interleavedScratch_->GetData()), 0, wanted);
    out.ConvertFrom(*interleavedScratch_, 0, 0, frames);
  }
  // Reading only copies, so the samples are removed here, and before RecordPull, which records the
  // fill left after the block.
  ring_.DropFront(wanted);
  RecordPull(frames);
  return true;
}

bool BypassStretchBuffer::PullBuffer(media::AudioBuffer& out) {
  bool refused;
  os::MutexLock lock(mutex_);
  return PullLocked(out, refused);
}

bool BypassStretchBuffer::PullPlanar(float* planes, const media::SampleCounter& frames) {
  if (!planes || frames <= 0 || !planarScratch_ || !planarScratch_->ResizeFrames(frames)) return false;
  bool refused;
  bool ok;
  {
    os::MutexLock lock(mutex_);
    ok = PullLocked(*planarScratch_, refused);
  }
  // A refused pull leaves the caller's memory as it was.
  if (refused) return false;
  // On underflow this copies the silence that PullLocked put into the scratch block, so the caller
  // gets defined samples together with the false result.
  planarScratch_->ReadFloat(planes, channels_, true);
  if (!ok && logOn_) Log(0, prefix_ + L": Total underflow");
  return ok;
}

void BypassStretchBuffer::RecordPull(int64_t frames) {
  // Whole milliseconds per block; a rate under 1000 Hz counts by the exact rate instead.
  const uint32_t perMs = rate_ / 1000;
  // At 48000 Hz a block of 480 frames counts as 480 / 48 = 10 ms. At 800 Hz rate_ / 1000 is 0 and
  // cannot be a divisor, so 40 frames count as 40 * 1000 / 800 = 50 ms.
  pulledMs_ += perMs ? static_cast<double>(frames / perMs) : (rate_ ? frames * 1000.0 / rate_ : 0.0);
  // The statistic starts over once more than a second of audio was pulled: with 10 ms blocks the
  // 100th only reaches 1000, so the 101st resets it and is the first value of the new span.
  if (pulledMs_ > 1000.0) {
    pulledMs_ = 0;
    if (sizeStat_) sizeStat_->Reset();
  }
  if (sizeStat_ && channels_) sizeStat_->Add(static_cast<double>(ring_.Count() / channels_));
}

// The priming silence counts as fill too, so a new buffer reports its target and not zero.
media::SampleCounter BypassStretchBuffer::GetFillFrames() {
  os::MutexLock lock(mutex_);
  return channels_ ? static_cast<int64_t>(ring_.Count() / channels_) : 0;
}

void BypassStretchBuffer::SetTextCallback(StretchTextCallback callback) {
  os::MutexLock lock(mutex_);
  textCallback_ = std::move(callback);
}

void BypassStretchBuffer::SetErrorTextCallback(StretchTextCallback callback) {
  os::MutexLock lock(mutex_);
  errorTextCallback_ = std::move(callback);
}

}  // namespace Media
