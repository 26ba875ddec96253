#pragma once
// The send half of an RTP transceiver: captured audio in, RTP packets out to up to two UDP
// destinations or into a packet pipe of the TCP link.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/err_info.h"
#include "core/metrics_labels.h"
#include "media/audio_buffer.h"
#include "media/audio_format.h"
#include "rtp/rtp_audio_sender_params.h"
#include "rtp/rtp_audio_stats_source.h"

namespace metrics {
class Registry;
}

namespace Network {

class INetManager;

// Call order: Init, pushes from one thread at a time, Deinit; Init may be repeated once pushing
// has stopped.
class IRtpAudioSender : public IRtpAudioStatsSource {
 public:
  ~IRtpAudioSender() override = default;
  virtual ErrInfo Init(const RtpAudioSenderParams& params) = 0;
  virtual void Deinit() = 0;
  // One array of float samples per channel of the stream; another number of arrays is not sent.
  virtual void PushChannels(const std::vector<float*>& channels, uint32_t frames) = 0;
  virtual void Push(const media::AudioBuffer& buffer) = 0;
  // One channel of the Channels sync scheme.
  virtual void PushChannel(const float* samples, uint32_t frames, uint32_t channel) = 0;
  // The pushing thread has ended (its device stopped): the next push may come from another thread.
  virtual void HandOverPush() {}
};

// A PCM sender for PCM formats, a compressed sender for compressed ones, none for an invalid
// format. The labels get "comp_id" = "rtp_sender" unless they have a "comp_id". The clock paces
// the channels renderer of the Channels scheme.
std::unique_ptr<IRtpAudioSender> CreateRtpAudioSender(metrics::Registry& registry, const metrics::Labels& labels,
                                                      const media::AudioFormat& format, const std::wstring& name,
                                                      std::shared_ptr<INetManager> netManager,
                                                      cmn::Clock& clock = cmn::SystemClock());

}  // namespace Network
