/*
 * Changes the channel count of PCM audio pulled from a source. NegotiateAudioType picks the output
 * type and a floating point type to mix in, SetChannels supplies the counts, and RebuildFormats
 * turns both into formats. GetMediaData fills in what is still unknown from the buffer, rebuilds
 * when reinit_ is set and calls MixBuffer, which converts to the mixing type, mixes and converts
 * to the output type.
 */
#include "mediafile/audio_stream_channel_mixer.h"

namespace media {

AudioCodecType AudioStreamChannelMixerBase::NegotiateAudioType(AudioCodecType requested,
                                                              const std::shared_ptr<MediaStreamDesc>& stream) {
  // An undefined request is a query: it reports the current mixing type for the matching stream
  // and changes nothing.
  if (requested == AudioCodecUndefined)
    return stream_ && !IsEmptyStreamDesc(stream) && IsSameStream(stream_, stream) ? processingType_
                                                                                   : AudioCodecUndefined;
  if (!IsPcmAudioCodecType(requested)) return AudioCodecUndefined;
  const SampleTypeInfo& info = GetSampleTypeInfo(requested);
  if (info.isPlanar || info.isMsbFirst) {
    // Planar and big-endian samples are refused, and the types from an earlier negotiation are
    // dropped with them.
    processingType_ = outputType_ = AudioCodecUndefined;
    return AudioCodecUndefined;
  }
  if (!AcceptStreamDesc(stream_, stream)) return AudioCodecUndefined;
  outputType_ = processingType_ = requested;
  if (requested != PCM32Float && requested != PCM64Float)
    processingType_ = info.bitsPerSample < 25 ? PCM32Float : PCM64Float;
  RebuildFormats();
  return requested;
}

bool AudioStreamChannelMixerBase::SetChannels(uint32_t inputChannels, uint32_t outputChannels, uint32_t sampleRate) {
  // Zero means "leave as it is". Only the output count decides the result, because the input count
  // and the rate can still come from the first buffer.
  if (inputChannels) inputChannels_ = inputChannels;
  if (outputChannels) outputChannels_ = outputChannels;
  if (sampleRate) sampleRate_ = sampleRate;
  RebuildFormats();
  return outputChannels_ != 0;
}

bool AudioStreamChannelMixerBase::RebuildFormats() {
  if (inputChannels_ == 0 || sampleRate_ == 0 || outputChannels_ == 0) {
    // The flag stays set, so GetMediaData tries again once a buffer has supplied the missing
    // values.
    reinit_ = true;
    return false;
  }
  mixFormat_ = std::make_shared<AudioFormat>(processingType_, sampleRate_, outputChannels_);
  monoFormat_ = std::make_shared<AudioFormat>(processingType_, sampleRate_, 1);
  threeChannelFormat_ = std::make_shared<AudioFormat>(processingType_, sampleRate_, 3);
  // Sharing the same object is the signal MixBuffer uses to skip the final conversion.
  outputFormat_ = processingType_ == outputType_ ? mixFormat_
                                                 : std::make_shared<AudioFormat>(outputType_, sampleRate_, outputChannels_);
  reinit_ = false;
  return true;
}

int64_t AudioStreamChannelMixerBase::SetOutputBufferFrames(int64_t frames,
                                                           const std::shared_ptr<MediaStreamDesc>& stream) {
  if (!AcceptStreamDesc(stream_, stream) || !source_) return 0;
  return source_->SetOutputBufferFrames(frames, stream);
}

void AudioStreamChannelMixerBase::SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) {
  if (mediaType == kMediaStreamAudio) stream_ = CloneStreamDesc(stream);
}

void AudioStreamChannelMixerBase::Reset() {
  source_.reset();
  inputChannels_ = outputChannels_ = sampleRate_ = 0;
  // Without a negotiation, mixing and output both use 32-bit float. The counts are zero after a
  // reset, so SetChannels must give an output count before audio can be mixed.
  processingType_ = outputType_ = PCM32Float;
  mixFormat_.reset();
  monoFormat_.reset();
  threeChannelFormat_.reset();
  outputFormat_.reset();
  stream_.reset();
  reinit_ = true;
}

MediaBuffer AudioStreamChannelMixerBase::GetMediaData() {
  if (!source_) return {};
  MediaBuffer b = source_->GetMediaData();
  // Buffers that are not PCM or belong to another stream go on unchanged.
  if (!b.audio || !b.audio->IsPcm() || !AcceptStreamDesc(stream_, b.stream)) return b;
  if (sampleRate_ == 0) sampleRate_ = b.audio->GetSampleRate();
  // The buffer's own channel count is the input count, so every output sample is written.
  if (inputChannels_ != b.audio->GetChannelCount()) {
    inputChannels_ = b.audio->GetChannelCount();
    reinit_ = true;
  }
  if (reinit_ && !RebuildFormats()) return {};
  AudioBufferHandle out = MixBuffer(*b.audio);
  if (!out) return {};
  // Mixing keeps the number of frames, so the input's time stamp still fits.
  out->SetPts(b.audio->GetPts());
  MediaBuffer result;
  result.audio = std::move(out);
  result.stream = stream_;
  return result;
}

// Returns null for a kind other than 1, so callers must check the result.
std::shared_ptr<AudioStreamChannelMixer> AudioStreamChannelMixer::Create(int kind) {
  if (kind != 1) return nullptr;
  return std::shared_ptr<AudioStreamChannelMixer>(new AudioStreamChannelMixer());
}

template <typename T>
void AudioStreamChannelMixer::Mix(const T* in, T* out, int64_t frames) const {
  const uint32_t I = inputChannels_, O = outputChannels_;
  for (int64_t f = 0; f < frames; ++f, in += I, out += O) {
    // Tested first, so mono to mono also lands here and divides by one. RebuildFormats refuses a
    // zero input count, so the division is defined.
    if (O == 1) {
      T sum = 0;
      for (uint32_t c = 0; c < I; ++c) sum += in[c];
      out[0] = sum / static_cast<T>(I);
    } else if (I == 1) {
      for (uint32_t c = 0; c < O; ++c) out[c] = in[0];
    } else if (O == 2 && I == 6) {
      // Channels 2 to 4 are averaged and added to both sides: 0.3, 0 and 0.6 give m = 0.3 before
      // the gain. Channel 5 is left out.
      const T m = (in[2] + in[3] + in[4]) / static_cast<T>(3);
      out[0] = in[0] + m * static_cast<T>(kFoldGain);
      out[1] = in[1] + m * static_cast<T>(kFoldGain);
    } else {
      // Channels are copied by index: two into four gives the pair followed by two silent
      // channels, and six into four drops the last two.
      for (uint32_t c = 0; c < O; ++c) out[c] = c < I ? in[c] : T(0);
    }
  }
}

AudioBufferHandle AudioStreamChannelMixer::MixBuffer(const AudioBuffer& input) {
  const int64_t frames = input.GetFrameCount();
  auto inFormat = std::make_shared<AudioFormat>(processingType_, sampleRate_, inputChannels_);
  AudioBufferHandle in = AudioBuffer::CreateWithFrames(inFormat, frames);
  AudioBufferHandle mixed = AudioBuffer::CreateWithFrames(mixFormat_, frames);
  // A short conversion gives an empty handle, which GetMediaData turns into an empty result, so
  // half-filled audio is not passed on.
  if (!in || !mixed || in->ConvertFrom(input, 0, 0) != frames) return {};
  if (frames > 0) {
    if (processingType_ == PCM64Float)
      Mix(reinterpret_cast<const double*>(in->GetData()), reinterpret_cast<double*>(mixed->GetData()), frames);
    else
      Mix(reinterpret_cast<const float*>(in->GetData()), reinterpret_cast<float*>(mixed->GetData()), frames);
  }
  // Compares the pointers, not the contents; they are equal when RebuildFormats found the mixing
  // and output types to be the same.
  if (outputFormat_ == mixFormat_) return mixed;
  AudioBufferHandle out = AudioBuffer::CreateWithFrames(outputFormat_, frames);
  if (!out || (frames > 0 && out->ConvertFrom(*mixed, 0, 0) != frames)) return {};
  return out;
}

}  // namespace media
