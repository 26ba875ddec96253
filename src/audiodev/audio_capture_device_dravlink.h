#pragma once
// A capture device of the driver type Dravlink: the chosen channels of a network unit's inputs,
// one RTP packet per tick, converted to the client's format.
#include <vector>

#include "audio_device_dravlink_client.h"
#include "audiodev/audio_device.h"

namespace media {

class AudioCaptureDeviceDravlink final : public IAudioCaptureDevice, private AudioDeviceDravlinkClient {
 public:
  explicit AudioCaptureDeviceDravlink(IAudioSystemInternal* system);
  ~AudioCaptureDeviceDravlink() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override { return InitClient(settings); }
  void Deinit() override { DeinitClient(); }
  ErrInfo Start() override { return StartClient(); }
  void Stop() override { StopClient(); }
  bool IsRunning() const override { return state_.load() == AudioDeviceState::Started; }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return ChunkFrames(); }
  uint32_t GetSampleRate() const override { return SampleRate(); }
  // Set while the device does not stream.
  void SetBufferCallback(AudioBufferCallback callback) override { bufferCallback_ = std::move(callback); }
  void SetDataCallback(AudioCaptureDataCallback callback) override { dataCallback_ = std::move(callback); }
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetCapturedFrames() const override { return Position(); }

 private:
  void PrepareLocked(uint32_t packetFrames) override;
  AudioBufferHandle DropLocked() override;
  void OnPacketLocked(Dravlink::BufferList& slots, uint32_t frames) override;
  void ClearCallbacks() override {
    bufferCallback_ = nullptr;
    dataCallback_ = nullptr;
  }

  AudioBufferCallback bufferCallback_;
  AudioCaptureDataCallback dataCallback_;
  // Client format, one packet; the selected device channels, one entry per client channel.
  AudioBufferHandle packet_;
  std::vector<const void*> channels_;
};

}  // namespace media
