#pragma once
// The virtual devices of a routing driver: each is a few channels of the driver's bus, opened like
// any other device. A device finds its driver through the audio system by its own name.
#include <atomic>
#include <cstdint>

#include "audiodev/audio_device.h"
#include "audiodev/audio_router.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace media {

class IAudioSystemInternal;

// What both directions share. The router calls the data path (PullChunk/PushChunk) under its
// table lock and only for a device it has marked started; Start and Stop change the mark, so the
// data-path fields (position, buffer, callbacks) are written only while no pass can use them.
template <class Router, class Derived>
class AudioRoutingDevice {
 public:
  virtual ~AudioRoutingDevice() = default;
  AudioRoutingDevice(const AudioRoutingDevice&) = delete;
  AudioRoutingDevice& operator=(const AudioRoutingDevice&) = delete;

  // The device's copy of its channel-map entry (set by Init, kept until Deinit).
  const RoutingDeviceInfo& GetRoutingInfo() const { return info_; }

 protected:
  explicit AudioRoutingDevice(IAudioSystemInternal* system) : system_(system) {}

  ErrInfo InitRouting(const AudioDeviceInitSettings& settings, const char* method) EXCLUDES(mutex_);
  ErrInfo StartRouting(const char* method) EXCLUDES(mutex_);
  void StopRouting() EXCLUDES(mutex_);
  void DeinitRouting() EXCLUDES(mutex_);
  uint32_t ChunkFrames() const;
  uint32_t SampleRate() const;
  // Wraps frames of the scratch in the device's buffer, stamped with the position.
  const AudioBufferHandle& WrapScratch(float* scratch, uint32_t frames);

  IAudioSystemInternal* const system_;
  // Serialises Init, Deinit, Start and Stop of this device.
  mutable os::Mutex mutex_;
  // Set by Init while the device is Created; read anywhere (a client callback may ask for the rate).
  std::atomic<Router*> router_{nullptr};
  AudioDeviceInitSettings settings_ GUARDED_BY(mutex_);
  RoutingDeviceInfo info_;  // written only while the device is not registered
  std::atomic<AudioDeviceState> state_{AudioDeviceState::Created};
  // The data path's.
  std::atomic<int64_t> position_{0};  // frames since Start (read anywhere)
  AudioFormat format_;
  AudioBufferHandle buffer_;
  AudioBufferCallback bufferCallback_;

 private:
  void ResetLocked() REQUIRES(mutex_);
};

class AudioPlaybackRoutingDevice final
    : public IAudioPlaybackDevice,
      public AudioRoutingDevice<AudioRouter<AudioPlaybackRoutingDevice>, AudioPlaybackRoutingDevice> {
 public:
  explicit AudioPlaybackRoutingDevice(IAudioSystemInternal* system) : AudioRoutingDevice(system) {}
  ~AudioPlaybackRoutingDevice() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override;
  void Deinit() override { DeinitRouting(); }
  ErrInfo Start() override;
  void Stop() override { StopRouting(); }
  bool IsRunning() const override { return state_.load() == AudioDeviceState::Started; }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return ChunkFrames(); }
  uint32_t GetSampleRate() const override { return SampleRate(); }
  void SetBufferCallback(AudioBufferCallback callback) override { bufferCallback_ = std::move(callback); }
  void SetDataCallback(AudioPlaybackDataCallback callback) override { dataCallback_ = std::move(callback); }
  void SetDrainedCallback(AudioDrainedCallback) override {}
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetPlayedFrames() const override { return static_cast<uint64_t>(position_.load()); }

  // One chunk of the client's audio into the scratch; the frames delivered (at most frames). A
  // short delivery does not end the stream.
  uint32_t PullChunk(float* scratch, uint32_t frames);

 private:
  AudioPlaybackDataCallback dataCallback_;
};

class AudioCaptureRoutingDevice final
    : public IAudioCaptureDevice,
      public AudioRoutingDevice<AudioRouter<AudioCaptureRoutingDevice>, AudioCaptureRoutingDevice> {
 public:
  explicit AudioCaptureRoutingDevice(IAudioSystemInternal* system) : AudioRoutingDevice(system) {}
  ~AudioCaptureRoutingDevice() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override;
  void Deinit() override { DeinitRouting(); }
  ErrInfo Start() override;
  void Stop() override { StopRouting(); }
  bool IsRunning() const override { return state_.load() == AudioDeviceState::Started; }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return ChunkFrames(); }
  uint32_t GetSampleRate() const override { return SampleRate(); }
  void SetBufferCallback(AudioBufferCallback callback) override { bufferCallback_ = std::move(callback); }
  void SetDataCallback(AudioCaptureDataCallback callback) override { dataCallback_ = std::move(callback); }
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetCapturedFrames() const override { return static_cast<uint64_t>(position_.load()); }

  // Hands frames of the scratch (the device's own channels) to the client; false when the device
  // does not run or there is nothing to hand.
  bool PushChunk(float* scratch, uint32_t frames);

 private:
  AudioCaptureDataCallback dataCallback_;
};

}  // namespace media
