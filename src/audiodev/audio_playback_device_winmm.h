#pragma once
// The platform playback device: a data thread fills free blocks from the user's callback and hands
// them to the wave stream.
#include <atomic>
#include <memory>
#include <mutex>

#include "audiodev/audio_device.h"
#include "audiodev/wave_backend.h"
#include "base/realtime_thread.h"
#include "media/library_init.h"
#include "wave_device_common.h"

namespace media {

class AudioPlaybackDeviceWinmm final : public IAudioPlaybackDevice {
 public:
  AudioPlaybackDeviceWinmm() = default;
  ~AudioPlaybackDeviceWinmm() override;

  ErrInfo Init(const AudioDeviceInitSettings& settings) override;
  void Deinit() override;
  ErrInfo Start() override;
  void Stop() override;
  bool IsRunning() const override;
  AudioDeviceState GetState() const override { return state_.load(); }
  uint32_t GetChunkFrames() const override { return chunkFrames_; }
  uint32_t GetSampleRate() const override { return waveFormat_.samplesPerSec; }
  void SetBufferCallback(AudioBufferCallback callback) override { bufferCallback_ = std::move(callback); }
  void SetDataCallback(AudioPlaybackDataCallback callback) override { dataCallback_ = std::move(callback); }
  void SetDrainedCallback(AudioDrainedCallback callback) override { drainedCallback_ = std::move(callback); }
  void SetStateCallback(AudioDeviceStateCallback) override {}
  uint64_t GetPlayedFrames() const override { return playedFrames_.load(); }

  size_t GetBlockCount() const { return ring_.Size(); }

 private:
  void AudioDataProc();
  uint32_t FillBlock(uint8_t* data, uint32_t bytes);
  bool MustWait(size_t done);

  const impl::LibraryInitTerm library_;
  std::atomic<AudioDeviceState> state_{AudioDeviceState::Created};
  int32_t deviceId_ = -1;
  WaveFormat waveFormat_;
  std::shared_ptr<IWaveBackend> backend_;
  std::unique_ptr<IWaveStream> stream_;
  WaveBlockRing ring_;
  WaveWakeEvent wake_;
  std::mutex mutex_;
  os::RealtimeThread thread_{"AudioWaveOut"};
  uint32_t chunkFrames_ = 0;
  uint32_t chunkBytes_ = 0;
  AudioPlaybackDataCallback dataCallback_;
  AudioDrainedCallback drainedCallback_;
  AudioBufferCallback bufferCallback_;
  AudioBufferHandle buffer_;  // over the block being handed to the buffer callback
  AudioDeviceInitSettings settings_;
  std::atomic<uint64_t> playedFrames_{0};
  uint32_t frameSize_ = 0;
};

}  // namespace media
