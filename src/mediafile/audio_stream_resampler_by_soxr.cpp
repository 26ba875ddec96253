/*
 * Resamples PCM audio on demand: a pull takes buffers from the source, feeds them to the SoX
 * engine and returns output in chunks of a fixed frame count. Changes of type, rates, channels or
 * source just store values and set reinit_, and the next pull rebuilds the engine from them.
 * Output times are counted in frames at the output rate, starting from the time of the first input
 * after a rebuild. Buffers the node cannot take are returned to the caller as they came.
 */
#include "mediafile/audio_stream_resampler_by_soxr.h"

#include "media/audio_resampler_sox.h"

namespace media {

std::shared_ptr<AudioStreamResamplerBySoXr> AudioStreamResamplerBySoXr::Create() {
  return std::shared_ptr<AudioStreamResamplerBySoXr>(new AudioStreamResamplerBySoXr());
}

AudioStreamResamplerBySoXr::AudioStreamResamplerBySoXr() { Reset(); }

AudioStreamResamplerBySoXr::~AudioStreamResamplerBySoXr() = default;

// AudioCodecUndefined queries the current type without changing anything. A planar or MSB-first
// request clears the agreed type, while a non-PCM request or a stream that is not accepted leaves
// it as it was.
AudioCodecType AudioStreamResamplerBySoXr::NegotiateAudioType(AudioCodecType requested,
                                                             const std::shared_ptr<MediaStreamDesc>& stream) {
  if (requested == AudioCodecUndefined)
    return stream_ && !IsEmptyStreamDesc(stream) && IsSameStream(stream_, stream) ? processingType_
                                                                                   : AudioCodecUndefined;
  if (!IsPcmAudioCodecType(requested)) return AudioCodecUndefined;
  const SampleTypeInfo& info = GetSampleTypeInfo(requested);
  if (info.isPlanar || info.isMsbFirst) {
    processingType_ = AudioCodecUndefined;
    return AudioCodecUndefined;
  }
  if (!AcceptStreamDesc(stream_, stream)) return AudioCodecUndefined;
  processingType_ = requested;
  engineFloat_ = info.isFloat;
  const uint32_t bits = static_cast<uint32_t>(info.bitsPerSample);
  // The engine is run with 32 or 64 bits for float and 16 or 32 for fixed point. Other widths are
  // widened, so 8-bit and 24-bit fixed samples go in as 32-bit.
  if (engineFloat_)
    engineBits_ = bits == 32 || bits == 64 ? bits : 64;
  else
    engineBits_ = bits == 16 || bits == 32 ? bits : 32;
  reinit_ = true;
  return requested;
}

bool AudioStreamResamplerBySoXr::SetResampleParams(uint32_t channels, uint32_t inputRate, uint32_t outputRate) {
  if (channels == 0 || inputRate == 0 || outputRate == 0) return false;
  channels_ = channels;
  inputRate_ = inputRate;
  outputRate_ = outputRate;
  reinit_ = true;
  return true;
}

// Returns the chunk size in effect, so a refused request shows the old one: after Reset, asking
// for 0 gives 1024. The engine need not be rebuilt, since the size is read at each pull.
int64_t AudioStreamResamplerBySoXr::SetOutputBufferFrames(int64_t frames,
                                                          const std::shared_ptr<MediaStreamDesc>& stream) {
  if (AcceptStreamDesc(stream_, stream) && frames > 0) outputChunk_ = frames;
  return outputChunk_;
}

void AudioStreamResamplerBySoXr::SetSource(std::shared_ptr<IMediaSource> source) {
  // Setting the same source again must not discard what the engine has buffered.
  if (source == source_) return;
  source_ = std::move(source);
  if (source_) reinit_ = true;
}

void AudioStreamResamplerBySoXr::SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) {
  if (mediaType == kMediaStreamAudio) stream_ = CloneStreamDesc(stream);
}

void AudioStreamResamplerBySoXr::Reset() {
  source_.reset();
  inputRate_ = outputRate_ = channels_ = 0;
  processingType_ = PCM32Float;
  // Zero bits mark that no type has been negotiated, which makes Reinit fail although
  // processingType_ already has a value.
  engineBits_ = 0;
  engineFloat_ = false;
  outputChunk_ = 1024;
  outputFormat_.reset();
  engineFormat_.reset();
  outputPosition_ = 0;
  stream_.reset();
  engine_ = dsp::AudioResamplerSoX::Create();
  reinit_ = true;
}

// Keeps all settings and the source. The zero position is provisional, as the next input accepted
// sets it anew.
void AudioStreamResamplerBySoXr::Restart() {
  outputPosition_ = 0;
  reinit_ = true;
}

// On failure reinit_ stays set, so the next pull tries again, and GetMediaData returns empty
// without touching the source.
bool AudioStreamResamplerBySoXr::Reinit() {
  engine_->Clear();
  if (channels_ != 0 && engineBits_ != 0 &&
      engine_->SetInputFormat(inputRate_, channels_, engineBits_, engineFloat_, false) &&
      engine_->SetOutputFormat(outputRate_, channels_, engineBits_, engineFloat_, false) &&
      engine_->Init(0, false, 2.0)) {
    reinit_ = false;
    outputFormat_ = std::make_shared<AudioFormat>(processingType_, outputRate_, channels_);
    // The engine's own type when the processing type is narrower than the engine (8 or 24 bits).
    const AudioCodecType engineType = engineFloat_ ? processingType_ : engineBits_ == 16 ? PCM16Fixed : PCM32Fixed;
    engineFormat_ = std::make_shared<AudioFormat>(engineType, inputRate_, channels_);
  }
  return !reinit_;
}

// Finished output is served before more input is pulled. With 1024-frame chunks and 441-frame
// inputs going from 44100 to 48000 Hz, an input yields about 480 frames, so at least three are
// needed for the first chunk.
MediaBuffer AudioStreamResamplerBySoXr::GetMediaData() {
  if (!source_ || !engine_) return {};
  // Saved before Reinit clears the flag, because the time can be taken only once an input arrives.
  bool resync = reinit_;
  if (reinit_ && !Reinit()) return {};
  for (;;) {
    if (engine_->GetAvailableFrames() >= static_cast<uint64_t>(outputChunk_)) {
      if (const void* frames = engine_->Peek(static_cast<size_t>(outputChunk_))) {
        AudioBufferHandle out = AudioBuffer::CreateWithFrames(outputFormat_, outputChunk_);
        if (!out) return {};
        // Converts from the engine's width to the negotiated type, for example from 32 to 24 bits.
        const int64_t written = out->Write(frames, static_cast<int>(engineBits_), engineFloat_, outputChunk_,
                                           channels_, false);
        // Peek leaves the frames in the engine, so they are released only after they have been
        // copied.
        engine_->Consume(static_cast<size_t>(written));
        out->SetPts(outputPosition_);
        outputPosition_ += written;
        MediaBuffer result;
        result.audio = std::move(out);
        result.stream = stream_;
        return result;
      }
    }
    // The empty buffer at the end of the source also leaves by the return below, and a remainder
    // shorter than one chunk stays in the engine.
    MediaBuffer b = source_->GetMediaData();
    // A buffer of another channel count would make the engine read past it.
    if (!b.audio || !AcceptStreamDesc(stream_, b.stream) || b.audio->GetChannelCount() != channels_) return b;
    AudioBufferHandle in = b.audio;
    if (in->GetCodecType() != engineFormat_->GetCodecType()) {
      in = AudioBuffer::CreateWithFrames(
          std::make_shared<AudioFormat>(engineFormat_->GetCodecType(), b.audio->GetSampleRate(), channels_),
          b.audio->GetFrameCount());
      if (!in || in->ConvertFrom(*b.audio, 0, 0) != b.audio->GetFrameCount()) return {};
    }
    if (!in->GetData() || in->GetFrameCount() <= 0) return {};
    if (!engine_->Process(in->GetData(), static_cast<size_t>(in->GetFrameCount()))) return {};
    if (resync) {
      SampleTime position(0, outputRate_);
      // Rescales the input time to the output rate: 441000 frames at 44100 Hz are 10 s, which
      // gives 480000 at 48000 Hz. Later inputs do not move the position, so output times run on
      // without gaps.
      position.Assign(b.audio->GetPtsTime());
      outputPosition_ = position.count;
      resync = false;
    }
  }
}

}  // namespace media
