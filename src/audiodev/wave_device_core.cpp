/*
 * Carries a wave device through its states: init moves it from Created to Initialized, stop brings
 * a running device back to Initialized, and deinit returns it to Created. The device lock guards
 * the ring, the stream and the state changes, and is let go where the data thread or a callback
 * must be able to finish. Init opens the stream before it starts the data thread; deinit ends the
 * thread first, then closes the stream, and frees the blocks last.
 */
#include "wave_device_core.h"

#include <optional>
#include <utility>

#include "audiodev/platform_devices.h"

namespace media {

WaveDeviceCore::WaveDeviceCore(const Names& names, cmn::Clock& clock)
    : names_(names), clock_(clock), thread_(names.thread, clock) {}

WaveDeviceCore::~WaveDeviceCore() = default;

size_t WaveDeviceCore::GetBlockCount() const {
  os::MutexLock lock(mutex_);
  return ring_.Size();
}

std::wstring WaveDeviceCore::ErrorText(int code) const {
  return names_.type == AudioDeviceType::Capture ? WaveInErrorText(deviceId_, code)
                                                 : WaveOutErrorText(deviceId_, code);
}

ErrInfo WaveDeviceCore::InitCore(const AudioDeviceInitSettings& settings) {
  ErrInfo result(names_.init, __FILE__, __LINE__);
  os::MutexLock lock(mutex_);
  if (state_.load() != AudioDeviceState::Created)
    return result.SetErrorText(L"Cannot init: state is not Created");
  // Blocks can be left here from an earlier init that failed after allocating, since the failure
  // paths below do not free them.
  ring_.Free();
  if (settings.ChunkFrames == 0 || settings.TotalFrames == 0)
    return result.SetErrorText(L"Init(). ChunkFrames and TotalFrames must not be 0");
  std::optional<WaveFormat> wave = MakeWaveFormat(settings.Format);
  if (!wave) return result.SetErrorText(L"Init(). Not a PCM format: " + settings.Format.ToString());
  deviceId_ = FindWinmmDeviceId({settings.Name, names_.type, AudioDeviceDriverType::Platform});
  waveFormat_ = *wave;
  sampleRate_ = waveFormat_.samplesPerSec;

  const bool capture = names_.type == AudioDeviceType::Capture;
  const uint32_t count = WaveBlockCount(settings.TotalFrames, settings.ChunkFrames);
  // Bits times channels times frames, over 8: 16-bit stereo with ChunkFrames 480 gives 16 * 2 *
  // 480 / 8 = 1920 bytes. With TotalFrames 1000 the count is 999 / 480 + 1 = 3 blocks, so the ring
  // can hold more than was asked for.
  const uint32_t length =
      uint32_t(waveFormat_.bitsPerSample) * waveFormat_.channels * settings.ChunkFrames / 8;
  ring_.Allocate(count, length, capture);
  OnRingAllocated(length);
  chunkFrames_ = settings.ChunkFrames;

  backend_ = GetWaveBackend();
  // The stream's thread only sets the wake flag: it never takes the device lock.
  const int rc = backend_->Open(
      names_.type, WinmmDeviceOpenName(names_.type, deviceId_), waveFormat_, [this] { thread_.Wake(); }, stream_);
  if (rc != 0) {
    stream_.reset();
    return result.SetErrorText(std::wstring(capture ? L"Init(). waveInOpen Error: " : L"Init(). waveOutOpen Error: ") +
                               ErrorText(rc));
  }
  settings_ = settings;
  const bool started = thread_.Start(
      [this] {
        DCHECK_RUN_ON(&dataThread_);
        AudioDataProc();
      },
      {.realtime = settings.RealTimePriority, .site = names_.proc});
  if (!started) {
    // The state is still Created here, so DeinitCore would return early and leave the stream open;
    // it has to be closed on this path.
    stream_->Close();
    stream_.reset();
    return result.SetErrorText(L"Init(). Can not start the data thread");
  }
  state_ = AudioDeviceState::Initialized;
  return result;
}

bool WaveDeviceCore::CheckStartLocked(ErrInfo& result, bool dataCallbackSet, const wchar_t* noCallbackText) {
  // This may release the lock while it waits, so the state and the stream are checked only
  // afterwards.
  WaitForCallbackLocked();
  if (state_.load() != AudioDeviceState::Initialized) {
    result.SetErrorText(L"Cannot start: not initialized");
    return false;
  }
  if (!bufferCallback_ && !dataCallbackSet) {
    result.SetErrorText(noCallbackText);
    return false;
  }
  if (!IsInterleavedAudioCodecType(settings_.Format.GetCodecType())) {
    result.SetErrorText(L"Cannot start: wrong audio format");
    return false;
  }
  if (!stream_) {
    result.SetErrorText(L"Cannot start: the device was closed after a failed reset");
    return false;
  }
  frameSize_ = settings_.Format.GetFrameBytes();
  if (bufferCallback_) {
    buffer_ = AudioBuffer::Create(settings_.Format);
    if (!buffer_) {
      result.SetErrorText(L"Cannot start: no audio buffer");
      return false;
    }
  }
  return true;
}

void WaveDeviceCore::StopCore() {
  if (!IsRunningState(state_.load())) return;
  std::unique_ptr<IWaveStream> failed;
  {
    os::MutexLock lock(mutex_);
    state_ = AudioDeviceState::Initialized;
    // A failed reset leaves stream_ null while the state is Initialized; CheckStartLocked refuses
    // a start on that until the device has been through deinit and init again.
    if (stream_->Reset() != 0) {
      // The stream is closed below, outside the lock; the blocks stay allocated until Deinit.
      failed = std::move(stream_);
    } else {
      for (auto& block : ring_.blocks)
        if (block->hdr.Has(kWaveBlockPrepared)) stream_->Unprepare(block->hdr);
      buffer_ = AudioBufferHandle();
      thread_.Wake();
      OnStoppedLocked();
    }
    WaitForCallbackLocked();
  }
  if (failed) {
    failed->Close();
    thread_.Wake();
  }
}

void WaveDeviceCore::DeinitCore() {
  if (IsRunningState(state_.load())) StopCore();
  {
    os::MutexLock lock(mutex_);
    // Ends the call for a device that was never initialized or is already deinitialized. As the
    // state changes under the same lock, only one of two concurrent calls goes on to join the
    // thread.
    if (state_.load() != AudioDeviceState::Initialized) return;
    state_ = AudioDeviceState::Created;
  }
  // Joined without the lock, because the data thread needs the lock to see the Created state and
  // return.
  thread_.Stop();
  thread_.Join();
  dataThread_.Detach();
  std::unique_ptr<IWaveStream> stream;
  {
    os::MutexLock lock(mutex_);
    stream = std::move(stream_);
  }
  // The stream is null here if a reset failed in StopCore, which has then closed it already. The
  // ring is freed after the close because its memory is what the stream's blocks point to.
  if (stream) stream->Close();
  os::MutexLock lock(mutex_);
  ring_.Free();
}

void WaveDeviceCore::WaitForCallbackLocked() {
  if (thread_.IsCurrent()) return;
  while (inCallback_) callbackEnded_.Wait(mutex_);
}

}  // namespace media
