#pragma once
// The client audio engine's single point of contact with RTP: configure both directions from one
// description, pull playback, push capture, and hear when the input stream comes and goes.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/err_info.h"
#include "media/audio_buffer.h"
#include "media/sample_time.h"
#include "rtp/rtp_audio_stats_source.h"
#include "rtp/rtp_input_event.h"
#include "rtp/rtp_io_info.h"

namespace Network {

class IRtpIo : public IRtpAudioStatsSource {
 public:
  using InputEventCallback = std::function<void(RtpInputEvent)>;

  ~IRtpIo() override = default;
  virtual ErrInfo Init(const RtpIoInfo& info) = 0;
  virtual void Deinit() = 0;
  virtual ErrInfo Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsStarted() = 0;
  virtual const RtpIoInfo& GetInfo() = 0;
  // The audio operations do nothing while not started.
  virtual void PullPlaybackPlanar(float* const* channels, const media::SampleCounter& frames) = 0;
  virtual void PullPlayback(media::AudioBuffer& buffer) = 0;
  virtual void PullPlaybackChannel(float* dst, const media::SampleCounter& frames, uint32_t channel) = 0;
  virtual void PushCaptureChannels(const std::vector<float*>& channels, uint32_t frames) = 0;
  virtual void PushCapture(const media::AudioBuffer& buffer) = 0;
  virtual void PushCaptureChannel(const float* samples, uint32_t frames, uint32_t channel) = 0;
  virtual bool IsInputStreamOk() = 0;
  // The capture pusher has stopped (its device's thread ended): the next push may come from
  // another thread, as when a device is started again or replaced.
  virtual void HandOverCapture() {}
  // Called on the thread that changes the input stream's state (network or playback); an empty
  // function clears it.
  virtual void SetInputEventCallback(InputEventCallback callback) = 0;
  virtual void OnSyncError() {}
};

}  // namespace Network
