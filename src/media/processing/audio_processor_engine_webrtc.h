#pragma once
// The engine over the WebRTC audio processing module (AEC3, echo detection, noise suppression,
// gain control, transient suppression, high-pass filter), reset periodically when configured.
#include <chrono>
#include <cstddef>

#include "api/scoped_refptr.h"
#include "audio_processor_engine_impl.h"
#include "corvane_echo_control_factory.h"
#include "modules/audio_processing/include/audio_processing.h"

namespace Media::AudioProcessing {

// The APM configuration a record asks for.
webrtc::AudioProcessing::Config MakeApmConfig(const AudioProcessorInfo& info);

class AudioProcessorEngineWebRTC : public AudioProcessorEngineImpl {
 public:
  // echoTuning changes the echo canceller's configurations further (tests).
  explicit AudioProcessorEngineWebRTC(const AudioProcessorInfo& info,
                                      const AudioProcessorOptions& options = {},
                                      EchoConfigTuning echoTuning = {});
  ~AudioProcessorEngineWebRTC() override;

  // An APM initialisation error stops before the configuration, the stream delay, the record copy
  // and the reset time are taken; formats whose rates differ are refused before anything changes.
  ErrInfo Configure(const AudioProcessorInfo& info) override;
  using AudioProcessorEngineImpl::Process;
  void Process(const float* const* nearEnd, size_t nearCount, const float* const* farEnd, size_t farCount,
               float* const* out, size_t outCount) override;

  // The APM in use and the echo detector kept (inspection).
  rtc::scoped_refptr<webrtc::AudioProcessing> GetApm() const { return apm_; }
  rtc::scoped_refptr<webrtc::EchoDetector> GetEchoDetector() const { return echoDetector_; }

 private:
  struct StreamDesc {
    int rate = 0;
    size_t channels = 0;
    size_t frames = 0;  // per 10 ms
  };

  // A new APM with a new echo-control factory and, when asked, a new echo detector.
  void BuildApm(const webrtc::AudioProcessing::Config& config, bool withDetector);
  // Without a usable echo canceller configuration the APM is built without echo control.
  webrtc::AudioProcessing::Config Usable(webrtc::AudioProcessing::Config config) const;
  void AutoReset();
  static StreamDesc DescOf(const media::AudioFormat& format);

  const EchoConfigTuning echoTuning_;
  bool echoControlValid_ = true;
  rtc::scoped_refptr<webrtc::AudioProcessing> apm_;
  rtc::scoped_refptr<webrtc::EchoDetector> echoDetector_;
  StreamDesc near_;
  StreamDesc far_;
  int delayToApply_ = 0;
  cmn::Clock::SteadyTime lastReset_{};
};

}  // namespace Media::AudioProcessing
