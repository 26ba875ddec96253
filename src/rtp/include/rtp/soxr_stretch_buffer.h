#pragma once
// The stretch buffer that resamples by a slowly varying ratio so that, over time, as many frames
// leave as the remote clock delivers and the fill holds its target: ratio = r_fix (measured input
// per output frame, when the clocks are not synchronised) x r_b (works a median fill deviation of
// more than 1 ms off within about a minute). The subclasses choose the resampling side.
//
// One thread pushes (orv-net), one pulls (the playback thread). The lock guards the ring, the state,
// the meters and the swap buffer; the resampler runs outside it, on the resampling side only, and
// only that side re-initialises and sets the resampler's ratio. The frame counters, r_fix and the
// current ratio are atomics read without the lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/err_info.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "core/metrics_registry.h"
#include "media/audio_resampler_direct.h"
#include "rtp/fill_deviation_meter.h"
#include "rtp/float_ring_buffer.h"
#include "rtp/io_ratio_meter.h"
#include "rtp/rtp_soxr_stretch_buffer_metrics.h"
#include "rtp/sync_stretch_buffer.h"
#include "rtp/sync_stretch_buffer_params.h"

namespace Media {

class SoxrStretchBuffer : public ISyncStretchBuffer {
 public:
  enum State : int { StateFilling = 0, StateRunning = 1, StateReinit = 2 };
  // The largest RecvDelayMax Init accepts.
  static constexpr uint32_t kMaxBufferMs = 60000;
  // Packets of room the ring keeps above its target whatever RecvDelayMax says: the fill moves a
  // packet either way of its median as pushes and pulls slip past each other, the ratio control
  // holds the median a few ms off the target under a clock drift of 100 ppm, and one packet more
  // must fit once an overflow has brought the fill back to the target.
  static constexpr int64_t kRoomPackets = 3;

  SoxrStretchBuffer(metrics::Registry& registry, std::map<std::string, std::string> labels, std::wstring name);
  ~SoxrStretchBuffer() override;

  // Once; corrects bad parameters with a log line each. Until it succeeds every push and pull is false.
  ErrInfo Init(const SyncStretchBufferParams& params);

  bool PushBuffer(const media::AudioBuffer& buffer) override;
  bool PushWriter(const SampleWriter& writer, const media::SampleCounter& frames) override;
  bool PushPlanar(const float* planes, const media::SampleCounter& frames) override;
  bool PullPlanar(float* planes, const media::SampleCounter& frames) override;
  bool PullBuffer(media::AudioBuffer& out) override;
  media::SampleCounter GetFillFrames() override;
  void SetTextCallback(StretchTextCallback callback) override;
  void SetErrorTextCallback(StretchTextCallback callback) override;
  double GetRatio() override { return currentRatio_.load(); }
  // The resampler is not told; the next ratio update compares against the new value.
  double SetRatio(const double& ratio) override;
  // The resampling side re-initialises at its next step.
  void OnSyncError() override;
  // The metrics' text, also written to the log whatever its level; false.
  bool WriteStats(std::wostream& out) override;

  bool IsInitialized() const { return initialized_.load(); }
  const SoxrStretchBufferParams& GetParams() const { return params_; }
  const std::wstring& GetPrefix() const { return prefix_; }
  double GetFixedRatio() const { return rFix_.load(); }
  uint32_t GetTargetFrames() const { return targetFrames_; }
  int GetState();

 protected:
  // Push interleaved frames (or what the writer produces) and pull interleaved frames.
  virtual bool DoPushWriter(const SampleWriter& writer, const media::SampleCounter& frames) = 0;
  virtual bool DoPush(const float* samples, const media::SampleCounter& frames) = 0;
  virtual bool DoPull(float* samples, const media::SampleCounter& frames) = 0;
  // The side that resamples, and so re-initialises: the pulling one or the pushing one.
  virtual bool ResamplesOnPull() const = 0;

  // Counting and start gate: pushes count while nothing was pulled or after something was; pulls
  // likewise. Audio flows only once both sides were active.
  void CountPush(int64_t frames);
  void CountPull(int64_t frames);
  bool BothActive() const { return pushedFrames_.load() != 0 && pulledFrames_.load() != 0; }
  // The io meter is fed after more than two seconds each way.
  bool IoMeterFed() const;

  void CheckState() REQUIRES(mutex_);
  void Reinit() REQUIRES(mutex_);
  // Drops the oldest frames past the target.
  void DropToTarget() REQUIRES(mutex_);
  // Frames of one packet of the stream at the buffer's rate.
  int64_t PacketFrames(const SyncStretchBufferParams& stream) const;
  void HandleRatio(int64_t frames) REQUIRES(mutex_);
  void OnOutputMeasured(int64_t frames) REQUIRES(mutex_);
  uint64_t HeldFrames() const REQUIRES(mutex_) { return ring_.Count() / channels_; }
  void Silence(float* samples, int64_t frames) const;
  void Log(int level, const std::wstring& text) const;
  // "<prefix>: <text>" at level 0 when the log flag is on.
  void LogState(const std::wstring& text) const;

  const std::wstring name_;
  std::shared_ptr<cmn::IProcessLog> log_;
  const std::wstring prefix_;
  bool logOn_ = false;
  bool stateOn_ = false;
  bool traceOn_ = false;
  os::Mutex mutex_;
  std::atomic<bool> initialized_{false};
  const std::map<std::string, std::string> labels_;
  metrics::Registry& registry_;
  std::unique_ptr<Network::RtpSoxrStretchBufferMetrics> metrics_;
  SoxrStretchBufferParams params_;
  uint32_t rate_ = 0;
  uint32_t channels_ = 1;
  std::unique_ptr<dsp::IAudioResamplerDirect> resampler_;
  FloatRingBuffer ring_ GUARDED_BY(mutex_);
  std::unique_ptr<IoRatioMeter> ioMeter_ GUARDED_BY(mutex_);
  FillDeviationMeter fillMeter_ GUARDED_BY(mutex_);
  double initialRatio_ = 1.0;
  std::atomic<double> currentRatio_{1.0};
  std::atomic<double> rFix_{1.0};
  uint64_t slewFrames_ = 32;
  int state_ GUARDED_BY(mutex_) = StateFilling;
  uint32_t targetFrames_ = 0;
  uint64_t lastSecond_ GUARDED_BY(mutex_) = 0;
  std::atomic<uint64_t> pushedFrames_{0};
  std::atomic<uint64_t> pulledFrames_{0};
  // The push thread's conversion target.
  media::AudioBufferHandle interleavedScratch_;
  // The pull thread's: interleaved frames for PullPlanar and for converting pulls.
  media::AudioBufferHandle planarScratch_;
  media::AudioBufferHandle pullScratch_;
  StretchTextCallback textCallback_ GUARDED_BY(mutex_);
  StretchTextCallback errorTextCallback_ GUARDED_BY(mutex_);
};

}  // namespace Media
