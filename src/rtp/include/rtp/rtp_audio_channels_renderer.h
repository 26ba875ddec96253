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

// Where the renderer's blocks go: the sender's packetizer, which then has no other feeder.
class IRtpAudioChannelsSink {
 public:
  virtual ~IRtpAudioChannelsSink() = default;
  // One packet of all channels, on the renderer's clock thread.
  virtual void PushRendered(const media::AudioBuffer& block) = 0;
  virtual bool WriteStats(std::wostream& out) = 0;
};

class IRtpAudioChannelsRenderer : public IRtpAudioStatsSource {
 public:
  ~IRtpAudioChannelsRenderer() override = default;
  virtual ErrInfo Init(const RtpAudioSenderParams& params) = 0;
  virtual void Deinit() = 0;
  virtual void PushChannel(const float* samples, const media::SampleCounter& frames, uint32_t channel) = 0;
  // A block of every channel at once (a capture device's block); converted as needed.
  virtual void PushBuffer(const media::AudioBuffer& buffer) = 0;
};

class RtpAudioChannelsRenderer : public IRtpAudioChannelsRenderer, public ISyncTarget {
 public:
  // name: the sender's name; sink: not owned, receives the blocks until Deinit. The clock drives
  // the renderer's sync manager.
  RtpAudioChannelsRenderer(metrics::Registry& registry, const metrics::Labels& labels, const std::wstring& name,
                           IRtpAudioChannelsSink* sink, std::shared_ptr<cmn::IProcessLog> log,
                           cmn::Clock& clock = cmn::SystemClock());
  ~RtpAudioChannelsRenderer() override;
  RtpAudioChannelsRenderer(const RtpAudioChannelsRenderer&) = delete;
  RtpAudioChannelsRenderer& operator=(const RtpAudioChannelsRenderer&) = delete;

  // Makes the stretch buffer and starts the clock; ticks begin at once, one a packet (10 ms when
  // the stream gives no packet length). Errors below 1000 Hz or without a stretch buffer.
  ErrInfo Init(const RtpAudioSenderParams& params) override;
  // Detaches the sink and stops the clock; no tick runs once it returns.
  void Deinit() override;
  void PushChannel(const float* samples, const media::SampleCounter& frames, uint32_t channel) override;
  void PushBuffer(const media::AudioBuffer& buffer) override;
  // False when the sink reports nothing.
  bool WriteStats(std::wostream& out) override;
  // A clock tick: one packet of all channels to the sink.
  void Sync(ISyncSource* source, int64_t position, uint32_t rate) override;

  void InitStretchBuffer(const RtpAudioSenderParams& params);
  const std::shared_ptr<Media::ISyncStretchBuffer>& GetStretchBuffer() const { return stretchBuffer_; }

 private:
  // Replaced only by Init, before pushes and ticks begin.
  std::shared_ptr<Media::ISyncStretchBuffer> stretchBuffer_;
  Media::IAsyncStretchBuffer* channels_ = nullptr;  // the same buffer when it is a channels buffer
  const std::wstring name_;
  std::atomic<IRtpAudioChannelsSink*> sink_;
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
