/*
 * Prepares encoders and decoders for an RTP stream and tells whether a stream can be carried at
 * all. The answer comes from a trial: a short tone is coded, put into packets and read back with
 * the packet classes and coders themselves, after the checks on payload type and packet length.
 * The trial uses the same setup functions that are offered to callers, so both work from the same
 * format and settings. A reason is returned as text, and an empty optional means the stream
 * passed.
 */
#include "rtp/rtp_stream_coders.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "media/audio_codec_type.h"
#include "media/compressed_pcm_parameters.h"
#include "media/g726_parameters.h"
#include "media/opus_parameters.h"
#include "rtp/rtp_audio_depacketizer_compressed.h"
#include "rtp/rtp_audio_depacketizer_pcm.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"
#include "rtp_audio_packetizer_pcm.h"

namespace Network {

namespace {

// Interleaved float at the stream's rate and channels, as the devices hand the senders their blocks.
media::AudioBufferHandle Tone(const media::AudioFormat& stream, int64_t frames) {
  const media::AudioFormat format(media::PCM32Float, stream.GetSampleFreq(), stream.GetNumChans());
  media::AudioBufferHandle tone = media::AudioBuffer::CreateWithFrames(format, media::SampleCounter(frames));
  // A buffer of the wrong length counts as a failure and gives an empty handle, which the callers
  // test for.
  if (!tone || tone->GetFrameCount() != frames) return {};
  auto* samples = reinterpret_cast<float*>(tone->GetData());
  const uint32_t channels = format.GetNumChans();
  // Writes a 1000 Hz sine at half of full scale, alike in every channel. At 48000 Hz one period
  // takes 48 frames.
  for (int64_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c)
      samples[f * channels + c] =
          0.5f * float(std::sin(2 * M_PI * 1000.0 * double(f) / format.GetSampleFreq()));
  return tone;
}

// Makes a packet with an initialised header and room for the payload. With a null payload the room
// is left for a packetizer to fill, which is how the PCM trial uses it.
std::unique_ptr<Packet> PacketOf(uint8_t payloadType, const uint8_t* payload, size_t bytes) {
  auto packet = std::make_unique<Packet>(kRtpHeaderSize + bytes);
  packet->Resize(kRtpHeaderSize + bytes);
  InitRtpHeader(packet->Data(), 2);
  SetRtpPayloadType(packet->Data(), payloadType);
  if (payload && bytes) std::copy(payload, payload + bytes, packet->Data() + kRtpHeaderSize);
  return packet;
}

// A coder that refuses a format names the settings when they fail their own check on it.
std::wstring Refusal(const media::AudioFormat& format, const wchar_t* coder) {
  const std::shared_ptr<media::CodecParameters> params = format.GetCodecParameters();
  if (params && !params->IsValid(format)) return L"codec settings that fail their check";
  return L"a format the " + media::AudioCodecTypeToString(format.GetCodecType()) + L" " + coder + L" refuses";
}

// A packet longer than the longest one carried is refused before anything is made for it.
std::optional<std::wstring> LongerThan(const RtpTransportContext& stream, uint64_t packet,
                                       uint32_t longestMs) {
  // Comparing products avoids rounding: at 48000 Hz and a limit of 20 ms, 960 samples pass and 961
  // do not. The 64-bit operands keep the products from overflowing.
  if (packet * 1000 <= uint64_t{stream.RtpFormat.GetSampleFreq()} * longestMs) return std::nullopt;
  return L"packets longer than " + std::to_wstring(longestMs) + L" ms";
}

std::optional<std::wstring> WhyPcmCannotCarry(const RtpTransportContext& stream, uint32_t longestMs) {
  const media::AudioFormat& format = stream.RtpFormat;
  const uint8_t type = GetRtpPayloadType(format, stream.ProtocolVersion);
  // The type is both the expected and the offered one here. The test therefore fails when the
  // stream names a different type, or when none is named and the type stands for no usable format.
  if (!StreamTakesPayloadType(stream, type, type)) return L"no RTP payload type";
  if (auto why = LongerThan(stream, stream.GetPacketSamplesOrTenMs(), longestMs)) return why;
  const int64_t frames = PcmPacketFrames(stream, stream.GetPacketSamplesOrTenMs());
  if (frames <= 0) return L"frames larger than a packet";
  const media::AudioBufferHandle tone = Tone(format, frames);
  // Bytes of one frame over all channels, for example 4 for 16-bit stereo.
  const auto frameBytes =
      size_t(format.GetNumChans()) * size_t(media::GetSampleTypeInfo(format.GetCodecType()).bytesPerSample);
  std::unique_ptr<Packet> packet = PacketOf(type, nullptr, frameBytes * size_t(frames));
  if (!tone || RtpAudioPacketizerPcm(packet, stream).WriteFrom(*tone, frames, 0) != frames)
    return L"a codec the client does not run";
  RtpAudioDepacketizerPcm depacketizer(packet, stream);
  // This buffer only needs the right format and size to be read into. The trial compares frame
  // counts, not the samples themselves.
  const media::AudioBufferHandle heard = Tone(format, frames);
  if (!heard || depacketizer.GetFrameCount() != frames ||
      depacketizer.ReadToBuffer(*heard, frames, 0, 0) != frames)
    return L"PCM the receiver does not read";
  return std::nullopt;
}

std::optional<std::wstring> WhyCompressedCannotCarry(const RtpTransportContext& stream, uint32_t longestMs) {
  const media::AudioFormat& format = stream.RtpFormat;
  const std::wstring codec = media::AudioCodecTypeToString(format.GetCodecType());
  const std::shared_ptr<media::IAudioStreamEncoderSync> encoder =
      media::CreateAudioStreamEncoderSync(format.GetCodecType());
  const std::shared_ptr<media::IAudioStreamDecoderSync> decoder =
      media::CreateAudioStreamDecoderSync(format.GetCodecType());
  // Both directions are needed, so a codec with only an encoder or only a decoder is refused too.
  if (!encoder || !decoder) return L"a codec the client does not run";
  const uint8_t type = CompressedStreamPayloadType(stream);
  if (!StreamTakesPayloadType(stream, GetRtpPayloadType(format, stream.ProtocolVersion), type))
    return L"no RTP payload type";
  if (!format.GetCodecParameters()) {
    // Settings are what it lacks only when the codec's own would run.
    RtpTransportContext withDefaults = stream;
    withDefaults.RtpFormat.SetCodecParameters(media::CreateCodecParameters(format.GetCodecType()));
    if (!withDefaults.RtpFormat.GetCodecParameters()) return L"no codec settings";
    // The copy now has settings, so this call goes one level deep. If the defaults fail as well,
    // their reason is the one reported; otherwise the missing settings are to blame.
    return WhyCompressedCannotCarry(withDefaults, longestMs).value_or(L"no codec settings");
  }
  const std::optional<uint32_t> longest = LongestStreamPacketSamples(stream);
  if (!longest || *longest == 0) return L"no packet length";
  if (auto why = LongerThan(stream, *longest, longestMs)) return why;
  // The encoder has to be set up before its frame size is read below, and Ok guarantees that this
  // size is above zero.
  switch (InitStreamEncoder(*encoder, stream)) {
    case StreamCoderSetup::Ok:
      break;
    case StreamCoderSetup::NoSettings:
      return L"no codec settings";
    case StreamCoderSetup::Refused:
      return Refusal(StreamEncoderFormat(stream), L"encoder");
    case StreamCoderSetup::NoFrameSize:
      return L"no frame length";
  }
  if (!InitStreamDecoder(*decoder, stream)) return Refusal(format, L"decoder");

  // One frame through the encoder as the sender cuts and codes it ...
  const int64_t frameSize = encoder->GetFrameSize().value_or(media::SampleCounter(0)).Get();
  const media::AudioBufferHandle tone = Tone(format, frameSize);
  const uint32_t maxPayload = stream.GetMaxPayloadSize();
  // The room is one and a half times the largest coded frame, or the payload limit if that is
  // larger. With a largest frame of 1000 bytes and a limit of 1400, that gives 1500.
  const media::AudioBufferHandle output = media::AudioBuffer::CreateWithBytes(
      format, std::max<uint64_t>(encoder->GetMaxFrameBytes() * 3 / 2, maxPayload));
  std::vector<std::vector<uint8_t>> coded;
  bool empty = false;
  // Each coded frame is copied, because the trial reads them back only after Encode has returned.
  // A frame without data sets the flag and fails the trial even if other frames were good.
  encoder->OnEncoded = [&](const uint8_t* data, uint64_t bytes, const media::SampleCounter&) {
    if (data && bytes)
      coded.emplace_back(data, data + bytes);
    else
      empty = true;
  };
  if (!tone || !output || encoder->Encode(output->GetMemory(), *tone, 0) <= 0 || coded.empty() || empty)
    return L"frames the " + codec + L" encoder cannot code into packets of " + std::to_wstring(maxPayload) +
           L" bytes";

  // ... and each coded frame through the receiver's depacketizer and decoder.
  media::AudioFormat decoded(format);
  decoded.SetCodecType(media::PCM32Float);
  decoded.SetCodecParameters(nullptr);
  // Sized for the longest packet of the stream, then set to the length of each decoded frame in
  // the loop.
  const media::AudioBufferHandle heard =
      media::AudioBuffer::CreateWithFrames(decoded, media::SampleCounter(int64_t{*longest}));
  for (const std::vector<uint8_t>& frame : coded) {
    std::unique_ptr<Packet> packet = PacketOf(type, frame.data(), frame.size());
    // One decoder serves all the frames in the order they were coded, so any state it holds
    // carries over as it would in a running stream.
    RtpAudioDepacketizerCompressed depacketizer(packet, stream, decoder);
    const media::SampleCounter count = depacketizer.GetFrameCount();
    if (!heard || count <= 0 || !heard->ResizeFrames(count) ||
        depacketizer.ReadToBuffer(*heard, count, 0, 0) != count)
      return L"frames the " + codec + L" decoder cannot decode";
  }
  return std::nullopt;
}

}  // namespace

// Gives the stream's format with the coded length capped at what one packet can hold. The settings
// are cloned first, since changing them in place would alter those of the stream. Without settings
// the format comes back as it is.
media::AudioFormat StreamEncoderFormat(const RtpTransportContext& stream) {
  media::AudioFormat format(stream.RtpFormat);
  const std::shared_ptr<media::CodecParameters> given = stream.RtpFormat.GetCodecParameters();
  if (std::shared_ptr<media::CodecParameters> params = given ? given->Clone() : nullptr) {
    const uint32_t maxPayload = stream.GetMaxPayloadSize();
    if (auto* opus = params->AsOpus()) opus->MaxEncodedLength = maxPayload;
    if (auto* compressed = params->AsCompressedPcm()) compressed->MaxEncodedLength = maxPayload;
    format.SetCodecParameters(params);
  }
  return format;
}

StreamCoderSetup InitStreamEncoder(media::IAudioStreamEncoderSync& encoder,
                                   const RtpTransportContext& stream) {
  if (!stream.RtpFormat.GetCodecParameters()) return StreamCoderSetup::NoSettings;
  if (!encoder.Init(StreamEncoderFormat(stream))) return StreamCoderSetup::Refused;
  // The placeholder encoders set up without a frame length; nothing could be cut for them.
  const std::optional<media::SampleCounter> frame = encoder.GetFrameSize();
  return frame && *frame > 0 ? StreamCoderSetup::Ok : StreamCoderSetup::NoFrameSize;
}

bool InitStreamDecoder(media::IAudioStreamDecoderSync& decoder, const RtpTransportContext& stream) {
  // The decoder takes the stream's own format, without the length cap that the encoder gets.
  return decoder.Init(stream.RtpFormat);
}

std::optional<uint32_t> LongestStreamPacketSamples(const RtpTransportContext& stream) {
  const media::AudioFormat& format = stream.RtpFormat;
  const std::shared_ptr<media::CodecParameters> pars = format.GetCodecParameters();
  const std::optional<uint32_t> packet = stream.GetPacketSamples();
  // With the default frame setting the length is not fixed by the settings, so the codec's longest
  // frame serves as the bound. The rate is first reduced to samples per millisecond, 48 at 48000
  // Hz.
  if (format.GetCodecType() == media::OPUS && pars && pars->AsOpus() &&
      pars->AsOpus()->FrameSize == media::OpusFrameDefault)
    return static_cast<uint32_t>(int64_t{format.GetSampleFreq() / 1000} * media::kOpusMaxFrameMicroseconds /
                                 1000);
  // A frame size of zero leaves the choice to the encoder, so the larger of its frame and the
  // packet length counts. A missing packet length counts as zero, which means this branch still
  // gives a value.
  if (format.GetCodecType() == media::G726 && pars && pars->AsG726() && pars->AsG726()->FrameSizeSamples == 0)
    return std::max(packet.value_or(0), pars->AsG726()->EncoderFrameSizeSamples());
  return packet;
}

uint8_t CompressedStreamPayloadType(const RtpTransportContext& stream) {
  const uint8_t type = GetRtpPayloadType(stream.RtpFormat, stream.ProtocolVersion);
  // Zero is taken to mean that the format has no type of its own. From this protocol version on,
  // the type set for the stream replaces it, cut to the seven bits the RTP header has for it.
  if (type == 0 && stream.ProtocolVersion >= RtpProtocolCompressedLavx && stream.PayloadType)
    return static_cast<uint8_t>(*stream.PayloadType & 0x7F);
  return type;
}

bool StreamTakesPayloadType(const RtpTransportContext& stream, uint8_t expected, uint8_t pt) {
  // A type set for the stream settles the matter alone, and the expected one is then ignored.
  if (stream.PayloadType) return pt == *stream.PayloadType;
  if (pt != expected) return false;
  const auto format = AudioFormatFromPayloadType(pt);
  if (format && format->IsValid()) return true;
  // These three types are accepted even when the lookup above gives no valid format for them,
  // provided the stream's own format is valid.
  return (pt == 80 || pt == 81 || pt == 82) && stream.RtpFormat.IsValid();
}

std::optional<std::wstring> WhyStreamCannotCarry(const RtpTransportContext& stream,
                                                 uint32_t longestPacketMs) {
  // The two kinds go through different packet classes, and a format that is neither is refused
  // without a trial.
  if (stream.RtpFormat.IsPcm()) return WhyPcmCannotCarry(stream, longestPacketMs);
  if (stream.RtpFormat.IsCompressed()) return WhyCompressedCannotCarry(stream, longestPacketMs);
  return L"no known codec";
}

}  // namespace Network
