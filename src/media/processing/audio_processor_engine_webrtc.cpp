/*
 * Runs 10 ms blocks of near-end and far-end audio through a WebRTC audio processing module (APM)
 * and writes the processed near end to the output planes. The constructor checks the echo
 * canceller configuration, then builds the APM, then configures it. Process feeds it block by
 * block, carries the stream delay from one block to the next, and swaps in a newly built APM once
 * the reset interval has passed. Every configuration handed to an APM goes through Usable, so a
 * rejected echo setup stays off after a reset too.
 */
#include "audio_processor_engine_webrtc.h"

#include <algorithm>

#include "api/make_ref_counted.h"
#include "modules/audio_processing/residual_echo_detector.h"
#include "webrtc_log_route.h"

namespace Media::AudioProcessing {

namespace {

// The packaged archive leaves out webrtc::CreateEchoDetector; this is what it makes.
rtc::scoped_refptr<webrtc::EchoDetector> NewEchoDetector() {
  return rtc::make_ref_counted<webrtc::ResidualEchoDetector>();
}

bool RatesDiffer(const AudioProcessorInfo& info) {
  const uint32_t rate = info.nearEndFormat.GetSampleFreq();
  return info.farEndFormat.GetSampleFreq() != rate || info.outputFormat.GetSampleFreq() != rate;
}

}  // namespace

// Starts from WebRTC's defaults, so a setting not touched here keeps the library's value. The
// result reflects the record alone; the engine passes it through Usable before it takes effect.
webrtc::AudioProcessing::Config MakeApmConfig(const AudioProcessorInfo& info) {
  webrtc::AudioProcessing::Config config;
  config.pipeline.maximum_internal_processing_rate = 48000;
  config.pipeline.multi_channel_render = info.farEndFormat.GetNumChans() > 1;
  config.pipeline.multi_channel_capture = info.nearEndFormat.GetNumChans() > 1;
  config.capture_level_adjustment.enabled = false;
  config.transient_suppression.enabled = info.TransientSuppressionEnabled;
  config.high_pass_filter.enabled = info.HighPassFilterEnabled;
  config.gain_controller2.enabled = info.GainControllerEnabled;
  if (info.GainControllerEnabled) config.gain_controller2.adaptive_digital.enabled = true;
  config.noise_suppression.enabled = info.NoiseSuppressionEnabled;
  // The level is taken over by number, so NoiseSuppressionLvl must be numbered like WebRTC's Level
  // enum.
  if (info.NoiseSuppressionEnabled)
    config.noise_suppression.level =
        static_cast<webrtc::AudioProcessing::Config::NoiseSuppression::Level>(info.NoiseSuppressionLvl);
  // This release has no switch for the residual echo detector: it is given to the builder instead.
  config.echo_canceller.enabled = info.EchoCancellerEnabled;
  if (info.EchoCancellerEnabled) {
    config.echo_canceller.mobile_mode = info.EchoCancellerMobileMode;
    // Lets the full echo canceller bring in the high-pass filter even when HighPassFilterEnabled
    // is off.
    config.echo_canceller.enforce_high_pass_filtering = true;
  }
  return config;
}

AudioProcessorEngineWebRTC::AudioProcessorEngineWebRTC(const AudioProcessorInfo& info,
                                                       const AudioProcessorOptions& options,
                                                       EchoConfigTuning echoTuning)
    : AudioProcessorEngineImpl(AudioProcEngine::WebRTC3, info, L"WebRTC_APM_" + info.name, options),
      echoTuning_(std::move(echoTuning)),
      near_(DescOf(info.nearEndFormat)),
      far_(DescOf(info.farEndFormat)) {
  // Must come before BuildApm and Configure: both read this flag through Usable.
  echoControlValid_ = CorvaneEchoControlFactory(echoTuning_).IsConfigValid();
  if (!echoControlValid_ && info.EchoCancellerEnabled)
    LogAt(0, L"The echo canceller configuration is not valid; processing without echo control.");
  BuildApm(MakeApmConfig(info), info.EchoCancellerEnabled && info.EchoDetectorEnabled);
  Configure(info);  // an error logs itself
}

AudioProcessorEngineWebRTC::~AudioProcessorEngineWebRTC() = default;

AudioProcessorEngineWebRTC::StreamDesc AudioProcessorEngineWebRTC::DescOf(const media::AudioFormat& format) {
  StreamDesc d;
  d.rate = static_cast<int>(format.GetSampleFreq());
  d.channels = format.GetNumChans();
  // Frames per channel in 10 ms: 48000 Hz gives 480, and 11025 Hz gives 110 because the division
  // drops the fraction.
  d.frames = static_cast<size_t>(d.rate) * 10 / 1000;
  return d;
}

webrtc::AudioProcessing::Config AudioProcessorEngineWebRTC::Usable(
    webrtc::AudioProcessing::Config config) const {
  if (!echoControlValid_) config.echo_canceller.enabled = false;
  return config;
}

void AudioProcessorEngineWebRTC::BuildApm(const webrtc::AudioProcessing::Config& config, bool withDetector) {
  RouteWebRtcLogToDebugLog();
  const webrtc::AudioProcessing::Config usable = Usable(config);
  webrtc::AudioProcessingBuilder builder;
  builder.SetConfig(usable);
  // This APM runs an injected echo control whatever its echo canceller switch says, so the
  // factory goes in only with the echo canceller on.
  if (usable.echo_canceller.enabled)
    builder.SetEchoControlFactory(std::make_unique<CorvaneEchoControlFactory>(echoTuning_));
  // Keeping a reference here lets GetEchoDetector return the very instance the APM was given.
  if (withDetector) {
    echoDetector_ = NewEchoDetector();
    builder.SetEchoDetector(echoDetector_);
  }
  apm_ = builder.Create();
}

ErrInfo AudioProcessorEngineWebRTC::Configure(const AudioProcessorInfo& info) {
  os::MutexLock lock(configureMutex_);
  ErrInfo err = ERR_INFO_HERE("Media::AudioProcessing::AudioProcessorEngineWebRTC::Configure");
  if (RatesDiffer(info)) {
    err.SetErrorText(L"The near-end, far-end and output formats differ in sample rate");
    return err;
  }
  near_ = DescOf(info.nearEndFormat);
  far_ = DescOf(info.farEndFormat);
  if (!apm_) {
    err.SetErrorText(WebRtcErrorText(webrtc::AudioProcessing::kCreationFailedError));
    return err;
  }
  const size_t outChannels = info.outputFormat.GetNumChans();
  // The rates are known to agree by now, so the near-end rate serves for the output too. The
  // reverse output has the output's channel count because Process lets the far-end pass write into
  // the same planes.
  webrtc::ProcessingConfig processing;
  processing.input_stream() = webrtc::StreamConfig(near_.rate, near_.channels);
  processing.output_stream() = webrtc::StreamConfig(near_.rate, outChannels);
  processing.reverse_input_stream() = webrtc::StreamConfig(far_.rate, far_.channels);
  processing.reverse_output_stream() = webrtc::StreamConfig(far_.rate, outChannels);
  const int result = apm_->Initialize(processing);
  if (result < 0) {
    err.SetErrorText(WebRtcErrorText(result));
    return err;
  }
  apm_->ApplyConfig(Usable(MakeApmConfig(info)));
  apm_->set_stream_delay_ms(info.EchoDelay);
  delayToApply_ = info.EchoDelay;
  TakeWholeRecord(info);
  // Configuring counts as a reset: the interval starts again from here.
  lastReset_ = clock_.SteadyNow();
  return err;
}

void AudioProcessorEngineWebRTC::AutoReset() {
  if (!apm_) return;
  if (statistics_) LogAt(3, L"AEC Monitor: Triggering AUTO-RESET.");
  // Read before the APM is dropped, since the new one must carry on with the settings in force.
  // The new APM adopts its formats from the StreamConfigs that Process passes.
  const webrtc::AudioProcessing::Config config = apm_->GetConfig();
  apm_ = nullptr;
  BuildApm(config, info_.EchoDetectorEnabled);
  apm_->ApplyConfig(Usable(config));
}

void AudioProcessorEngineWebRTC::Process(const float* const* nearEnd, size_t nearCount,
                                         const float* const* farEnd, size_t farCount, float* const* out,
                                         size_t outCount) {
  StartBlockTiming();
  if (!TryBypass(nearEnd, nearCount, farEnd, farCount, out, outCount) && apm_) {
    if (nearCount < near_.channels || farCount < far_.channels || outCount == 0) {
      // Fewer planes than the streams have channels: the APM would read or write past them.
      PassThrough(out, outCount, nearEnd, nearCount);
    } else {
      const auto now = clock_.SteadyNow();
      // Elapsed time is cut to whole seconds and must exceed the interval: with 10 set, 10.9 s
      // counts as 10 and the reset waits for the first block at 11 s or later. Zero switches
      // resets off.
      if (info_.ResetIntervalSeconds > 0 &&
          std::chrono::duration_cast<std::chrono::seconds>(now - lastReset_).count() >
              info_.ResetIntervalSeconds) {
        AutoReset();
        lastReset_ = now;
      }
      // Comes after a possible AutoReset so that a new APM gets the delay as well. WebRTC expects
      // it before each near-end block when echo cancellation is on.
      apm_->set_stream_delay_ms(delayToApply_);
      const webrtc::StreamConfig nearConfig(near_.rate, near_.channels);
      const webrtc::StreamConfig farConfig(far_.rate, far_.channels);
      // The output never has more channels than the output planes.
      const webrtc::StreamConfig outConfig(near_.rate, std::min(near_.channels, outCount));
      // The far end goes first so that the echo canceller knows the played signal before it sees
      // the near end. What this call leaves in out is scratch that ProcessStream writes over, so
      // out must not share planes with nearEnd, which is read only afterwards.
      int result = apm_->ProcessReverseStream(farEnd, farConfig, outConfig, out);
      if (result < 0 && statistics_)
        LogAt(0, std::wstring(L"Failed to filter the audio: ") + WebRtcErrorText(result) + L".");
      result = apm_->ProcessStream(nearEnd, nearConfig, outConfig, out);
      if (result < 0 && statistics_)
        LogAt(0, std::wstring(L"Failed to process the audio: ") + WebRtcErrorText(result) + L".");
      // Reads back what the APM holds, which can differ from what was set: WebRTC limits the delay
      // to 0 to 500 ms, so 600 comes back as 500 and is used from then on.
      delayToApply_ = apm_->stream_delay_ms();
    }
  }
  EndBlockTiming();
}

std::unique_ptr<IAudioProcessorEngine> CreateAudioProcessorEngine(const AudioProcessorInfo& info,
                                                                  const AudioProcessorOptions& options) {
  // Any other engine value gives null, which the processors accept: their blocks then pass through
  // unprocessed.
  if (info.engine == AudioProcEngine::WebRTC3)
    return std::make_unique<AudioProcessorEngineWebRTC>(info, options);
  return nullptr;
}

}  // namespace Media::AudioProcessing
