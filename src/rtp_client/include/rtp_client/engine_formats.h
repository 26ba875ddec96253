#pragma once
// What the client's audio engine runs: the sampling rates of its devices and coders, and whether a
// format runs at all, asked of the coders and packet paths the engine itself uses.

#include <cstdint>
#include <optional>
#include <string>

#include "media/audio_format.h"
#include "rtp/rtp_io_info.h"

namespace Media {

inline constexpr uint32_t kMinEngineSamplingRate = 8000;
inline constexpr uint32_t kMaxEngineSamplingRate = 192000;
// The operator's gains and level meters, like the settings window's stereo switch, are of one channel
// or two.
inline constexpr uint32_t kMaxEngineChannels = 2;
// The longest packet: the longest frame its codecs code (Opus's). The devices run in blocks of a
// packet and the receive queue holds three.
inline constexpr uint32_t kMaxEnginePacketMs = 120;

inline constexpr bool EngineRunsSamplingRate(uint32_t hz) {
  return kMinEngineSamplingRate <= hz && hz <= kMaxEngineSamplingRate;
}

// What the engine sets in a stream itself before it runs it: a stream whose packet length nothing
// gives runs in 10 ms packets, the length of the devices' blocks.
void CompleteEngineStream(Network::RtpTransportContext& stream);

// Empty when the engine carries RTP audio of this format both ways, over UDP and inside the server
// link alike (the server chooses); else why not, worded to follow "it has" ("no RTP payload type").
std::optional<std::wstring> WhyEngineCannotRun(const media::AudioFormat& format);

// The format of the stream the engine opens for a configured format on a connection of
// `connectionRate` Hz: the format at the connection's rate where it runs there; else at its own rate,
// which the configuration's check has tried, with why not at the connection's.
struct EngineStream {
  media::AudioFormat format;
  std::optional<std::wstring> whyNotConnectionRate;
};
EngineStream EngineStreamFormat(const media::AudioFormat& configured, uint32_t connectionRate);

}  // namespace Media
