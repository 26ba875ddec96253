/*
 * Supplies what the engines share: the settings copy, pass-through, the bypass decision, block
 * timing and log output. The plane-list overloads forward to the pointer ones, so a derived engine
 * changes both by overriding the pointer version. TryBypass returns true when it has handled the
 * block by pass-through, so processing is needed only on false. Its silence count carries over
 * from block to block, so it should see each block once and in order.
 */
#include "audio_processor_engine_impl.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/time_utils.h"

namespace Media::AudioProcessing {

namespace {

// Silent: the first sample truncates to 0 (magnitude below 1.0) and every sample has its bits.
bool IsConstantSilence(const float* plane, size_t frames) {
  // Any constant level below 1.0 in magnitude passes: -0.999 truncates to zero, 1.0 does not. The
  // samples are then compared by bits, so a plane mixing 0.0 and -0.0 is not constant.
  if (plane == nullptr || frames == 0 || std::trunc(plane[0]) != 0.0f) return false;
  const uint32_t first = std::bit_cast<uint32_t>(plane[0]);
  for (size_t i = 1; i < frames; ++i)
    if (std::bit_cast<uint32_t>(plane[i]) != first) return false;
  return true;
}

}  // namespace

const wchar_t* WebRtcErrorText(int code) {
  static const wchar_t* const kTexts[] = {L"Unspecified error",
                                          L"Creation failed",
                                          L"Unsupported component",
                                          L"Unsupported function",
                                          L"Null pointer",
                                          L"Bad parameter",
                                          L"Bad sample rate",
                                          L"Bad data length",
                                          L"Bad number channel",
                                          L"File error",
                                          L"Stream parameter not set",
                                          L"Not enabled",
                                          L"Bad stream parameter warning"};
  // Keeps the index inside the table: -1 maps to entry 0 and -13 to entry 12. The order of the
  // texts is therefore tied to the codes.
  if (code >= 0 || code < -13) return L"";
  return kTexts[-code - 1];
}

// The clock is held by reference and its address is given to the gate, so a clock passed in the
// options must outlive the engine. The silence limit is counted in blocks: 200 ms gives 20.
AudioProcessorEngineImpl::AudioProcessorEngineImpl(AudioProcEngine type, const AudioProcessorInfo& info,
                                                   const std::wstring& name,
                                                   const AudioProcessorOptions& options)
    : type_(type),
      info_(info),
      log_(cmn::GetProcessLog()),
      prefix_(name + L": "),
      clock_(options.clock ? *options.clock : cmn::SystemClock()),
      gate_(1, &clock_),
      durations_(L"STATISTICS: " + name + L".Dur (mks)"),
      silenceLimit_(info.DetectionPeriodMs / kEngineBlockLengthMs) {
  TakeWholeRecord(info);
  // Read once, so enabling the log stream later does not start the statistics of an existing
  // engine.
  statistics_ = log_ && log_->IsLogEnabled(L"AudioProcessor");
  // The factor is microseconds per counter tick: at 10,000,000 ticks a second it is 0.1.
  durations_.Init(1, 1000000.0 / static_cast<double>(cmn::GetPerfFrequency()));
}

// The base refuses each record and leaves its settings as they are; an engine that can be
// reconfigured has to override this.
ErrInfo AudioProcessorEngineImpl::Configure(const AudioProcessorInfo& info) {
  ErrInfo err = ERR_INFO_HERE("Media::AudioProcessing::AudioProcessorEngineImpl::Configure");
  err.SetErrorText(L"Audio processor engine is not implemented");
  return err;
}

// Takes no lock. Once the engine is shared between threads the caller should hold configureMutex_,
// under which GetInfo copies the record.
void AudioProcessorEngineImpl::TakeWholeRecord(const AudioProcessorInfo& info) {
  info_ = info;  // the settings
  info_.name = info.name;
  info_.outputFormat = info.outputFormat;
  info_.blockLengthMs = info.blockLengthMs;
  info_.worker = info.worker;
  info_.mode = info.mode;
  info_.skipWhenBusy = info.skipWhenBusy;
  info_.engine = info.engine;
}

AudioProcessorInfo AudioProcessorEngineImpl::GetInfo() const {
  os::MutexLock lock(configureMutex_);
  return info_;
}

// Multiplies before dividing, so 44100 Hz gives 441 frames; a fraction is cut off, as with 22050
// Hz, which gives 220.
size_t AudioProcessorEngineImpl::BlockFrames() const {
  return static_cast<size_t>(info_.nearEndFormat.GetSampleFreq()) * blockLengthMs_ / 1000;
}

void AudioProcessorEngineImpl::PassThrough(const PlaneList& out, const PlaneList& in) {
  PassThrough(out.data(), out.size(), in.data(), in.size());
}

void AudioProcessorEngineImpl::PassThrough(float* const* out, size_t outCount, const float* const* in,
                                           size_t inCount) {
  const size_t frames = BlockFrames();
  // The same first plane on both sides means the audio is already in place, and memcpy must not be
  // given overlapping memory.
  if (outCount == 0 || inCount == 0 || frames == 0 || out[0] == in[0]) return;
  if (outCount == inCount) {
    for (size_t k = 0; k < outCount; ++k) std::memcpy(out[k], in[k], frames * sizeof(float));
  } else if (outCount == 2 && inCount == 1) {
    std::memcpy(out[0], in[0], frames * sizeof(float));
    std::memcpy(out[1], in[0], frames * sizeof(float));
  } else if (outCount == 1 && inCount == 2) {
    // Halving keeps the mix in range: 0.3 and 0.1 give 0.2.
    for (size_t i = 0; i < frames; ++i) out[0][i] = (in[0][i] + in[1][i]) * 0.5f;
  }
}

void AudioProcessorEngineImpl::Process(const PlaneList& nearEnd, const PlaneList& farEnd,
                                       const PlaneList& out) {
  Process(nearEnd.data(), nearEnd.size(), farEnd.data(), farEnd.size(), out.data(), out.size());
}

bool AudioProcessorEngineImpl::TryBypass(const PlaneList& nearEnd, const PlaneList& farEnd,
                                         const PlaneList& out) {
  return TryBypass(nearEnd.data(), nearEnd.size(), farEnd.data(), farEnd.size(), out.data(), out.size());
}

bool AudioProcessorEngineImpl::TryBypass(const float* const* nearEnd, size_t nearCount,
                                         const float* const* farEnd, size_t farCount, float* const* out,
                                         size_t outCount) {
  // The high-pass filter alone does not make the engine process.
  if (!info_.EchoDetectorEnabled && !info_.EchoCancellerEnabled && !info_.NoiseSuppressionEnabled &&
      !info_.GainControllerEnabled && !info_.TransientSuppressionEnabled) {
    PassThrough(out, outCount, nearEnd, nearCount);
    return true;
  }
  if (!info_.SilenceDetectorEnabled) return false;
  const size_t frames = BlockFrames();
  const size_t channels = std::min<size_t>(info_.nearEndFormat.GetNumChans(), nearCount);
  bool someSilent = false;
  // One silent channel is enough to count the block as silent.
  for (size_t k = 0; k < channels && !someSilent; ++k) someSilent = IsConstantSilence(nearEnd[k], frames);
  if (!someSilent) {
    silentBlocks_ = 0;
    return false;
  }
  // With a limit of 100, silent blocks 1 to 100 are still processed and the 101st is the first
  // passed through. A block without silence sets the count back to 0.
  if (++silentBlocks_ > silenceLimit_) {
    PassThrough(out, outCount, nearEnd, nearCount);
    return true;
  }
  return false;
}

void AudioProcessorEngineImpl::StartBlockTiming() {
  if (statistics_) durations_.Start(static_cast<int64_t>(cmn::GetPerfCounter()));
}

void AudioProcessorEngineImpl::EndBlockTiming() {
  if (!statistics_) return;
  durations_.Step(static_cast<int64_t>(cmn::GetPerfCounter()));
  // Checked after the step, so the block that ends the period is part of its summary. With no
  // blocks coming in, no summary is written.
  if (gate_.IsNewPeriod()) durations_.LogAndReset();
}

void AudioProcessorEngineImpl::LogAt(int level, const std::wstring& text) const {
  if (log_) log_->Write(level, prefix_ + text);
}

}  // namespace Media::AudioProcessing
