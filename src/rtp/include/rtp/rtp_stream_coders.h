#pragma once
// How a stream's sender and receiver set up their coders and which packets the receiver takes, in one
// place, so that a stream can be tried before it runs and the trial meets what the engine would.
#include <cstdint>
#include <optional>
#include <string>

#include "media/audio_codec_sync.h"
#include "media/audio_format.h"
#include "rtp/rtp_io_info.h"

namespace Network {

enum class StreamCoderSetup { Ok, NoSettings, Refused, NoFrameSize };

// The format a compressed stream's encoder codes: the stream's, its largest encoded frame the payload
// one packet of the stream carries.
media::AudioFormat StreamEncoderFormat(const RtpTransportContext& stream);
// Sets up the sender's encoder on that format; it must name the frame it codes.
StreamCoderSetup InitStreamEncoder(media::IAudioStreamEncoderSync& encoder,
                                   const RtpTransportContext& stream);
// Sets up the receiver's decoder, on the stream's format as it is.
bool InitStreamDecoder(media::IAudioStreamDecoderSync& decoder, const RtpTransportContext& stream);

// Frames of the longest packet the receiver decodes: the packet length, or, when the codec's frame
// size is not set, the longest frame the codec codes (Opus: 120 ms; G.726: its default frame at least).
std::optional<uint32_t> LongestStreamPacketSamples(const RtpTransportContext& stream);

// The payload type a compressed stream's sender writes: the payload-type rule's, or under
// CompressedLavx the stream's own PayloadType when the rule gives none.
uint8_t CompressedStreamPayloadType(const RtpTransportContext& stream);
// Whether the receiver of a stream, for which the payload-type rule gives `expected`, takes packets
// of payload type `pt`.
bool StreamTakesPayloadType(const RtpTransportContext& stream, uint8_t expected, uint8_t pt);

// Carries one packet of a tone through the stream as the engine would: the receiver's payload-type
// filter, the sender's encoder or PCM packetizer, then the receiver's decoder or PCM depacketizer.
// Packets longer than `longestPacketMs` are refused before any coder is made for them. Empty when
// the tone comes through; else why not, worded to follow "it has" ("no RTP payload type").
std::optional<std::wstring> WhyStreamCannotCarry(const RtpTransportContext& stream, uint32_t longestPacketMs);

}  // namespace Network
