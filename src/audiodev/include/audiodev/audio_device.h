#pragma once
// The device interfaces every sound device family implements, and their callbacks.
//
// Callbacks are installed before Start, while the device does not stream; a run uses the ones set
// when it started. They run on a thread of the device family without the device's lock held, so a
// callback may block; Stop and Deinit wait for a callback in progress, so a callback must not wait
// for a thread that stops its device, nor call Init, Deinit, Start or Stop of its own device.
#include <cstdint>
#include <functional>

#include "audiodev/audio_device_init_settings.h"
#include "audiodev/audio_device_ref.h"
#include "base/err_info.h"
#include "media/audio_buffer.h"

namespace media {

// One captured block (interleaved frames in the device's format); the pointer is valid during the call.
using AudioCaptureDataCallback = std::function<void(const uint8_t* data, uint32_t bytes)>;
// Fills a block of `bytes` and answers the bytes written; fewer than asked ends the stream.
using AudioPlaybackDataCallback = std::function<uint32_t(uint8_t* data, uint32_t bytes)>;
// An error when the device has just run into trouble, a success when it works again.
using AudioDeviceStateCallback = std::function<void(AudioDeviceState state, const ErrInfo& result)>;
// Capture: a buffer over the device's own block (no copy), used size = the bytes captured.
// Playback: a buffer over the block to fill (used size = the block); the used size after the call is
// what was written. The handle must not be kept beyond the call.
using AudioBufferCallback = std::function<void(const AudioBufferHandle& buffer)>;
// Run when a stream that ended with a short block has played out.
using AudioDrainedCallback = std::function<void()>;

class IAudioDevice {
 public:
  virtual ~IAudioDevice() = default;

  // Only in Created; the device keeps a copy of the fields it uses.
  virtual ErrInfo Init(const AudioDeviceInitSettings& settings) = 0;
  // Stops the device if it runs, closes it and returns to Created; nothing in Created.
  virtual void Deinit() = 0;
  // Only in Initialized.
  virtual ErrInfo Start() = 0;
  // Back to Initialized; nothing unless IsRunning.
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
  virtual AudioDeviceState GetState() const = 0;
  // The block length in frames the device really uses.
  virtual uint32_t GetChunkFrames() const = 0;
  // The rate the device really runs at.
  virtual uint32_t GetSampleRate() const = 0;
};

class IAudioCaptureDevice : public IAudioDevice {
 public:
  // Takes precedence over the data callback.
  virtual void SetBufferCallback(AudioBufferCallback callback) = 0;
  virtual void SetDataCallback(AudioCaptureDataCallback callback) = 0;
  virtual void SetStateCallback(AudioDeviceStateCallback callback) = 0;
  // Frames delivered to the callbacks since the last Start.
  virtual uint64_t GetCapturedFrames() const = 0;
};

class IAudioPlaybackDevice : public IAudioDevice {
 public:
  // Takes precedence over the data callback.
  virtual void SetBufferCallback(AudioBufferCallback callback) = 0;
  virtual void SetDataCallback(AudioPlaybackDataCallback callback) = 0;
  virtual void SetDrainedCallback(AudioDrainedCallback callback) = 0;
  // Accepted and ignored by every playback family.
  virtual void SetStateCallback(AudioDeviceStateCallback callback) = 0;
  // Frames played since the last Start.
  virtual uint64_t GetPlayedFrames() const = 0;
};

}  // namespace media
