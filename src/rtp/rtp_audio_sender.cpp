/*
 * Creates the sender that fits an audio format, one for PCM and one for compressed codecs, and
 * labels its metrics as "rtp_sender" on a copy of the caller's labels.
 */
#include "rtp/rtp_audio_sender.h"

#include "core/metric_label_keys.h"
#include "media/audio_codec_type.h"
#include "rtp_audio_sender_compressed.h"
#include "rtp_audio_sender_pcm.h"

namespace Network {

std::unique_ptr<IRtpAudioSender> CreateRtpAudioSender(metrics::Registry& registry, const metrics::Labels& labels,
                                                      const media::AudioFormat& format, const std::wstring& name,
                                                      std::shared_ptr<INetManager> netManager, cmn::Clock& clock) {
  // Null is returned here and for a codec that is neither PCM nor compressed, so callers must
  // check the result.
  if (!format.IsValid()) return nullptr;
  metrics::Labels own = labels;
  own.emplace(metrics::kLabelCompId, "rtp_sender");
  if (media::IsPcmAudioCodecType(format.GetCodecType()))
    return std::make_unique<RtpAudioSenderPcm>(registry, own, name, std::move(netManager), clock);
  if (media::IsCompressedAudioCodecType(format.GetCodecType()))
    return std::make_unique<RtpAudioSenderCompressed>(registry, own, name, std::move(netManager), clock);
  return nullptr;
}

}  // namespace Network
