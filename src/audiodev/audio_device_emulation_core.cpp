/*
 * Moves an emulated device between Created, Initialized and Started and ties it to its own sync
 * clock. Init's two locked steps come first, then ConnectClock with the lock released. Stopping
 * goes the other way round: the clock is stopped before the lock is taken, because a tick still
 * running needs that lock to finish.
 */
#include "audio_device_emulation_core.h"

namespace media {

AudioDeviceEmulationCore::AudioDeviceEmulationCore(cmn::Clock& clock)
    : clock_(Network::CreateSyncManager(L"Device.AudioManager.Sync", true, clock)) {}

bool AudioDeviceEmulationCore::CheckInitLocked(ErrInfo& result, const AudioDeviceInitSettings& settings) {
  if (state_.load() != AudioDeviceState::Created) {
    result.SetErrorText(L"Cannot init: state is not Created");
    return false;
  }
  if (settings.Format.GetSampleFreq() == 0) {
    result.SetErrorText(L"SampleFrequency=0");
    return false;
  }
  // The clock refuses a period of 0; refused here before the device becomes Initialized.
  if (settings.ChunkFrames == 0) {
    result.SetErrorText(L"ChunkFrames=0");
    return false;
  }
  return true;
}

void AudioDeviceEmulationCore::FinishInitLocked(const AudioDeviceInitSettings& settings) {
  settings_ = settings;
  chunkFrames_ = settings.ChunkFrames;
  sampleRate_ = settings.Format.GetSampleFreq();
  state_ = AudioDeviceState::Initialized;
}

ErrInfo AudioDeviceEmulationCore::ConnectClock() {
  clock_->AddTarget(this);
  return clock_->SetSyncFreq(sampleRate_.load(), chunkFrames_.load());
}

void AudioDeviceEmulationCore::StopCore() {
  if (!clock_->IsStarted()) return;
  // Refused on the clock's own thread (a callback stopping its device): nothing changes then.
  if (ErrInfo stopped = clock_->Stop(); !stopped.IsOk()) return;
  os::MutexLock lock(mutex_);
  state_ = AudioDeviceState::Initialized;
  StoppedLocked();
}

void AudioDeviceEmulationCore::DeinitCore() {
  StopCore();
  // Also ends here after a refused stop that left the state Started, with the clock's target kept.
  if (state_.load() != AudioDeviceState::Initialized) return;
  clock_->DelTarget(this).SetChecked();
  os::MutexLock lock(mutex_);
  state_ = AudioDeviceState::Created;
}

void AudioDeviceEmulationCore::ReleaseCore() {
  if (clock_->IsStarted()) clock_->Stop().SetChecked();
  // Done whatever the state, unlike in DeinitCore: the device is being destroyed, and the clock
  // must not keep a pointer to it.
  clock_->DelTarget(this).SetChecked();
  os::MutexLock lock(mutex_);
  state_ = AudioDeviceState::Created;
  ClearCallbacksLocked();
}

}  // namespace media
