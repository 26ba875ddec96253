#pragma once
// A playback device of the driver type ASIO: a client of the shared plug-in host whose source fills
// the host's mix area from the device's callback. A short fill drains the device: it supplies
// nothing more until it is stopped.
#include "audio_device_asio_client.h"
#include "audiodev/audio_device.h"

namespace media {

class AudioPlaybackDeviceAsio final : public IAudioPlaybackDevice, private AudioDeviceAsioClient {
 public:
  AudioPlaybackDeviceAsio();
  ~AudioPlaybackDeviceAsio() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override { return InitClient(settings); }
  void Deinit() override { DeinitClient(); }
  ErrInfo Start() override;
  void Stop() override { StopClient(); }
  bool IsRunning() const override { return state_.load() == AudioDeviceState::Started; }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return ChunkFrames(); }
  uint32_t GetSampleRate() const override { return SampleRate(); }
  // Set while the device does not stream.
  void SetBufferCallback(AudioBufferCallback callback) override { bufferCallback_ = std::move(callback); }
  void SetDataCallback(AudioPlaybackDataCallback callback) override { dataCallback_ = std::move(callback); }
  void SetDrainedCallback(AudioDrainedCallback) override {}
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetPlayedFrames() const override { return frames_.load(); }

 private:
  int32_t Register(IAudioDeviceAsio& host, int32_t id) override;
  void Unregister(IAudioDeviceAsio& host, int32_t id) override { host.RemovePlaybackSource(id); }
  void SetChannels(IAudioDeviceAsio& host, const std::vector<AudioChannelRange>& ranges) override {
    host.SetOutputChannels(ranges);
  }
  // On the driver's thread, inside the host's callbacks lock; the bytes supplied.
  size_t OnFill(uint8_t* data, size_t bytes);

  AudioBufferCallback bufferCallback_;
  AudioPlaybackDataCallback dataCallback_;
};

}  // namespace media
