#pragma once
// What the emulated capture and playback devices share: a sync clock of their own ("orv-sync",
// one tick per chunk) that calls the device's tick, the device lock, and Init's checks, Start,
// Stop and Deinit. The tick takes the lock to read the state and prepare the chunk, and calls the
// user's callback with the lock released. As in every other device family, the callbacks stay
// installed across Stop and Start until they are replaced or the device goes.
#include <atomic>
#include <cstdint>
#include <memory>

#include "audiodev/audio_device.h"
#include "base/clock.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "media/library_init.h"
#include "rtp/sync_manager.h"

namespace media {

class AudioDeviceEmulationCore : public Network::ISyncTarget {
 public:
  AudioDeviceEmulationCore(const AudioDeviceEmulationCore&) = delete;
  AudioDeviceEmulationCore& operator=(const AudioDeviceEmulationCore&) = delete;

 protected:
  explicit AudioDeviceEmulationCore(cmn::Clock& clock);
  // The device calls ReleaseCore in its own destructor, while its tick can still run.
  ~AudioDeviceEmulationCore() override = default;

  // Init's first checks; false (result set) on a refusal.
  bool CheckInitLocked(ErrInfo& result, const AudioDeviceInitSettings& settings) REQUIRES(mutex_);
  // Init's end under the lock: Initialized with these settings.
  void FinishInitLocked(const AudioDeviceInitSettings& settings) REQUIRES(mutex_);
  // Then, with the lock released (the clock ticks under its own lock and the tick takes the
  // device's): a target of the clock, one tick per chunk.
  ErrInfo ConnectClock() EXCLUDES(mutex_);
  // Start's checks and the clock's start; prepare runs under the lock before the clock starts.
  template <class Prepare>
  ErrInfo StartCore(ErrInfo result, bool callbackSet, const wchar_t* noCallbackText, Prepare prepare)
      EXCLUDES(mutex_);
  // Stops the clock (its thread is joined, so no tick runs afterwards); the callbacks stay.
  void StopCore() EXCLUDES(mutex_);
  void DeinitCore() EXCLUDES(mutex_);
  void ReleaseCore() EXCLUDES(mutex_);
  bool Ticking() const REQUIRES(mutex_) {
    return state_.load() != AudioDeviceState::Created && clock_->IsStarted();
  }

  // After the clock stopped: what Start prepared for the ticks goes.
  virtual void StoppedLocked() REQUIRES(mutex_) {}
  virtual void ClearCallbacksLocked() REQUIRES(mutex_) = 0;

  const impl::LibraryInitTerm library_;
  mutable os::Mutex mutex_;
  std::atomic<AudioDeviceState> state_{AudioDeviceState::Created};
  std::atomic<uint64_t> frames_{0};
  std::atomic<uint32_t> chunkFrames_{0};
  std::atomic<uint32_t> sampleRate_{0};
  AudioDeviceInitSettings settings_ GUARDED_BY(mutex_);
  // "Device.AudioManager.Sync", made at construction; it ticks this device only.
  const std::unique_ptr<Network::ISyncManager> clock_;
};

template <class Prepare>
ErrInfo AudioDeviceEmulationCore::StartCore(ErrInfo result, bool callbackSet, const wchar_t* noCallbackText,
                                            Prepare prepare) {
  {
    os::MutexLock lock(mutex_);
    if (state_.load() != AudioDeviceState::Initialized) return result.SetErrorText(L"Cannot start: not initialized");
    if (!callbackSet) return result.SetErrorText(noCallbackText);
    frames_ = 0;
    prepare();
  }
  ErrInfo started = clock_->Start();
  if (!started.IsOk()) {
    StopCore();
    return started;
  }
  os::MutexLock lock(mutex_);
  state_ = AudioDeviceState::Started;
  return result;
}

}  // namespace media
