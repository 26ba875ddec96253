#pragma once
// RTP payload types: the catalogue of fixed PCM layouts, the rule that picks a type for an audio
// format under a payload protocol version, and the way back from a type to a format.
#include <cstdint>
#include <memory>

#include "media/audio_format.h"

namespace Network {

// Payload types are 7-bit numbers; 0 means none.
uint8_t GetRtpPayloadType(const media::AudioFormat& format, uint32_t protocolVersion);
uint8_t GetRtpPayloadType(const std::shared_ptr<media::AudioFormat>& format, uint32_t protocolVersion);

// The fixed 16-bit interleaved type for a rate and channel count; 0 when there is none.
uint8_t GetRtpPcm16PayloadType(uint32_t rate, uint32_t channels);

// 100/101/106/107/108 and their legacy forms 72/74/84/86/88; every other type unchanged.
uint8_t ToLegacyRtpPayloadType(uint8_t type);
uint8_t FromLegacyRtpPayloadType(uint8_t type);

// 72, 74, 80, 81, 84, 86, 88 and 90..125.
bool IsKnownRtpPayloadType(uint8_t type);
// Catalogue lookups; 0 for the types without a fixed layout (80, 81, 82) and unknown types.
uint32_t GetRtpPayloadSampleBytes(uint8_t type);
uint32_t GetRtpPayloadChannels(uint8_t type);
uint32_t GetRtpPayloadSampleRate(uint8_t type);

// The format a received packet of that type carries: fixed types give their PCM layout, 80 an
// undefined format (the configured one applies), 81 Opus, 82 compressed PCM (both without rate or
// channels); empty for any other type.
std::shared_ptr<media::AudioFormat> AudioFormatFromPayloadType(uint8_t type);

}  // namespace Network
