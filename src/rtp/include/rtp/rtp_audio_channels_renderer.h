#pragma once
// The send side of the Channels sync scheme: channels pushed one at a time on their own clocks are
// gathered in a channels stretch buffer, and on every tick of the renderer's own clock (once per
// packet) one packet of all channels goes to the sender as a planar float block.
#include <atomic>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/err_info.h"
#include "base/process_log.h"
#include "core/metrics_labels.h"
#include "media/audio_buffer.h"
#include "media/sample_time.h"
#include "rtp/rtp_audio_sender.h"
#include "rtp/rtp_audio_sender_params.h"
#include "rtp/rtp_audio_stats_source.h"
#include "rtp/sync_manager.h"
#include "rtp/sync_stretch_buffer.h"

namespace metrics {
class Registry;
}

namespace Network {

class IRtpAudioChannelsRenderer : public IRtpAudioStatsSource {
 public:
  ~IRtpAudioChannelsRenderer() override = default;
  virtual ErrInfo Init(const RtpAudioSenderParams& params) = 0;
  virtual void Deinit() = 0;
  virtual void PushChannel(const float* samples, const media::SampleCounter& frames, uint32_t channel) = 0;
};

class RtpAudioChannelsRenderer : public IRtpAudioChannelsRenderer, public ISyncTarget {
 public:
  // name: the sender's name; sender: not owned, receives the blocks until Deinit. The clock drives
  // the renderer's sync manager.
  RtpAudioChannelsRenderer(metrics::Registry& registry, const metrics::Labels& labels, const std::wstring& name,
                           IRtpAudioSender* sender, std::shared_ptr<cmn::IProcessLog> log,
                           cmn::Clock& clock = cmn::SystemClock());
  ~RtpAudioChannelsRenderer() override;
  RtpAudioChannelsRenderer(const RtpAudioChannelsRenderer&) = delete;
  RtpAudioChannelsRenderer& operator=(const RtpAudioChannelsRenderer&) = delete;

  // Makes the stretch buffer and starts the clock; ticks begin at once. Errors without a packet
  // length, below 1000 Hz or without a stretch buffer.
  ErrInfo Init(const RtpAudioSenderParams& params) override;
  // Detaches the sender and stops the clock; no tick runs once it returns.
  void Deinit() override;
  void PushChannel(const float* samples, const media::SampleCounter& frames, uint32_t channel) override;
  // False when the sender reports nothing.
  bool WriteStats(std::wostream& out) override;
  // A clock tick: one packet of all channels to the sender.
  void Sync(ISyncSource* source, int64_t position, uint32_t rate) override;

  void InitStretchBuffer(const RtpAudioSenderParams& params);
  const std::shared_ptr<Media::ISyncStretchBuffer>& GetStretchBuffer() const { return stretchBuffer_; }

 private:
  // Replaced only by Init, before pushes and ticks begin.
  std::shared_ptr<Media::ISyncStretchBuffer> stretchBuffer_;
  Media::IAsyncStretchBuffer* channels_ = nullptr;  // the same buffer when it is a channels buffer
  const std::wstring name_;
  std::atomic<IRtpAudioSender*> sender_;
  RtpAudioSenderParams params_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  const bool logOn_;
  const bool stateLogOn_;
  const bool traceLogOn_;
  metrics::Registry& registry_;
  const metrics::Labels labels_;
  const std::unique_ptr<ISyncManager> syncManager_;
  // Made by Init before the clock starts and released after it stopped; used only by ticks.
  media::AudioBufferHandle renderBuffer_;
};

}  // namespace Network
