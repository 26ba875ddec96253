/*
 * Wraps the spandsp G.726 coder as an encoder and a decoder for 8 kHz mono. Init builds the codec
 * object and, when a frame size is known, a 16-bit conversion buffer. 16-bit PCM then passes
 * directly between the caller's buffer and the library, while other PCM types go through the
 * conversion buffer. Encode takes everything from the offset to the end of the input in one call,
 * not a single frame. Before the first Init and after the encoder's Close there is no codec
 * object, and coding calls return 0.
 */
#include "media/audio_codec_sync_g726.h"

#include <spandsp.h>

#include <algorithm>

#include "codec_impl_g7xx.h"
#include "media/g726_parameters.h"

namespace media {

class AudioEncoderSyncG726::EncoderImpl : public g726::CodecImplG7XX {
 public:
  int Encode(uint8_t* dst, const int16_t* samples, int count) {
    // Returns the number of bytes written, or 0 without a codec state.
    return state_ ? g726_encode(state_, dst, samples, count) : 0;
  }
};

class AudioDecoderSyncG726::DecoderImpl : public g726::CodecImplG7XX {
 public:
  int Decode(int16_t* dst, const uint8_t* codes, int bytes) {
    // Returns the number of samples written, not bytes.
    return state_ ? g726_decode(state_, dst, codes, bytes) : 0;
  }
};

namespace {

const std::vector<AudioCodecType> kG726PcmTypes = {PCM32Float, PCM16Fixed, PCM24Fixed, PCM32Fixed};

AudioFormat ConversionFormat(const AudioFormat& format) {
  AudioFormat pcm(PCM16Fixed, format.GetSampleFreq(), format.GetNumChans());
  return pcm;
}

// Both directions take 8 kHz mono G.726 whose frame is whole bytes. Without a frame size the
// encoder codes the default frame and the decoder takes packets of any length.
template <class Impl, class Conversion>
bool InitCodec(const AudioFormat& format, bool encoder, std::unique_ptr<Impl>& impl, Conversion& conversion) {
  if (!format.IsValid() || format.GetCodecType() != G726 || format.GetSampleFreq() != 8000 ||
      format.GetNumChans() != 1)
    return false;
  impl = std::make_unique<Impl>();
  auto base = format.GetCodecParameters();
  const auto* given = base ? base->AsG726() : nullptr;
  if (!given) return false;
  // Works on a copy, so filling in the encoder's default frame size leaves the caller's format
  // untouched.
  G726AudioCodecParameters params(*given);
  if (encoder) params.FrameSizeSamples = given->EncoderFrameSizeSamples();
  // The frame must end on a byte boundary: with 3-bit codes, 8 samples fill 3 bytes, but 4 samples
  // would end in the middle of the second.
  if (params.GetBitrateBps() == 0 || !params.IsByteAligned(params.FrameSizeSamples)) return false;
  // A decoder without a frame size gets no buffer here; Decode allocates one to match the packet.
  if (params.FrameSizeSamples != 0)
    conversion = AudioBuffer::CreateWithFrames(ConversionFormat(format), params.FrameSizeSamples);
  return impl->Initialize(params);
}

}  // namespace

// Constructors and destructors are defined here because the nested codec classes are complete only
// in this file, and unique_ptr needs the complete type to delete its object.
AudioEncoderSyncG726::AudioEncoderSyncG726() = default;
AudioEncoderSyncG726::~AudioEncoderSyncG726() = default;

// Afterwards the getters report no frame size, a bitrate of -1 and 0 bytes until Init runs again.
void AudioEncoderSyncG726::Close() {
  impl_.reset();
  conversion_ = AudioBufferHandle();
}

bool AudioEncoderSyncG726::Init(const AudioFormat& format) {
  return InitCodec(format, true, impl_, conversion_);
}

std::vector<AudioCodecType> AudioEncoderSyncG726::GetSupportedInputTypes() const { return kG726PcmTypes; }

bool AudioEncoderSyncG726::PrepareEncode(const std::shared_ptr<AlignedMemoryBuffer>& output,
                                         const AudioBuffer& input, SampleCounter offset) {
  if (!impl_ || !output || offset < 0 || !input.IsPcm() || input.GetChannelCount() != 1) return false;
  const int64_t frame = impl_->GetFrameSize();
  const int64_t n = input.GetFrameCount() - offset;
  // At least one full frame must remain. An offset past the end makes n negative and fails here
  // too, and the upper limit protects the cast to int.
  if (frame <= 0 || n < frame || n > INT32_MAX) return false;
  const uint64_t bytes = static_cast<uint64_t>(impl_->BytesForSamples(static_cast<int>(n)));
  // Whatever the capacity, the codes of n samples must fit: a partial last byte rounds up.
  const uint64_t needed = std::max<uint64_t>(bytes, (static_cast<uint64_t>(n) * 5 + 7) / 8);
  // The reservation assumes 5 bits per sample, the widest G.726 code: 80 samples need (400 + 7) /
  // 8 = 50 bytes. One extra byte is reserved because the capacity test is strict.
  return output->GetCapacity() > needed || output->Reserve(needed + 1);
}

std::optional<SampleCounter> AudioEncoderSyncG726::GetFrameSize() const {
  if (!impl_) return std::nullopt;
  return SampleCounter(impl_->GetFrameSize());
}

SampleCounter AudioEncoderSyncG726::Encode(const std::shared_ptr<AlignedMemoryBuffer>& output,
                                           const AudioBuffer& input, SampleCounter offset) {
  if (!PrepareEncode(output, input, offset)) return 0;
  const int64_t n = input.GetFrameCount() - offset;
  const int16_t* samples;
  if (input.GetCodecType() == PCM16Fixed) {
    // 16-bit input is read in place, without a copy.
    samples = reinterpret_cast<const int16_t*>(input.GetFramePointer(offset));
  } else {
    if (!conversion_) conversion_ = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 8000, 1), n);
    // The buffer from Init holds one frame, so longer input has to grow it. A longer buffer is
    // kept, since only the first n samples are converted and encoded.
    if (!conversion_ || conversion_->GetFrameCount() < n) {
      if (!conversion_ || !conversion_->ResizeFrames(n)) return 0;
    }
    // A short conversion stops before the codec runs, so its state does not advance on incomplete
    // input.
    if (conversion_->ConvertFrom(input, 0, offset, n) < n) return 0;
    samples = reinterpret_cast<const int16_t*>(conversion_->GetFramePointer(0));
  }
  if (!samples) return 0;
  const int bytes = impl_->Encode(output->GetData(), samples, static_cast<int>(n));
  if (bytes > 0) output->Resize(static_cast<uint64_t>(bytes));
  // The callback is optional. It gets a size of 0 when the codec yields no bytes, and n is still
  // returned as consumed.
  if (OnEncoded) OnEncoded(output->GetData(), bytes > 0 ? static_cast<uint64_t>(bytes) : 0, SampleCounter(n));
  return n;
}

int AudioEncoderSyncG726::SetBitrate(int bitsPerSecond) {
  return impl_ ? impl_->SetBitrate(bitsPerSecond) : -1;
}

int AudioEncoderSyncG726::GetBitrate() const { return impl_ ? impl_->GetBitrate() : -1; }

uint64_t AudioEncoderSyncG726::GetMaxFrameBytes() const {
  return impl_ ? static_cast<uint64_t>(impl_->BytesPerFrame()) : 0;
}

// ---- decoder ----

AudioDecoderSyncG726::AudioDecoderSyncG726() = default;
AudioDecoderSyncG726::~AudioDecoderSyncG726() = default;

bool AudioDecoderSyncG726::Init(const AudioFormat& format) {
  return InitCodec(format, false, impl_, conversion_);
}

std::vector<AudioCodecType> AudioDecoderSyncG726::GetSupportedOutputTypes() const { return kG726PcmTypes; }

SampleCounter AudioDecoderSyncG726::GetFrameSamples(const uint8_t*, uint64_t bytes) const {
  // The data is ignored because the sample count follows from the size alone. The limit keeps the
  // bit count within int: 268435455 * 8 is 2147483640.
  if (!impl_ || bytes > INT32_MAX / 8) return 0;
  return impl_->SamplesForBytes(static_cast<int>(bytes));
}

SampleCounter AudioDecoderSyncG726::GetFrameSize() const { return impl_ ? impl_->GetFrameSize() : 0; }

SampleCounter AudioDecoderSyncG726::Decode(const std::shared_ptr<AlignedMemoryBuffer>& frame,
                                           AudioBuffer& output, SampleCounter offset) {
  if (!impl_ || !frame || frame->GetSize() == 0 || offset < 0 || !output.IsPcm() || !output.IsValid() ||
      output.GetChannelCount() != 1)
    return 0;
  if (frame->GetSize() > INT32_MAX / 8) return 0;
  const int bytes = static_cast<int>(frame->GetSize());
  const int64_t c = impl_->SamplesForBytes(bytes);
  const int64_t frameSize = impl_->GetFrameSize();
  // The output is only ever extended, so frames beyond the decoded range stay in place.
  if (output.GetFrameCount() < offset + c && !output.ResizeFrames(offset + c)) return 0;
  if (output.GetCodecType() == PCM16Fixed) {
    // The library decodes every whole code, also when the byte count holds a partial one.
    const int64_t room = output.GetFrameCount() - offset;
    // The room is checked against the whole codes because a packet may end in leftover bits: 4
    // bytes of 3-bit codes hold 10 samples and 2 spare bits.
    if (room < frameSize || room < impl_->WholeSamplesForBytes(bytes)) return 0;
    auto* dst = reinterpret_cast<int16_t*>(output.GetFramePointer(offset));
    return dst ? impl_->Decode(dst, frame->GetData(), bytes) : 0;
  }
  if (c <= 0) return 0;
  // The buffer is made exactly c samples long, since its full length is converted below and
  // compared with the decoded count.
  if (!conversion_ || conversion_->GetFrameCount() != c)
    conversion_ = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 8000, 1), c);
  if (!conversion_) return 0;
  int decoded = 0;
  if (conversion_->GetFrameCount() >= frameSize)
    decoded =
        impl_->Decode(reinterpret_cast<int16_t*>(conversion_->GetFramePointer(0)), frame->GetData(), bytes);
  const int64_t converted = output.ConvertFrom(*conversion_, offset, 0, conversion_->GetFrameCount());
  // Succeeds only if every decoded sample was also converted; on a mismatch the result is 0,
  // although the output may already have been extended.
  return decoded == converted ? decoded : 0;
}

}  // namespace media
