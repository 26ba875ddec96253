#pragma once
// The emulated playback device ("Null"): takes one chunk per tick of its own clock and discards it.
#include <cstdint>
#include <vector>

#include "audio_device_emulation_core.h"
#include "audiodev/audio_device.h"

namespace media {

class AudioPlaybackDeviceEmulation final : public IAudioPlaybackDevice, private AudioDeviceEmulationCore {
 public:
  explicit AudioPlaybackDeviceEmulation(cmn::Clock& clock = cmn::SystemClock());
  ~AudioPlaybackDeviceEmulation() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override EXCLUDES(mutex_);
  void Deinit() override { DeinitCore(); }
  ErrInfo Start() override EXCLUDES(mutex_);
  void Stop() override { StopCore(); }
  bool IsRunning() const override { return clock_->IsStarted(); }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return chunkFrames_.load(); }
  uint32_t GetSampleRate() const override { return sampleRate_.load(); }
  void SetBufferCallback(AudioBufferCallback callback) override EXCLUDES(mutex_);
  void SetDataCallback(AudioPlaybackDataCallback callback) override EXCLUDES(mutex_);
  void SetDrainedCallback(AudioDrainedCallback) override {}
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetPlayedFrames() const override { return frames_.load(); }

  // One tick: the callback fills the chunk, whatever it reports; nothing allocates.
  void Sync(Network::ISyncSource* source, int64_t position, uint32_t rate) override EXCLUDES(mutex_);

 private:
  void StoppedLocked() override REQUIRES(mutex_);
  void ClearCallbacksLocked() override REQUIRES(mutex_);

  AudioBufferCallback bufferCallback_ GUARDED_BY(mutex_);
  AudioPlaybackDataCallback dataCallback_ GUARDED_BY(mutex_);
  AudioBufferHandle buffer_ GUARDED_BY(mutex_);  // over chunk_, made at Start for a buffer callback
  uint32_t chunkBytes_ GUARDED_BY(mutex_) = 0;
  std::vector<uint8_t> chunk_ GUARDED_BY(mutex_);
};

}  // namespace media
