/*
 * Turns PCM buffers pulled from a source into MPEG audio buffers with running time stamps. The
 * base class handles negotiation, stream matching, sample conversion and the queue of finished
 * buffers, while AudioEncoderMpeg1 supplies the codec steps. A call to GetMediaData pulls input,
 * converts it if needed, passes it through EncodeFrames in pieces and collects the results with
 * TakeEncoded. The input type has to be negotiated before SetOutputFormat, because the codec's
 * input type is chosen there.
 */
#include "mediafile/audio_encoder_mpeg1.h"

#include <algorithm>

#include "media/mpeg_encoder.h"
#include "media/mpeg_parameters.h"

namespace media {

namespace {

// Bits of precision, for comparing integer and float types: 8 are taken off a float for its
// exponent, so a 32-bit float counts as 24 and a 64-bit one as 56.
int EffectiveWidth(AudioCodecType t) {
  const SampleTypeInfo& info = GetSampleTypeInfo(t);
  return info.bitsPerSample - (info.isFloat ? 8 : 0);
}

}  // namespace

AudioCodecType AudioEncoderBase::NegotiateAudioType(AudioCodecType requested,
                                                   const std::shared_ptr<MediaStreamDesc>& stream) {
  // Until a stream is known, a request for any stream is accepted.
  if (stream_ && !IsSameStream(stream_, stream)) return AudioCodecUndefined;
  if (requested == AudioCodecUndefined) return inputType_;
  if (!IsPcmAudioCodecType(requested)) return AudioCodecUndefined;
  inputType_ = requested;
  return requested;
}

// An exact match wins, then the narrowest type that holds the full input precision, then the
// widest there is. With no input type announced the widest is taken. The list ends with
// AudioCodecUndefined.
AudioCodecType AudioEncoderBase::ChooseCodecInputType() {
  const AudioCodecType* list = GetSupportedInputTypes();
  if (list[0] == AudioCodecUndefined) return AudioCodecUndefined;
  AudioCodecType c = list[0];
  if (inputType_ == AudioCodecUndefined) {
    for (const AudioCodecType* t = list + 1; *t != AudioCodecUndefined; ++t)
      if (EffectiveWidth(*t) > EffectiveWidth(c)) c = *t;
    return c;
  }
  if (c == inputType_) return c;
  const int a = EffectiveWidth(inputType_);
  for (const AudioCodecType* t = list + 1; *t != AudioCodecUndefined; ++t) {
    if (*t == inputType_) return *t;
    const int wt = EffectiveWidth(*t), wc = EffectiveWidth(c);
    // The first half widens a candidate that is too narrow, the second narrows one that is wide
    // enough. For 8-bit input and the list 56, 16 the choice moves from 56 to 16; for 32-bit float
    // input (24) it stays at 56, as 16 would lose precision.
    if ((wc < a && wt > wc) || (wc >= a && a <= wt && wt < wc)) c = *t;
  }
  return c;
}

bool AudioEncoderBase::SetOutputFormat(std::shared_ptr<AudioFormat> format) {
  // Cleared first, so that after a failure GetMediaData finds no format and returns empty buffers.
  outputFormat_.reset();
  codecInputType_ = AudioCodecUndefined;
  if (!format || !OpenCodec(*format)) return false;
  codecInputType_ = ChooseCodecInputType();
  if (codecInputType_ == AudioCodecUndefined) return false;
  outputFormat_ = std::move(format);
  return true;
}

void AudioEncoderBase::SetSource(std::shared_ptr<IMediaSource> source) {
  // Setting the same source again must not restart the codec or the time count.
  if (source == source_) return;
  source_ = std::move(source);
  Restart();
}

void AudioEncoderBase::SetStreamDesc(const std::shared_ptr<MediaStreamDesc>& stream, int mediaType) {
  if (mediaType == kMediaStreamAudio) stream_ = CloneStreamDesc(stream);
}

void AudioEncoderBase::Reset() {
  CloseCodec();
  source_.reset();
  inputType_ = codecInputType_ = AudioCodecUndefined;
  outputFormat_.reset();
  sampleCounter_ = 0;
  stream_.reset();
  conversion_ = {};
  encoded_.clear();
}

// Keeps the source, the format and the negotiated type, so encoding can go on at once with times
// from 0.
void AudioEncoderBase::Restart() {
  ResetCodec();
  sampleCounter_ = 0;
  encoded_.clear();
  conversion_ = {};
}

MediaBuffer AudioEncoderBase::GetMediaData() {
  if (!source_ || !outputFormat_) return {};
  while (encoded_.empty()) {
    MediaBuffer b = source_->GetMediaData();
    // Whatever cannot be encoded is returned as it came, including the empty buffer of a source
    // without data. The queue is empty here, so it does not overtake a finished buffer.
    if (!b.audio || !b.audio->IsPcm() || IsEmptyStreamDesc(b.stream)) return b;
    // Without a description set beforehand, the first PCM buffer decides which stream is encoded.
    if (!stream_) stream_ = CloneStreamDesc(b.stream);
    if (!IsSameStream(stream_, b.stream)) return b;
    // The codec reads as many channels as its format has: another count passes unchanged.
    if (b.audio->GetChannelCount() != outputFormat_->GetNumChans()) return b;
    const AudioBuffer* input = b.audio.get();
    if (b.audio->GetCodecType() != codecInputType_) {
      if (!conversion_)
        conversion_ = AudioBuffer::CreateWithFrames(
            std::make_shared<AudioFormat>(codecInputType_, b.audio->GetSampleRate(), b.audio->GetChannelCount()), 0);
      // The conversion buffer is reused, so it is cut to the current frame count; otherwise frames
      // of a longer earlier buffer would be encoded again.
      if (!conversion_ || !conversion_->ResizeFrames(b.audio->GetFrameCount())) return {};
      conversion_->ConvertFrom(*b.audio, 0, 0);
      input = conversion_.get();
    }
    const int64_t n = input->GetFrameCount();
    // The codec takes at most one MPEG frame a step: 4000 input frames at 1152 go in as 1152,
    // 1152, 1152 and 544. Output is collected after each step, since the codec side holds one
    // pending buffer.
    for (int64_t offset = 0; offset < n;) {
      const int64_t consumed = EncodeFrames(*input, offset);
      for (AudioBufferHandle e = TakeEncoded(); e; e = TakeEncoded()) encoded_.push_back(std::move(e));
      // A step without progress would otherwise repeat for ever.
      if (consumed <= 0) break;
      offset += consumed;
    }
  }
  MediaBuffer result;
  result.audio = std::move(encoded_.front());
  encoded_.pop_front();
  result.stream = stream_;
  return result;
}

std::shared_ptr<AudioEncoderMpeg1> AudioEncoderMpeg1::Create() {
  return std::shared_ptr<AudioEncoderMpeg1>(new AudioEncoderMpeg1());
}

AudioEncoderMpeg1::AudioEncoderMpeg1() = default;

AudioEncoderMpeg1::~AudioEncoderMpeg1() = default;

void AudioEncoderMpeg1::CloseCodec() {
  codec_.reset();
  samplesPerFrame_ = 0;
}

bool AudioEncoderMpeg1::OpenCodec(const AudioFormat& format) {
  CloseCodec();
  MpegEncoderParams p(2);
  const int rate = static_cast<int>(format.GetSampleFreq());
  p.InputSampleRate = p.OutputSampleRate = rate;
  static const int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  if (std::find(std::begin(kRates), std::end(kRates), rate) == std::end(kRates)) return false;
  const uint32_t channels = format.GetNumChans();
  p.Channels = static_cast<int>(channels);
  const int layer = format.GetCodecType() == MP2 ? 2 : format.GetCodecType() == MP3 ? 3 : 0;
  if (layer == 0) return false;
  p.Layer = static_cast<uint16_t>(layer);
  int bitrate = 192, flags = 0, mode = MpegJointStereo;
  const auto parameters = format.GetCodecParameters();
  const MpegAudioCodecParametersBase* mpeg = nullptr;
  if (parameters) {
    // Parameters that belong to the other layer are ignored, and the defaults above stay in force.
    if (layer == 2 && parameters->AsMp2()) mpeg = parameters->AsMp2();
    if (layer == 3 && parameters->AsMp3()) mpeg = parameters->AsMp3();
  }
  if (mpeg) {
    bitrate = static_cast<int>(mpeg->BitRate);
    flags = mpeg->Flags;
    mode = mpeg->Mode;
  }
  p.Bitrate = p.RoundToStandardBitrate(bitrate);
  // The caller's low four flag bits are kept and constant bit rate is always added: 0x05 becomes
  // 0x15.
  p.Flags = (flags & 0x0F) | MpegEncoderParams::kCbr;
  p.VbrMaxBitrate = 0;
  if (channels == 1)
    p.Mode = MpegSingleChannel;
  else
    p.Mode = mode == 2 ? MpegDualChannel : mode != 0 ? MpegJointStereo : MpegStereo;
  if (!p.Normalize()) return false;
  codec_.reset(MPEG::Encoder::Create(p));
  if (!codec_) return false;
  // Stored after Normalize, so that ResetCodec can create an equal encoder without repeating the
  // checks.
  params_ = p;
  // Layer III frames hold 576 samples at the rates below 32000 Hz; Layer II frames hold 1152 at
  // every rate.
  samplesPerFrame_ = layer == 3 && rate < 32000 ? 576 : 1152;
  return true;
}

void AudioEncoderMpeg1::ResetCodec() {
  // A new encoder drops the samples the old one still held, which would otherwise run into the
  // restarted stream.
  if (codec_) codec_.reset(MPEG::Encoder::Create(params_));
  pending_ = {};
}

const AudioCodecType* AudioEncoderMpeg1::GetSupportedInputTypes() {
  static const AudioCodecType kTypes[] = {PCM64Float, PCM16Fixed, AudioCodecUndefined};
  return kTypes;
}

// Returns the number of input frames used up. On a codec error that is all the remaining ones, so
// the loop in GetMediaData drops the rest of this buffer and goes on with the next.
int64_t AudioEncoderMpeg1::EncodeFrames(const AudioBuffer& input, int64_t offset) {
  const int64_t n = input.GetFrameCount();
  if (!codec_ || samplesPerFrame_ == 0 || offset >= n) return n - offset;
  const int64_t k = std::min<int64_t>(samplesPerFrame_, n - offset);
  uint64_t room = 0;
  if (!pending_) {
    room = codec_->GetMaxOutputBytes(samplesPerFrame_);
    pending_ = AudioBuffer::CreateWithBytes(outputFormat_, 0);
    if (!pending_) return n - offset;
    // The time comes from the frames already handed out, not from the input, so it does not depend
    // on how the input was cut.
    pending_->SetPts(sampleCounter_);
  } else {
    room = pending_->GetCapacity() - pending_->GetDataSize();
  }
  const uint64_t used = pending_->GetDataSize();
  // Grown to all the room the codec may use, then cut below to what it wrote.
  if (!pending_->ResizeBytes(used + room)) {
    pending_ = {};
    return n - offset;
  }
  size_t written = 0;
  int status = MPEG::kCodeRefused;
  const uint8_t* at = input.GetFramePointer(offset);
  if (codecInputType_ == PCM16Fixed)
    status = codec_->EncodeInt16Interleaved(reinterpret_cast<const int16_t*>(at), static_cast<size_t>(k),
                                            pending_->GetData() + used, room, &written);
  else if (codecInputType_ == PCM64Float)
    status = codec_->EncodeDoubleInterleaved(reinterpret_cast<const double*>(at), static_cast<size_t>(k),
                                             pending_->GetData() + used, room, &written);
  else
    return n;
  if (status != MPEG::kCodeOk) {
    pending_ = {};
    return n - offset;
  }
  pending_->ResizeBytes(used + written);
  return k;
}

AudioBufferHandle AudioEncoderMpeg1::TakeEncoded() {
  // The codec may take input without giving output yet; the empty buffer then stays pending for
  // the next step.
  if (!pending_ || pending_->GetDataSize() == 0) return {};
  AudioBufferHandle out = std::move(pending_);
  pending_ = {};
  // Advances once for each buffer handed out, giving times 0, 1152, 2304 at 1152 samples a frame.
  sampleCounter_ += samplesPerFrame_;
  return out;
}

std::shared_ptr<IAudioStreamEncoder> CreateAudioStreamEncoder(AudioCodecType type) {
  if (type != MP2 && type != MP3) return nullptr;
  return AudioEncoderMpeg1::Create();
}

}  // namespace media
