/*
 * Builds two AEC3 configurations, one for single-channel and one for multichannel content, and
 * makes echo cancellers that hold both. Each call starts again from the library's defaults, sets
 * the tuned fields and then runs the optional extra_ hook. IsConfigValid and Create test the same
 * single-channel result, so an owner can ask before it installs the factory.
 */
#include "corvane_echo_control_factory.h"

#include "modules/audio_processing/aec3/echo_canceller3.h"

namespace Media::AudioProcessing {

namespace {

// The block-count setting tuned per configuration is the delay estimator's hysteresis limit
// (delay.hysteresis_limit_blocks).
constexpr size_t kSingleChannelHysteresisBlocks = 1;
constexpr size_t kMultichannelHysteresisBlocks = 2;

}  // namespace

CorvaneEchoControlFactory::CorvaneEchoControlFactory(EchoConfigTuning extra) : extra_(std::move(extra)) {}

webrtc::EchoCanceller3Config CorvaneEchoControlFactory::SingleChannelConfig() const {
  webrtc::EchoCanceller3Config single;
  single.multi_channel.detect_stereo_content = true;
  single.multi_channel.stereo_detection_threshold = 0.0f;
  single.multi_channel.stereo_detection_hysteresis_seconds = 0.0f;
  single.delay.hysteresis_limit_blocks = kSingleChannelHysteresisBlocks;
  // Runs last, so the hook can override the values set above.
  if (extra_) extra_(single, false);
  return single;
}

webrtc::EchoCanceller3Config CorvaneEchoControlFactory::MultichannelConfig() const {
  webrtc::EchoCanceller3Config multi = webrtc::EchoCanceller3::CreateDefaultMultichannelConfig();
  multi.delay.hysteresis_limit_blocks = kMultichannelHysteresisBlocks;
  if (extra_) extra_(multi, true);
  return multi;
}

bool CorvaneEchoControlFactory::IsConfigValid() const {
  // Validate may change out-of-range fields of what it is given, so it works on a local copy.
  webrtc::EchoCanceller3Config single = SingleChannelConfig();
  return webrtc::EchoCanceller3Config::Validate(&single);
}

std::unique_ptr<webrtc::EchoControl> CorvaneEchoControlFactory::Create(int sample_rate_hz,
                                                                       int num_render_channels,
                                                                       int num_capture_channels) {
  webrtc::EchoCanceller3Config single = SingleChannelConfig();
  // Only the single-channel configuration decides here; the multichannel one is passed on as
  // built.
  if (!webrtc::EchoCanceller3Config::Validate(&single)) return nullptr;
  return std::make_unique<webrtc::EchoCanceller3>(single, MultichannelConfig(), sample_rate_hz,
                                                  static_cast<size_t>(num_render_channels),
                                                  static_cast<size_t>(num_capture_channels));
}

}  // namespace Media::AudioProcessing
