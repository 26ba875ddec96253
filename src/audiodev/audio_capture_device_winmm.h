#pragma once
// The platform capture device: a ring of blocks that a data thread hands to the wave stream and
// back to the user's callbacks.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "audiodev/audio_device.h"
#include "audiodev/wave_backend.h"
#include "base/realtime_thread.h"
#include "base_log/statistics.h"
#include "media/library_init.h"
#include "wave_device_common.h"

namespace media {

class AudioCaptureDeviceWinmm final : public IAudioCaptureDevice {
 public:
  static constexpr std::chrono::milliseconds kRecoveryRetryInterval{500};

  explicit AudioCaptureDeviceWinmm(std::chrono::milliseconds recoveryRetryInterval = kRecoveryRetryInterval);
  ~AudioCaptureDeviceWinmm() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override;
  void Deinit() override;
  ErrInfo Start() override;
  void Stop() override;
  bool IsRunning() const override;
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return chunkFrames_; }
  uint32_t GetSampleRate() const override { return waveFormat_.samplesPerSec; }
  void SetBufferCallback(AudioBufferCallback callback) override { bufferCallback_ = std::move(callback); }
  void SetDataCallback(AudioCaptureDataCallback callback) override { dataCallback_ = std::move(callback); }
  void SetStateCallback(AudioDeviceStateCallback callback) override { stateCallback_ = std::move(callback); }
  uint64_t GetCapturedFrames() const override;

  size_t GetBlockCount() const { return ring_.Size(); }

 private:
  void AudioDataProc();
  // Applies the outcome of one driver call; false on failure.
  bool Outcome(int rc, const wchar_t* operation);
  bool MustWait(size_t done);

  const impl::LibraryInitTerm library_;
  const std::chrono::milliseconds retryInterval_;
  std::atomic<AudioDeviceState> state_{AudioDeviceState::Created};
  int32_t deviceId_ = -1;
  WaveFormat waveFormat_;
  std::shared_ptr<IWaveBackend> backend_;
  std::unique_ptr<IWaveStream> stream_;
  WaveBlockRing ring_;
  WaveWakeEvent wake_;
  std::mutex mutex_;
  os::RealtimeThread thread_{"AudioWaveIn"};
  uint32_t chunkFrames_ = 0;
  AudioCaptureDataCallback dataCallback_;
  AudioDeviceStateCallback stateCallback_;
  AudioBufferCallback bufferCallback_;
  AudioBufferHandle buffer_;  // over the block being handed to the buffer callback
  AudioDeviceInitSettings settings_;
  std::atomic<uint64_t> capturedBytes_{0};
  ErrorState errorState_{L"AudioCaptureDeviceWinmm::AudioDataProc"};
  std::atomic<uint32_t> frameSize_{0};
  std::chrono::steady_clock::time_point retryAt_{};
  bool restartInput_ = false;
};

}  // namespace media
