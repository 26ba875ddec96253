/*
 * Plays audio on the platform's wave output, with the ring of blocks, the state and the lock kept
 * in the private base WaveDeviceCore. Init, Stop and Deinit go straight to that core, which
 * reaches this class through the overridden AudioDataProc and OnRingAllocated. A run begins in
 * Start, and the data thread then works from its own copy of the callbacks.
 */
#pragma once
// The platform playback device: a data thread fills free blocks from the user's callback and hands
// them to the wave stream.
#include <atomic>

#include "audiodev/audio_device.h"
#include "base/clock.h"
#include "wave_device_core.h"

namespace media {

class AudioPlaybackDeviceWinmm final : public IAudioPlaybackDevice, private WaveDeviceCore {
 public:
  explicit AudioPlaybackDeviceWinmm(cmn::Clock& clock = cmn::SystemClock());
  ~AudioPlaybackDeviceWinmm() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override { return InitCore(settings); }
  void Deinit() override { DeinitCore(); }
  ErrInfo Start() override;
  void Stop() override { StopCore(); }
  bool IsRunning() const override { return IsRunningState(state_.load()); }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return chunkFrames_.load(); }
  uint32_t GetSampleRate() const override { return sampleRate_.load(); }
  void SetBufferCallback(AudioBufferCallback callback) override;
  void SetDataCallback(AudioPlaybackDataCallback callback) override;
  void SetDrainedCallback(AudioDrainedCallback callback) override;
  // The callback is dropped, so state changes have to be read through GetState or IsRunning.
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetPlayedFrames() const override { return playedFrames_.load(); }

  using WaveDeviceCore::GetBlockCount;

 private:
  // The callbacks of one run, taken by the data thread at the run's start.
  struct Sources {
    AudioBufferCallback buffer;
    AudioPlaybackDataCallback data;
    AudioDrainedCallback drained;
    AudioBufferHandle bufferHandle;
  };

  void AudioDataProc() override RUN_ON(dataThread_);
  void OnRingAllocated(uint32_t blockBytes) override REQUIRES(mutex_);
  uint32_t FillBlock(uint8_t* data, uint32_t bytes) RUN_ON(dataThread_);
  bool MustWait(size_t done) REQUIRES(mutex_);

  AudioPlaybackDataCallback dataCallback_ GUARDED_BY(mutex_);
  AudioDrainedCallback drainedCallback_ GUARDED_BY(mutex_);
  Sources sources_ GUARDED_BY(dataThread_);
  uint32_t chunkBytes_ GUARDED_BY(mutex_) = 0;
  // Counts a whole chunk for each returned block, even a short one: five full blocks and a half
  // one, in chunks of 480 frames, give 6 * 480 = 2880.
  std::atomic<uint64_t> playedFrames_{0};
};

}  // namespace media
