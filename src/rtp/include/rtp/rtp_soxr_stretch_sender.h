#pragma once
// A sender that resamples the captured audio by a ratio set before every push, so that the sent
// stream follows the far end's clock, and hands the result to an inner PCM or compressed sender.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "media/audio_resampler_direct.h"
#include "rtp/rtp_audio_sender.h"
#include "rtp/rtp_soxr_audio_sender_metrics.h"

namespace Network {

class IRtpAudioStretchSender : public virtual IRtpAudioSender {
 public:
  // Input frames per output frame for the next pushes.
  virtual void SetRatio(double ratio) = 0;
};

// Init, pushes and SetRatio from one thread at a time; pushes only after a successful Init.
class RtpSoxrStretchSender : public IRtpAudioStretchSender {
 public:
  // name: the owner's; this sender is name + ".Sender". The resampler is the six-point Bezier one.
  RtpSoxrStretchSender(metrics::Registry& registry, const metrics::Labels& labels, const std::wstring& name,
                       std::shared_ptr<INetManager> netManager);
  // With a resampler of the caller's (tests).
  RtpSoxrStretchSender(metrics::Registry& registry, const metrics::Labels& labels, const std::wstring& name,
                       std::shared_ptr<INetManager> netManager, std::unique_ptr<dsp::IAudioResamplerDirect> resampler);
  ~RtpSoxrStretchSender() override;

  void SetRatio(double ratio) override { targetRatio_.exchange(ratio); }
  // Errors without a valid format, without a packet length, or when no inner sender can be made;
  // the inner sender's Init errors unchanged.
  ErrInfo Init(const RtpAudioSenderParams& params) override;
  void Deinit() override;
  void Push(const media::AudioBuffer& buffer) override;
  void PushChannels(const std::vector<float*>& channels, uint32_t frames) override;
  void PushChannel(const float*, uint32_t, uint32_t) override {}
  void HandOverPush() override {
    if (inner_) inner_->HandOverPush();
  }
  // The ratio statistics only.
  bool WriteStats(std::wostream& out) override;

  const std::wstring& GetName() const { return name_; }
  IRtpAudioSender* GetInnerSender() const { return inner_.get(); }
  double GetCurrentRatio() const { return currentRatio_; }

 private:
  void Process(const float* samples, size_t frames);

  metrics::Registry& registry_;
  const std::shared_ptr<INetManager> netManager_;
  const std::wstring name_;
  std::unique_ptr<IRtpAudioSender> inner_;
  std::unique_ptr<dsp::IAudioResamplerDirect> resampler_;
  std::atomic<double> targetRatio_{1.0};
  double currentRatio_ = 1.0;
  std::shared_ptr<media::AudioFormat> floatFormat_;
  media::AudioBufferHandle outBuffer_;
  media::AudioBufferHandle workBuffer_;
  RtpSoxrAudioSenderMetrics metrics_;
};

}  // namespace Network
