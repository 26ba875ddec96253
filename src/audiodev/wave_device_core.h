#pragma once
// What the platform capture and playback devices share: the device lock, the block ring, the data
// thread (an os::RealtimeThread on the device's clock), Init's opening of the stream, Start's
// checks, Stop and Deinit. The direction adds its Start and its pass over the ring (AudioDataProc).
//
// The data thread holds the device lock while it works on the ring and the stream, and releases
// it while it waits and while a user callback runs (BeginCallOut/EndCallOut). Stop, Start and
// Deinit wait for a callback in progress with the lock released: a callback may block without
// holding up other threads, and none runs once Stop or Deinit has returned.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audiodev/audio_device.h"
#include "audiodev/wave_backend.h"
#include "base/clock.h"
#include "base/mutex.h"
#include "base/realtime_thread.h"
#include "base/sequence_checker.h"
#include "base/thread_annotations.h"
#include "media/library_init.h"
#include "wave_block_ring.h"

namespace media {

class WaveDeviceCore {
 public:
  WaveDeviceCore(const WaveDeviceCore&) = delete;
  WaveDeviceCore& operator=(const WaveDeviceCore&) = delete;

  size_t GetBlockCount() const EXCLUDES(mutex_);

 protected:
  struct Names {
    AudioDeviceType type;
    const char* thread;  // the data thread's name
    const char* init;    // the method named by Init's results
    const char* proc;    // the method named by the data thread's lines
  };
  WaveDeviceCore(const Names& names, cmn::Clock& clock);
  // The device calls DeinitCore in its own destructor, while its pass can still run.
  virtual ~WaveDeviceCore();

  ErrInfo InitCore(const AudioDeviceInitSettings& settings) EXCLUDES(mutex_);
  // Start's checks in their order, and the buffer for the buffer callback; false (result set) on a
  // refusal. Waits first for a callback of the previous run that is still in progress.
  bool CheckStartLocked(ErrInfo& result, bool dataCallbackSet, const wchar_t* noCallbackText)
      REQUIRES(mutex_);
  void StopCore() EXCLUDES(mutex_);
  void DeinitCore() EXCLUDES(mutex_);

  static bool IsRunningState(AudioDeviceState state) {
    return state == AudioDeviceState::Started || state == AudioDeviceState::Recovery ||
           state == AudioDeviceState::Draining;
  }
  std::wstring ErrorText(int code) const REQUIRES(mutex_);

  // The data thread's work; returns once the state is Created.
  virtual void AudioDataProc() RUN_ON(dataThread_) = 0;
  // Init, once the ring is allocated (before the stream opens).
  virtual void OnRingAllocated(uint32_t blockBytes) REQUIRES(mutex_) = 0;
  // Stop, after a successful reset of the stream.
  virtual void OnStoppedLocked() REQUIRES(mutex_) {}

  // Around a user callback on the data thread: the lock is released in between, and Stop, Start
  // and Deinit wait for the end.
  void BeginCallOut() RELEASE(mutex_) {
    inCallback_ = true;
    mutex_.unlock();
  }
  void EndCallOut() ACQUIRE(mutex_) {
    mutex_.lock();
    inCallback_ = false;
    callbackEnded_.NotifyAll();
  }
  // The data thread's waits, with the lock released: for a wake-up (a block back, a state change),
  // or also for the deadline on the device's clock.
  void WaitLocked() REQUIRES(mutex_) {
    mutex_.unlock();
    thread_.Wait();
    mutex_.lock();
  }
  void WaitUntilLocked(cmn::Clock::SteadyTime deadline) REQUIRES(mutex_) {
    mutex_.unlock();
    thread_.WaitUntil(deadline);
    mutex_.lock();
  }

  const impl::LibraryInitTerm library_;
  const Names names_;
  cmn::Clock& clock_;
  mutable os::Mutex mutex_;
  os::SequenceChecker dataThread_;
  os::RealtimeThread thread_;
  // Written under the lock; read anywhere.
  std::atomic<AudioDeviceState> state_{AudioDeviceState::Created};
  std::atomic<uint32_t> chunkFrames_{0};
  std::atomic<uint32_t> sampleRate_{0};
  std::atomic<uint32_t> frameSize_{0};
  int32_t deviceId_ GUARDED_BY(mutex_) = -1;
  WaveFormat waveFormat_ GUARDED_BY(mutex_);
  std::shared_ptr<IWaveBackend> backend_ GUARDED_BY(mutex_);
  std::unique_ptr<IWaveStream> stream_ GUARDED_BY(mutex_);
  WaveBlockRing ring_ GUARDED_BY(mutex_);
  AudioDeviceInitSettings settings_ GUARDED_BY(mutex_);
  AudioBufferCallback bufferCallback_ GUARDED_BY(mutex_);
  AudioBufferHandle buffer_ GUARDED_BY(mutex_);  // over the block being handed to the buffer callback
  // Counts the starts: the data thread begins its pass afresh (and takes the callbacks) at a new one.
  uint64_t run_ GUARDED_BY(mutex_) = 0;

 private:
  // With the lock released meanwhile; not on the data thread itself (a callback that breaks the
  // rule and stops its own device would wait for itself).
  void WaitForCallbackLocked() REQUIRES(mutex_);

  bool inCallback_ GUARDED_BY(mutex_) = false;
  os::ConditionVariable callbackEnded_;
};

}  // namespace media
