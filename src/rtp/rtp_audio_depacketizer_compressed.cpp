/*
 * Reads a packet whose payload needs a decoder, as one whole frame into an audio buffer or as a
 * slice into channel arrays. Length and channel count come from the decoder, which is passed in
 * and shared, so its state carries over from packet to packet. For a packet without a payload,
 * ReadToBuffer asks an Opus decoder to conceal the loss.
 */
#include "rtp/rtp_audio_depacketizer_compressed.h"

#include <utility>

namespace Network {

RtpAudioDepacketizerCompressed::RtpAudioDepacketizerCompressed(
    std::unique_ptr<Packet>& packet, const RtpTransportContext& context,
    std::shared_ptr<media::IAudioStreamDecoderSync> decoder)
    : RtpAudioPacketView(packet, context), decoder_(std::move(decoder)) {}

const uint8_t* RtpAudioDepacketizerCompressed::PayloadData() const { return buffer_ ? buffer_->GetData() : nullptr; }

uint64_t RtpAudioDepacketizerCompressed::PayloadBytes() const { return buffer_ ? buffer_->GetDataSize() : 0; }

uint32_t RtpAudioDepacketizerCompressed::GetChannelCount() const {
  if (!decoder_) return 0;
  const int channels = decoder_->GetFrameChannels(PayloadData(), PayloadBytes());
  // A negative answer from the decoder becomes 0 instead of a huge unsigned count.
  return channels > 0 ? static_cast<uint32_t>(channels) : 0;
}

media::SampleCounter RtpAudioDepacketizerCompressed::GetFrameCount() const {
  return decoder_ ? decoder_->GetFrameSamples(PayloadData(), PayloadBytes()) : media::SampleCounter(0);
}

// Count and source offset are ignored: the packet is decoded whole at dstOffset or yields 0.
media::SampleCounter RtpAudioDepacketizerCompressed::ReadToBuffer(media::AudioBuffer& dst, media::SampleCounter,
                                                                  media::SampleCounter,
                                                                  media::SampleCounter dstOffset) {
  if (!decoder_) return 0;
  const bool opus = context_.RtpFormat.GetCodecType() == media::OPUS;
  if (buffer_ && buffer_->IsCompressed()) {
    const int channels = decoder_->GetFrameChannels(PayloadData(), PayloadBytes());
    if (channels < 0 || static_cast<uint32_t>(channels) != context_.RtpFormat.GetNumChans()) return 0;
    const media::SampleCounter samples = decoder_->GetFrameSamples(PayloadData(), PayloadBytes());
    // A decoder without a configured frame (Opus "Default") takes packets of any length.
    const media::SampleCounter configured = decoder_->GetFrameSize();
    // With 20 ms configured at 48000 Hz, a 40 ms packet holds 1920 samples instead of 960 and is
    // refused before Decode.
    if (opus && configured > 0 && configured != samples) return 0;
    const media::SampleCounter decoded = decoder_->Decode(buffer_->GetMemory(), dst, dstOffset);
    // A count other than the announced one is reported as 0, though dst may already hold samples.
    return decoded == samples ? decoded : media::SampleCounter(0);
  }
  // Null in place of a payload makes Opus fill the gap from what it decoded before; other codecs
  // yield 0.
  if (!buffer_ && opus) return decoder_->Decode(nullptr, dst, dstOffset);
  return 0;
}

media::SampleCounter RtpAudioDepacketizerCompressed::ReadChannels(float* const* dst, media::SampleCounter count,
                                                                  media::SampleCounter srcOffset,
                                                                  media::SampleCounter dstOffset) {
  if (!dst || !decoder_ || !buffer_ || !buffer_->IsValid() || !buffer_->IsCompressed()) return 0;
  const media::SampleCounter frames = GetFrameCount();
  if (frames <= 0) return 0;
  media::AudioFormat format(context_.RtpFormat);
  format.SetCodecType(media::PCM32Float);
  format.SetCodecParameters(nullptr);
  media::AudioBufferHandle decoded = media::AudioBuffer::CreateWithFrames(format, frames);
  if (!decoded) return 0;
  decoder_->Decode(buffer_->GetMemory(), *decoded, 0);
  if (srcOffset < 0 || count < 0 || srcOffset >= decoded->GetFrameCount()) return 0;
  const int64_t available = decoded->GetFrameCount() - srcOffset;
  // Of 960 frames, offset 900 and count 100 leave 60.
  const int64_t n = count > available ? available : count.Get();
  return decoded->ReadChannels(reinterpret_cast<void* const*>(dst), 32, true, dstOffset, n, srcOffset);
}

}  // namespace Network
