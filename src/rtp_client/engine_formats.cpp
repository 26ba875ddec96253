/*
 * Decides whether the engine can run an audio format and picks the stream's sampling rate.
 * EngineStreamFormat tries the connection's rate and asks WhyEngineCannotRun, which returns a
 * reason, or nothing when the format is usable.
 */
#include "rtp_client/engine_formats.h"

#include "media/audio_codec_type.h"
#include "rtp/rtp_stream_coders.h"

namespace Media {

void CompleteEngineStream(Network::RtpTransportContext& stream) {
  if (stream.GetPacketSamples().value_or(0) == 0) stream.RtpAudioDataLength = 10;
}

std::optional<std::wstring> WhyEngineCannotRun(const media::AudioFormat& format) {
  const media::AudioCodecType type = format.GetCodecType();
  if (type == media::AudioCodecUndefined || !media::IsValidAudioCodecType(type)) return L"no known codec";
  if (!EngineRunsSamplingRate(format.GetSampleFreq()))
    return L"a sampling rate outside " + std::to_wstring(kMinEngineSamplingRate) + L" to " +
           std::to_wstring(kMaxEngineSamplingRate) + L" Hz";
  if (format.GetNumChans() == 0 || format.GetNumChans() > kMaxEngineChannels)
    return L"channels other than 1 or " + std::to_wstring(kMaxEngineChannels);
  // The server chooses whether RTP goes over UDP or inside its link.
  for (const bool pipe : {false, true}) {
    Network::RtpTransportContext stream;
    stream.RtpFormat = format;
    stream.UseTcp = pipe;
    // Has to come before the check, so that a stream without a packet length is judged with the
    // one it will get.
    CompleteEngineStream(stream);
    if (std::optional<std::wstring> why = Network::WhyStreamCannotCarry(stream, kMaxEnginePacketMs))
      return why;
  }
  return std::nullopt;
}

// With 44100 configured and a connection at 48000, the stream runs at 48000 if the engine can;
// otherwise it stays at 44100 and carries the reason. Equal rates return at once, without checking
// the configured format.
EngineStream EngineStreamFormat(const media::AudioFormat& configured, uint32_t connectionRate) {
  EngineStream stream{configured, std::nullopt};
  if (connectionRate == configured.GetSampleFreq()) return stream;
  stream.format.SetSampleFreq(connectionRate);
  stream.whyNotConnectionRate = WhyEngineCannotRun(stream.format);
  if (stream.whyNotConnectionRate) stream.format.SetSampleFreq(configured.GetSampleFreq());
  return stream;
}

}  // namespace Media
