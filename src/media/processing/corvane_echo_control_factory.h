#pragma once
// Supplies the APM with EchoCanceller3 built from the library's default configurations with a few
// fields tuned.
#include <functional>
#include <memory>

#include "api/audio/echo_canceller3_config.h"
#include "api/audio/echo_control.h"

namespace Media::AudioProcessing {

// A further change to the tuned single-channel or multichannel configuration (tests).
using EchoConfigTuning = std::function<void(webrtc::EchoCanceller3Config& config, bool multichannel)>;

class CorvaneEchoControlFactory : public webrtc::EchoControlFactory {
 public:
  explicit CorvaneEchoControlFactory(EchoConfigTuning extra = {});

  // Null when Validate rejects the single-channel configuration.
  std::unique_ptr<webrtc::EchoControl> Create(int sample_rate_hz, int num_render_channels,
                                              int num_capture_channels) override;

  // Whether Validate accepts the single-channel configuration, that is whether Create gives an
  // echo canceller. The APM aborts on an echo-control factory that gives none, so its owner asks
  // first and builds the APM without echo control instead.
  bool IsConfigValid() const;
  webrtc::EchoCanceller3Config SingleChannelConfig() const;
  webrtc::EchoCanceller3Config MultichannelConfig() const;

 private:
  EchoConfigTuning extra_;
};

}  // namespace Media::AudioProcessing
