#pragma once
// The audio engine of the desktop client as its owner drives it: stored settings, device choice,
// RTP parameters and gains in; device states, levels and input-stream events out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audiodev/audio_device_ref.h"
#include "base/err_info.h"
#include "media/audio_processor_info.h"
#include "rtp/rtp_input_event.h"
#include "rtp/rtp_io_info.h"

namespace metrics {
class Registry;
}
namespace Network {
class PacketPipeManager;
}

namespace Media {

class IRtpAudioClient {
 public:
  // The callbacks may run on the engine's own threads.
  using DeviceStateCallback = std::function<void(bool ok, const std::wstring& text)>;
  using LevelCallback = std::function<void(float linearPeak)>;
  using InputEventCallback = std::function<void(Network::RtpInputEvent)>;

  virtual ~IRtpAudioClient() = default;

  // The control calls come from one thread at a time; the next caller after this one takes over
  // (the owner calls it where its work moves to another thread).
  virtual void DetachControlThread() {}

  virtual void SetCaptureStateCallback(DeviceStateCallback callback) = 0;
  virtual void SetPlaybackStateCallback(DeviceStateCallback callback) = 0;
  virtual void SetCaptureLevelCallback(LevelCallback callback) = 0;
  virtual void SetPlaybackLevelCallback(LevelCallback callback) = 0;
  virtual void SetRtpInputEventCallback(InputEventCallback callback) = 0;

  virtual void SetLoopBackAudio(bool on) = 0;
  virtual void SetInputMuted(bool muted) = 0;
  virtual void SetOutputMuted(bool muted) = 0;
  virtual void SetAudioLogging(bool logInput, bool logOutput, const std::wstring& folder,
                               uint32_t fileFormat) = 0;
  // info may be null: the processor settings stay as they are.
  virtual void SetAudioConfig(uint32_t recordQueueMs, uint32_t playbackQueueMs, uint32_t engine,
                              const AudioProcessing::AudioProcessorInfo* info, uint32_t mode) = 0;
  virtual ErrInfo SetCaptureDevice(const media::AudioDeviceRef& device) = 0;
  virtual ErrInfo SetPlaybackDevice(const media::AudioDeviceRef& device) = 0;
  virtual void SetPacketPipeManager(std::shared_ptr<Network::PacketPipeManager> pipes) = 0;
  virtual ErrInfo ResetRtp(const Network::RtpIoInfo& params) = 0;
  // Gains in dB unless linear is set; one per channel.
  virtual void SetCaptureChannelGains(const std::vector<float>& gains, bool linear) = 0;
  virtual void SetPlaybackChannelGains(const std::vector<float>& gains, bool linear) = 0;

  virtual void Stop(bool logItems) = 0;
  virtual void Deinit(bool logItems) = 0;
  virtual void LogIoErrorStatistics() = 0;
};

// Makes the engine for an owner whose metrics it registers in the given registry.
using RtpAudioClientFactory = std::function<std::unique_ptr<IRtpAudioClient>(metrics::Registry& registry)>;

}  // namespace Media
