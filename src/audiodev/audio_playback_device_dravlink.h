#pragma once
// A playback device of the driver type Dravlink: the client fills one RTP packet per tick, whose
// channels go out on the chosen channels of a network unit's outputs.
#include "audio_device_dravlink_client.h"
#include "audiodev/audio_device.h"

namespace media {

class AudioPlaybackDeviceDravlink final : public IAudioPlaybackDevice, private AudioDeviceDravlinkClient {
 public:
  explicit AudioPlaybackDeviceDravlink(IAudioSystemInternal* system);
  ~AudioPlaybackDeviceDravlink() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override { return InitClient(settings); }
  void Deinit() override { DeinitClient(); }
  ErrInfo Start() override { return StartClient(); }
  // Also from Draining.
  void Stop() override { StopClient(); }
  bool IsRunning() const override { return state_.load() == AudioDeviceState::Started; }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return ChunkFrames(); }
  uint32_t GetSampleRate() const override { return SampleRate(); }
  // Set while the device does not stream.
  void SetBufferCallback(AudioBufferCallback callback) override { bufferCallback_ = std::move(callback); }
  void SetDataCallback(AudioPlaybackDataCallback callback) override { dataCallback_ = std::move(callback); }
  // A short delivery leaves the object Draining until Stop; nothing is reported.
  void SetDrainedCallback(AudioDrainedCallback) override {}
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetPlayedFrames() const override { return Position(); }

 private:
  void PrepareLocked(uint32_t packetFrames) override;
  AudioBufferHandle DropLocked() override;
  void OnPacketLocked(Dravlink::BufferList& slots, uint32_t frames) override;
  void ClearCallbacks() override {
    bufferCallback_ = nullptr;
    dataCallback_ = nullptr;
  }

  AudioBufferCallback bufferCallback_;
  AudioPlaybackDataCallback dataCallback_;
  // Planar float, one packet: its planes are handed to the session.
  AudioBufferHandle packet_;
  // The client's format when it is not planar float.
  AudioBufferHandle client_;
};

}  // namespace media
