#pragma once
// A capture device of the driver type ASIO: a client of the shared plug-in host whose sink hands
// every captured chunk (ch x d frames of interleaved float) to the device's callback.
#include "audio_device_asio_client.h"
#include "audiodev/audio_device.h"

namespace media {

class AudioCaptureDeviceAsio final : public IAudioCaptureDevice, private AudioDeviceAsioClient {
 public:
  AudioCaptureDeviceAsio();
  ~AudioCaptureDeviceAsio() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override { return InitClient(settings); }
  void Deinit() override { DeinitClient(); }
  ErrInfo Start() override;
  void Stop() override { StopClient(); }
  bool IsRunning() const override { return StartedOrDraining(); }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return ChunkFrames(); }
  uint32_t GetSampleRate() const override { return SampleRate(); }
  // Set while the device does not stream.
  void SetBufferCallback(AudioBufferCallback callback) override { bufferCallback_ = std::move(callback); }
  void SetDataCallback(AudioCaptureDataCallback callback) override { dataCallback_ = std::move(callback); }
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetCapturedFrames() const override { return frames_.load(); }

 private:
  int32_t Register(IAudioDeviceAsio& host, int32_t id) override;
  void Unregister(IAudioDeviceAsio& host, int32_t id) override { host.RemoveCaptureSink(id); }
  void SetChannels(IAudioDeviceAsio& host, const std::vector<AudioChannelRange>& ranges) override {
    host.SetInputChannels(ranges);
  }
  // On the driver's thread, inside the host's callbacks lock.
  void OnCaptured(uint8_t* data, size_t bytes);

  AudioBufferCallback bufferCallback_;
  AudioCaptureDataCallback dataCallback_;
};

}  // namespace media
