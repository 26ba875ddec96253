#pragma once
// The platform capture device: a ring of blocks that a data thread hands to the wave stream and
// back to the user's callbacks.
#include <atomic>
#include <chrono>
#include <vector>

#include "audiodev/audio_device.h"
#include "base/clock.h"
#include "base_log/error_state.h"
#include "wave_device_core.h"

namespace media {

class AudioCaptureDeviceWinmm final : public IAudioCaptureDevice, private WaveDeviceCore {
 public:
  static constexpr std::chrono::milliseconds kRecoveryRetryInterval{500};

  // The clock times the pause between retries after a driver failure.
  explicit AudioCaptureDeviceWinmm(std::chrono::milliseconds recoveryRetryInterval = kRecoveryRetryInterval,
                                   cmn::Clock& clock = cmn::SystemClock());
  ~AudioCaptureDeviceWinmm() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override { return InitCore(settings); }
  void Deinit() override { DeinitCore(); }
  ErrInfo Start() override;
  void Stop() override { StopCore(); }
  bool IsRunning() const override { return IsRunningState(state_.load()); }
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return chunkFrames_.load(); }
  uint32_t GetSampleRate() const override { return sampleRate_.load(); }
  void SetBufferCallback(AudioBufferCallback callback) override;
  void SetDataCallback(AudioCaptureDataCallback callback) override;
  void SetStateCallback(AudioDeviceStateCallback callback) override;
  uint64_t GetCapturedFrames() const override;

  using WaveDeviceCore::GetBlockCount;

 private:
  // The callbacks of one run, taken by the data thread at the run's start.
  struct Sinks {
    AudioBufferCallback buffer;
    AudioCaptureDataCallback data;
    AudioDeviceStateCallback state;
    AudioBufferHandle bufferHandle;
  };

  void AudioDataProc() override RUN_ON(dataThread_);
  void OnRingAllocated(uint32_t blockBytes) override REQUIRES(mutex_);
  void OnStoppedLocked() override REQUIRES(mutex_);
  // Applies the outcome of one driver call; false on failure. A change of the error state is
  // queued for the state callback, which runs once the lock is released.
  bool Outcome(int rc, const wchar_t* operation) REQUIRES(mutex_) RUN_ON(dataThread_);
  bool MustWait(size_t done) REQUIRES(mutex_);
  void Deliver(uint8_t* data, uint32_t bytes) RUN_ON(dataThread_);

  const std::chrono::milliseconds retryInterval_;
  AudioCaptureDataCallback dataCallback_ GUARDED_BY(mutex_);
  AudioDeviceStateCallback stateCallback_ GUARDED_BY(mutex_);
  Sinks sinks_ GUARDED_BY(dataThread_);
  std::vector<ErrInfo> reports_ GUARDED_BY(dataThread_);
  std::atomic<uint64_t> capturedBytes_{0};
  ErrorState errorState_ GUARDED_BY(mutex_);
  cmn::Clock::SteadyTime retryAt_ GUARDED_BY(mutex_){};
  bool restartInput_ GUARDED_BY(mutex_) = false;
};

}  // namespace media
