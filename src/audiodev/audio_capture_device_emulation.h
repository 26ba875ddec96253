#pragma once
// The emulated capture device ("Sinus"): a sine test tone, one chunk per tick of its own clock.
#include <cstdint>
#include <vector>

#include "audio_device_emulation_core.h"
#include "audiodev/audio_device.h"
#include "media/audio_sin_gen.h"

namespace media {

class IAudioSystemInternal;

class AudioCaptureDeviceEmulation final : public IAudioCaptureDevice, private AudioDeviceEmulationCore {
 public:
  // The audio system supplies the tone of settings without the emulation form; the clock paces the
  // ticks.
  AudioCaptureDeviceEmulation(IAudioSystemInternal* system, cmn::Clock& clock = cmn::SystemClock());
  ~AudioCaptureDeviceEmulation() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override EXCLUDES(mutex_);
  void Deinit() override { DeinitCore(); }
  ErrInfo Start() override EXCLUDES(mutex_);
  void Stop() override { StopCore(); }
  bool IsRunning() const override { return clock_->IsStarted(); }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return chunkFrames_.load(); }
  uint32_t GetSampleRate() const override { return sampleRate_.load(); }
  void SetBufferCallback(AudioBufferCallback callback) override EXCLUDES(mutex_);
  void SetDataCallback(AudioCaptureDataCallback callback) override EXCLUDES(mutex_);
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetCapturedFrames() const override { return frames_.load(); }

  // One tick: one chunk of the tone to the callback.
  void Sync(Network::ISyncSource* source, int64_t position, uint32_t rate) override EXCLUDES(mutex_);

 private:
  void ClearCallbacksLocked() override REQUIRES(mutex_);
  void GenerateLocked(void* dst) REQUIRES(mutex_);

  IAudioSystemInternal* const system_;
  AudioBufferCallback bufferCallback_ GUARDED_BY(mutex_);
  AudioCaptureDataCallback dataCallback_ GUARDED_BY(mutex_);
  // Its phase runs on across ticks, Stop and Start.
  AUDIO_SIN_GEN generator_ GUARDED_BY(mutex_);
  SinGenInfo sinGen_ GUARDED_BY(mutex_);
  uint32_t chunkBytes_ GUARDED_BY(mutex_) = 0;
  uint32_t sampleBits_ GUARDED_BY(mutex_) = 0;
  std::vector<uint8_t> chunk_ GUARDED_BY(mutex_);
};

}  // namespace media
