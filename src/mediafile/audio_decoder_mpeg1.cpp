/*
 * Turns compressed audio buffers from a source into PCM buffers of a fixed frame count. The base
 * class negotiates the sample type, pulls from the source, fills a pending buffer and converts it
 * if the codec cannot produce the requested type; the MPEG class feeds and drains the codec. Types
 * have to be negotiated before the first compressed buffer is accepted, because that fixes the
 * decode format until a restart or reset.
 */
#include "mediafile/audio_decoder_mpeg1.h"

#include "media/mpeg_decoder.h"

namespace media {

namespace {

// Sample width for the choice of a type: a float type counts 8 bits less than it holds.
int EffectiveWidth(AudioCodecType t) {
  const SampleTypeInfo& info = GetSampleTypeInfo(t);
  return info.bitsPerSample - (info.isFloat ? 8 : 0);
}

}  // namespace

// An exact match wins. Otherwise the last suitable entry in the list is taken, or the first entry
// if none suits. A 24-bit fixed request with matching layout and byte order passes PCM32Float,
// which counts as 24 bits, and then settles on PCM32Fixed.
AudioCodecType AudioDecoderBase::ChooseDecodeType(AudioCodecType requested) {
  const AudioCodecType* list = GetSupportedOutputTypes();
  const SampleTypeInfo& want = GetSampleTypeInfo(requested);
  AudioCodecType candidate = list[0];
  for (const AudioCodecType* t = list; *t != AudioCodecUndefined; ++t) {
    if (*t == requested) return *t;
    if (t == list) continue;
    const SampleTypeInfo& have = GetSampleTypeInfo(*t);
    // A fixed type cannot stand in for a float request, and the candidate must be at least as wide
    // as the request.
    if (have.isPlanar == want.isPlanar && have.isMsbFirst == want.isMsbFirst && !(!have.isFloat && want.isFloat) &&
        EffectiveWidth(*t) >= want.bitsPerSample)
      candidate = *t;
  }
  return candidate;
}

AudioCodecType AudioDecoderBase::NegotiateAudioType(AudioCodecType requested,
                                                   const std::shared_ptr<MediaStreamDesc>& stream) {
  // An undefined request is a query: it returns the current output type for the same stream and
  // changes nothing.
  if (requested == AudioCodecUndefined)
    return stream_ && !IsEmptyStreamDesc(stream) && IsSameStream(stream_, stream) ? outputType_ : AudioCodecUndefined;
  // Once decodeFormat_ exists the type is locked, since the pending buffer was made with it.
  if (!IsPcmAudioCodecType(requested) || decodeFormat_ || !AcceptStreamDesc(stream_, stream))
    return AudioCodecUndefined;
  decodeType_ = ChooseDecodeType(requested);
  outputType_ = requested;
  return requested;
}

// Returns the chunk size in force, so a caller learns from the result whether its value was taken.
int64_t AudioDecoderBase::SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>& stream) {
  // A chunk of zero frames would give endless empty buffers.
  if (AcceptStreamDesc(stream_, stream) && frames > 0) outputChunk_ = frames;
  return outputChunk_;
}

void AudioDecoderBase::SetSource(std::shared_ptr<IMediaSource> source) {
  if (source == source_) return;
  source_ = std::move(source);
  Restart();
}

void AudioDecoderBase::SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) {
  if (mediaType == kMediaStreamAudio) stream_ = CloneStreamDesc(stream);
}

void AudioDecoderBase::Reset() {
  source_.reset();
  decodeType_ = outputType_ = PCM32Float;
  decodeFormat_.reset();
  outputFormat_.reset();
  outputChunk_ = kDefaultOutputChunk;
  pending_ = {};
  framesFilled_ = 0;
  nextPts_ = 0;
  stream_.reset();
}

// Clears the decoding progress and the codec but keeps the source, the negotiated types, the chunk
// size and the stream.
void AudioDecoderBase::Restart() {
  decodeFormat_.reset();
  outputFormat_.reset();
  pending_ = {};
  framesFilled_ = 0;
  nextPts_ = 0;
  ResetCodec();
}

// Decodes until a full chunk is ready. A buffer that is not audio for this stream is handed to the
// caller as it is, and the partly filled chunk waits in pending_ for the next call.
MediaBuffer AudioDecoderBase::GetMediaData() {
  if (!source_) return {};
  if (!decodeFormat_) {
    MediaBuffer b = source_->GetMediaData();
    const auto format = b.audio ? b.audio->GetFormat() : nullptr;
    // Without a channel count and a sample rate no PCM format can be made, so the buffer is passed
    // on and the next call tries again.
    if (!format || !AcceptStreamDesc(stream_, b.stream) || format->GetNumChans() == 0 || format->GetSampleFreq() == 0)
      return b;
    decodeFormat_ = std::make_shared<AudioFormat>(decodeType_, format->GetSampleFreq(), format->GetNumChans());
    if (outputType_ != decodeType_)
      outputFormat_ = std::make_shared<AudioFormat>(outputType_, format->GetSampleFreq(), format->GetNumChans());
    // The first accepted buffer sets the start time; from there the time advances by the frames
    // produced.
    nextPts_ = b.audio->GetPts();
    FeedCodec(*b.audio);
  }
  if (!pending_) {
    pending_ = AudioBuffer::CreateWithFrames(decodeFormat_, outputChunk_);
    if (!pending_) return {};
    pending_->SetPts(nextPts_);
    framesFilled_ = 0;
  }
  for (;;) {
    // Drains the codec before asking the source for more, because one compressed buffer may hold
    // enough for several chunks.
    framesFilled_ += DecodeInto(*pending_, framesFilled_, outputChunk_ - framesFilled_, decodeType_);
    if (framesFilled_ >= outputChunk_) break;
    MediaBuffer b = source_->GetMediaData();
    if (!b.audio || !AcceptStreamDesc(stream_, b.stream)) return b;
    FeedCodec(*b.audio);
  }
  // Taken from the pending buffer before it is released below. A chunk that starts at 1000 and
  // holds 1024 frames makes the next one start at 2024.
  nextPts_ = pending_->GetPts() + pending_->GetFrameCount();
  AudioBufferHandle out = pending_;
  // outputFormat_ is set just when the output type differs from the decode type; otherwise the
  // decoded buffer goes out without a copy.
  if (outputFormat_) {
    out = AudioBuffer::CreateWithFrames(outputFormat_, outputChunk_);
    if (!out) return {};
    out->CopyFrom(*pending_);
    out->SetPts(pending_->GetPts());
  }
  pending_ = {};
  framesFilled_ = 0;
  MediaBuffer result;
  result.audio = std::move(out);
  result.stream = stream_;
  return result;
}

std::shared_ptr<AudioDecoderMpeg1> AudioDecoderMpeg1::Create() {
  return std::shared_ptr<AudioDecoderMpeg1>(new AudioDecoderMpeg1());
}

AudioDecoderMpeg1::AudioDecoderMpeg1() : codec_(MPEG::Decoder::Create()) {}

AudioDecoderMpeg1::~AudioDecoderMpeg1() = default;

void AudioDecoderMpeg1::ResetCodec() {
  if (codec_) codec_->Reset(false);
}

// The list ends with AudioCodecUndefined, on which ChooseDecodeType relies to stop. The first
// entry is its fallback, and the later ones are preferred in list order.
const AudioCodecType* AudioDecoderMpeg1::GetSupportedOutputTypes() {
  static const AudioCodecType kTypes[] = {PCM64Float, PCM32Float, PCM32Fixed, PCM16Fixed, AudioCodecUndefined};
  return kTypes;
}

void AudioDecoderMpeg1::FeedCodec(const AudioBuffer& compressed) {
  if (codec_ && compressed.GetData()) codec_->Feed(compressed.GetData(), static_cast<size_t>(compressed.GetDataSize()));
}

// offset, count and the result are in frames, while the codec counts samples, so capacity is count
// times channels. A result of 0 makes GetMediaData fetch more input.
int64_t AudioDecoderMpeg1::DecodeInto(AudioBuffer& buffer, int64_t offset, int64_t count, AudioCodecType type) {
  const uint32_t channels = buffer.GetChannelCount();
  if (!codec_ || channels == 0 || count <= 0 || offset + count > buffer.GetFrameCount()) return 0;
  uint8_t* at = buffer.GetFramePointer(offset);
  if (!at) return 0;
  const size_t capacity = static_cast<size_t>(count) * channels;
  size_t written = 0, clipped = 0;
  int status = MPEG::kCodeRefused;
  switch (type) {
    case PCM64Float:
      status = codec_->DecodeDouble(nullptr, 0, reinterpret_cast<double*>(at), capacity, &written);
      break;
    case PCM32Float:
      status = codec_->DecodeFloat(nullptr, 0, reinterpret_cast<float*>(at), capacity, &written);
      break;
    case PCM32Fixed:
      status = codec_->DecodeInt32(nullptr, 0, reinterpret_cast<int32_t*>(at), capacity, &written, &clipped);
      break;
    case PCM16Fixed:
      status = codec_->DecodeInt16(nullptr, 0, reinterpret_cast<int16_t*>(at), capacity, &written, &clipped);
      break;
    default:
      return 0;
  }
  // 2304 samples written in stereo are reported as 1152 frames. A status of 1 or less counts as no
  // output.
  return status > 1 ? static_cast<int64_t>(written / channels) : 0;
}

// Types other than MP2 and MP3 give null, so callers must check the result.
std::shared_ptr<IAudioStreamDecoder> CreateAudioStreamDecoder(AudioCodecType type) {
  if (type != MP2 && type != MP3) return nullptr;
  return AudioDecoderMpeg1::Create();
}

}  // namespace media
