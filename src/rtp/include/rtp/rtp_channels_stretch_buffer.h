#pragma once
// One mono soxr buffer per channel, so that each channel is buffered, resampled and drift-corrected
// on its own and can be pushed and pulled on its own. No lock of its own: each channel buffer has
// one. The planar scratch serves conversions of PushBuffer and PullBuffer; a caller whose pushes and
// pulls both need conversion must not run them at the same time.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/metrics_registry.h"
#include "rtp/soxr_stretch_buffer.h"
#include "rtp/sync_stretch_buffer.h"
#include "rtp/sync_stretch_buffer_params.h"

namespace Media {

class RtpChannelsStretchBuffer : public IAsyncStretchBuffer {
 public:
  // Channel i is named name + " #i"; only channel 0 keeps the log switches.
  RtpChannelsStretchBuffer(metrics::Registry& registry, const std::map<std::string, std::string>& labels,
                           const SyncStretchBufferParams& params, const std::wstring& name);
  ~RtpChannelsStretchBuffer() override;

  // Every operation over the channels visits each of them; the result is the AND.
  bool PushBuffer(const media::AudioBuffer& buffer) override;
  bool PushWriter(const SampleWriter& writer, const media::SampleCounter& frames) override;
  bool PushPlanar(const float* planes, const media::SampleCounter& frames) override;
  bool PullPlanar(float* planes, const media::SampleCounter& frames) override;
  bool PullBuffer(media::AudioBuffer& out) override;
  // Channel 0's; 0 without channels.
  media::SampleCounter GetFillFrames() override;
  void SetTextCallback(StretchTextCallback callback) override;
  void SetErrorTextCallback(StretchTextCallback callback) override;
  double GetRatio() override { return 1.0; }
  double SetRatio(const double&) override { return 1.0; }
  // No effect: the channel buffers are not told.
  void OnSyncError() override {}
  // Channel 0's; false without channels.
  bool WriteStats(std::wostream& out) override;

  // False for a channel at or above the count.
  bool PushChannel(size_t channel, const float* samples, const media::SampleCounter& frames) override;
  bool PullChannel(size_t channel, float* samples, const media::SampleCounter& frames) override;
  std::pair<uint64_t, uint64_t> GetFillRange() override;

  const std::vector<std::shared_ptr<SoxrStretchBuffer>>& GetChannelBuffers() const { return channels_; }

 private:
  std::vector<std::shared_ptr<SoxrStretchBuffer>> channels_;
  media::AudioBufferHandle planarScratch_;
};

}  // namespace Media
