/*
 * Records through a wave stream with a ring of blocks. Start clears the blocks, begins a new run
 * and wakes the data thread. AudioDataProc then delivers finished blocks in ring order and queues
 * them with the driver again. A driver failure goes through Outcome, which resets the stream and
 * switches to Recovery until a retry succeeds. The mutex guards the state shared with the callers
 * but is free while a user callback runs.
 */
#include "audio_capture_device_winmm.h"

namespace media {

namespace {
constexpr const char* kInit = "media::AudioCaptureDeviceWinmm::Init";
constexpr const char* kStart = "media::AudioCaptureDeviceWinmm::Start";
constexpr const char* kProc = "media::AudioCaptureDeviceWinmm::AudioDataProc";
}  // namespace

AudioCaptureDeviceWinmm::AudioCaptureDeviceWinmm(std::chrono::milliseconds recoveryRetryInterval,
                                                 cmn::Clock& clock)
    : WaveDeviceCore({AudioDeviceType::Capture, "AudioWaveIn", kInit, kProc}, clock),
      retryInterval_(recoveryRetryInterval),
      errorState_(L"AudioCaptureDeviceWinmm::AudioDataProc", &clock) {}

AudioCaptureDeviceWinmm::~AudioCaptureDeviceWinmm() { Deinit(); }

uint64_t AudioCaptureDeviceWinmm::GetCapturedFrames() const {
  // A frame size of 0 gives 0 instead of a division by zero. With 4-byte frames, 19200 bytes are
  // 4800 frames.
  const uint32_t frame = frameSize_.load();
  return frame == 0 ? 0 : capturedBytes_.load() / frame;
}

void AudioCaptureDeviceWinmm::SetBufferCallback(AudioBufferCallback callback) {
  os::MutexLock lock(mutex_);
  bufferCallback_ = std::move(callback);
}
void AudioCaptureDeviceWinmm::SetDataCallback(AudioCaptureDataCallback callback) {
  os::MutexLock lock(mutex_);
  dataCallback_ = std::move(callback);
}
void AudioCaptureDeviceWinmm::SetStateCallback(AudioDeviceStateCallback callback) {
  os::MutexLock lock(mutex_);
  stateCallback_ = std::move(callback);
}

void AudioCaptureDeviceWinmm::OnRingAllocated(uint32_t blockBytes) {
  for (auto& block : ring_.blocks) block->hdr.bufferLength = blockBytes;
}

// Clearing the error with the stop makes the first failure of the next run count as a change, so
// it is reported again.
void AudioCaptureDeviceWinmm::OnStoppedLocked() {
  ErrInfo ok = ERR_INFO_HERE(kProc);
  errorState_.SetState(ok);
}

ErrInfo AudioCaptureDeviceWinmm::Start() {
  ErrInfo result = ERR_INFO_HERE(kStart);
  os::MutexLock lock(mutex_);
  if (!CheckStartLocked(result, static_cast<bool>(dataCallback_), L"Cannot start: sink callback not set"))
    return result;
  capturedBytes_ = 0;
  state_ = AudioDeviceState::Started;
  restartInput_ = false;
  // Blocks can still be marked done from the last run. Left that way, they would be delivered as
  // new audio.
  for (auto& block : ring_.blocks) {
    block->hdr.flags.fetch_and(~uint32_t(kWaveBlockDone));
    block->queued = false;
  }
  // The new number tells the data thread to begin at the first block and to take over the
  // callbacks set since the last run.
  ++run_;
  if (const int rc = stream_->Start(); rc != 0)
    return result.SetErrorText(L"Start(). waveInStart Error: " + ErrorText(rc));
  thread_.Wake();
  return result;
}

// True while there is nothing to do: the device is stopped, or the next block is with the driver
// and not yet filled. A block that was never queued does not wait, which lets the first pass of a
// run submit the ring.
bool AudioCaptureDeviceWinmm::MustWait(size_t done) {
  if (state_.load() == AudioDeviceState::Initialized) return true;
  WaveBlockRing::Block& block = ring_[done];
  return block.hdr.Has(kWaveBlockPrepared) && !block.hdr.Has(kWaveBlockDone) && block.queued;
}

bool AudioCaptureDeviceWinmm::Outcome(int rc, const wchar_t* operation) {
  // Only a change is reported. Three failures in a row and then a success give two reports: the
  // first failure and the recovery.
  const bool wasOk = errorState_.IsOk();
  if (rc != 0) {
    ErrInfo error = ERR_INFO_HERE(kProc);
    error.SetErrorText(std::wstring(operation) + L" Error: " + ErrorText(rc));
    errorState_.SetState(error);
    // The copy carries the duty to log: it is written once the callback has seen it.
    if (wasOk && sinks_.state) reports_.push_back(error);
    stream_->Reset();
    restartInput_ = true;
    state_ = AudioDeviceState::Recovery;
    retryAt_ = clock_.SteadyNow() + retryInterval_;
    return false;
  }
  ErrInfo ok = ERR_INFO_HERE(kProc);
  errorState_.SetState(ok);
  if (!wasOk && sinks_.state) reports_.push_back(ok);
  state_ = AudioDeviceState::Started;
  return true;
}

// The buffer callback wins if both are set. Neither path copies: the callback sees the ring block
// itself, which goes back to the driver afterwards.
void AudioCaptureDeviceWinmm::Deliver(uint8_t* data, uint32_t bytes) {
  if (sinks_.buffer && sinks_.bufferHandle) {
    sinks_.bufferHandle->GetMemory()->AttachExternal(data, bytes, bytes);
    sinks_.buffer(sinks_.bufferHandle);
  } else if (sinks_.data) {
    sinks_.data(data, bytes);
  }
}

void AudioCaptureDeviceWinmm::AudioDataProc() {
  reports_.reserve(4);
  os::MutexLock lock(mutex_);
  size_t done = 0;
  size_t submit = 0;
  uint64_t run = 0;  // no run yet: Start counts from 1
  const size_t count = ring_.Size();
  for (;;) {
    // In Created the wait is skipped, so that the thread reaches its return below.
    if (state_.load() != AudioDeviceState::Created && MustWait(done)) {
      WaitLocked();
      continue;
    }
    // Wake-ups from blocks handed back by the reset do not shorten the pause between retries.
    while (state_.load() == AudioDeviceState::Recovery && clock_.SteadyNow() < retryAt_) WaitUntilLocked(retryAt_);
    if (state_.load() == AudioDeviceState::Created) return;
    // The device may have been stopped during the pause; the top of the loop then waits again.
    if (!IsRunningState(state_.load())) continue;
    if (run != run_) {
      // Start put every block back; the pass begins at the first one with this run's callbacks.
      run = run_;
      done = submit = 0;
      sinks_ = Sinks{bufferCallback_, dataCallback_, stateCallback_, buffer_};
    }

    // Blocks are taken in ring order, and the pass ends at the first one the driver has not
    // finished.
    while (ring_[done].hdr.Has(kWaveBlockDone)) {
      WaveBlockRing::Block& block = ring_[done];
      const uint32_t bytes = block.hdr.bytesRecorded;
      uint8_t* data = block.hdr.data;
      capturedBytes_.fetch_add(bytes, std::memory_order_relaxed);
      // The lock is free from here to EndCallOut, so Stop can run meanwhile. That is why size and
      // pointer are read before and the state is checked again after.
      BeginCallOut();
      Deliver(data, bytes);
      EndCallOut();
      if (!IsRunningState(state_.load())) break;  // stopped meanwhile: the next Start resets the blocks
      block.queued = false;
      block.hdr.flags.fetch_and(~uint32_t(kWaveBlockDone));
      block.hdr.bytesRecorded = 0;
      done = (done + 1) % count;
    }
    if (!IsRunningState(state_.load())) continue;

    // Queues blocks until it meets one the driver already has: all of them at the start of a run,
    // later those just delivered.
    while (!ring_[submit].queued) {
      WaveBlock& hdr = ring_[submit].hdr;
      // Preparing is skipped for a block that is already prepared. After a failure submit has not
      // moved, so the retry begins with the same block.
      if (!hdr.Has(kWaveBlockPrepared) && !Outcome(stream_->Prepare(hdr), L"waveInPrepareHeader")) break;
      if (!Outcome(stream_->AddBuffer(hdr), L"waveInAddBuffer")) break;
      ring_[submit].queued = true;
      submit = (submit + 1) % count;
    }
    // The reset of a failure stopped the input; once the blocks are back with the driver it runs again.
    if (restartInput_ && state_.load() == AudioDeviceState::Started) {
      restartInput_ = false;
      stream_->Start();
    }
    if (!reports_.empty()) {
      BeginCallOut();
      // Failure and recovery are both passed with the state Started; the report itself tells them
      // apart.
      for (const ErrInfo& report : reports_) sinks_.state(AudioDeviceState::Started, report);
      reports_.clear();
      EndCallOut();
    }
  }
}

}  // namespace media
