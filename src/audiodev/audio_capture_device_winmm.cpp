#include "audio_capture_device_winmm.h"

#include "audiodev/platform_devices.h"

namespace media {

namespace {
constexpr const char* kInit = "media::AudioCaptureDeviceWinmm::Init";
constexpr const char* kStart = "media::AudioCaptureDeviceWinmm::Start";
constexpr const char* kProc = "media::AudioCaptureDeviceWinmm::AudioDataProc";
}  // namespace

AudioCaptureDeviceWinmm::AudioCaptureDeviceWinmm(std::chrono::milliseconds recoveryRetryInterval)
    : retryInterval_(recoveryRetryInterval) {}

AudioCaptureDeviceWinmm::~AudioCaptureDeviceWinmm() { Deinit(); }

bool AudioCaptureDeviceWinmm::IsRunning() const {
  const AudioDeviceState state = state_.load();
  return state == AudioDeviceState::Started || state == AudioDeviceState::Recovery;
}

uint64_t AudioCaptureDeviceWinmm::GetCapturedFrames() const {
  const uint32_t frame = frameSize_.load();
  return frame == 0 ? 0 : capturedBytes_.load() / frame;
}

ErrInfo AudioCaptureDeviceWinmm::Init(const AudioDeviceInitSettings& settings) {
  ErrInfo result = ERR_INFO_HERE(kInit);
  if (state_.load() != AudioDeviceState::Created)
    return result.SetErrorText(L"Cannot init: state is not Created");
  ring_.Free();
  if (settings.ChunkFrames == 0 || settings.TotalFrames == 0)
    return result.SetErrorText(L"Init(). ChunkFrames and TotalFrames must not be 0");
  std::optional<WaveFormat> wave = MakeWaveFormat(settings.Format);
  if (!wave) return result.SetErrorText(L"Init(). Not a PCM format: " + settings.Format.ToString());
  deviceId_ = FindWinmmDeviceId({settings.Name, AudioDeviceType::Capture, AudioDeviceDriverType::Platform});
  waveFormat_ = *wave;

  const uint32_t count = WaveBlockCount(settings.TotalFrames, settings.ChunkFrames);
  const uint32_t length =
      uint32_t(waveFormat_.bitsPerSample) * waveFormat_.channels * settings.ChunkFrames / 8;
  ring_.Allocate(count, length, true);
  for (auto& block : ring_.blocks) block->hdr.bufferLength = length;
  chunkFrames_ = settings.ChunkFrames;

  backend_ = GetWaveBackend();
  const int rc = backend_->Open(
      AudioDeviceType::Capture, WinmmDeviceOpenName(AudioDeviceType::Capture, deviceId_), waveFormat_,
      [this] { wake_.Set(); }, stream_);
  if (rc != 0) {
    stream_.reset();
    return result.SetErrorText(L"Init(). waveInOpen Error: " + WaveInErrorText(deviceId_, rc));
  }
  state_ = AudioDeviceState::Initialized;
  settings_ = settings;
  thread_.Start([this] { AudioDataProc(); }, {.realtime = settings_.RealTimePriority, .site = kProc});
  return result;
}

ErrInfo AudioCaptureDeviceWinmm::Start() {
  ErrInfo result = ERR_INFO_HERE(kStart);
  if (state_.load() != AudioDeviceState::Initialized)
    return result.SetErrorText(L"Cannot start: not initialized");
  if (!bufferCallback_ && !dataCallback_) return result.SetErrorText(L"Cannot start: sink callback not set");
  if (!IsInterleavedAudioCodecType(settings_.Format.GetCodecType()))
    return result.SetErrorText(L"Cannot start: wrong audio format");
  if (!stream_) return result.SetErrorText(L"Cannot start: the device was closed after a failed reset");
  frameSize_ = settings_.Format.GetFrameBytes();
  if (bufferCallback_) {
    buffer_ = AudioBuffer::Create(settings_.Format);
    if (!buffer_) return result.SetErrorText(L"Cannot start: no audio buffer");
  }
  capturedBytes_ = 0;

  std::lock_guard<std::mutex> lock(mutex_);
  state_ = AudioDeviceState::Started;
  restartInput_ = false;
  for (auto& block : ring_.blocks) {
    block->hdr.flags.fetch_and(~uint32_t(kWaveBlockDone));
    block->queued = false;
  }
  if (const int rc = stream_->Start(); rc != 0)
    return result.SetErrorText(L"Start(). waveInStart Error: " + WaveInErrorText(deviceId_, rc));
  wake_.Set();
  return result;
}

void AudioCaptureDeviceWinmm::Stop() {
  if (!IsRunning()) return;
  std::unique_ptr<IWaveStream> failed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = AudioDeviceState::Initialized;
    if (stream_->Reset() != 0) {
      // The stream is closed below, outside the lock; the blocks stay allocated until Deinit.
      failed = std::move(stream_);
    } else {
      for (auto& block : ring_.blocks)
        if (block->hdr.Has(kWaveBlockPrepared)) stream_->Unprepare(block->hdr);
      buffer_ = AudioBufferHandle();
      wake_.Set();
      ErrInfo ok = ERR_INFO_HERE(kProc);
      errorState_.SetState(ok);
    }
  }
  if (failed) {
    failed->Close();
    wake_.Set();
  }
}

void AudioCaptureDeviceWinmm::Deinit() {
  if (IsRunning()) Stop();
  if (state_.load() != AudioDeviceState::Initialized) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = AudioDeviceState::Created;
  }
  wake_.Set();
  thread_.Join();
  if (stream_) {
    stream_->Close();
    stream_.reset();
  }
  ring_.Free();
}

bool AudioCaptureDeviceWinmm::MustWait(size_t done) {
  if (state_.load() == AudioDeviceState::Initialized) return true;
  WaveBlockRing::Block& block = ring_[done];
  return block.hdr.Has(kWaveBlockPrepared) && !block.hdr.Has(kWaveBlockDone) && block.queued;
}

bool AudioCaptureDeviceWinmm::Outcome(int rc, const wchar_t* operation) {
  const bool wasOk = errorState_.IsOk();
  if (rc != 0) {
    ErrInfo error = ERR_INFO_HERE(kProc);
    error.SetErrorText(std::wstring(operation) + L" Error: " + WaveInErrorText(deviceId_, rc));
    errorState_.SetState(error);
    if (wasOk && stateCallback_) stateCallback_(AudioDeviceState::Started, error);
    stream_->Reset();
    restartInput_ = true;
    state_ = AudioDeviceState::Recovery;
    retryAt_ = std::chrono::steady_clock::now() + retryInterval_;
    return false;
  }
  ErrInfo ok = ERR_INFO_HERE(kProc);
  errorState_.SetState(ok);
  if (!wasOk && stateCallback_) stateCallback_(AudioDeviceState::Started, ok);
  state_ = AudioDeviceState::Started;
  return true;
}

void AudioCaptureDeviceWinmm::AudioDataProc() {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t done = 0;
  size_t submit = 0;
  const size_t count = ring_.Size();
  for (;;) {
    if (state_.load() != AudioDeviceState::Created && MustWait(done)) {
      lock.unlock();
      wake_.Wait();
      lock.lock();
      continue;
    }
    if (state_.load() == AudioDeviceState::Recovery) {
      // Wake-ups from blocks handed back by the reset do not shorten the pause between retries.
      while (state_.load() == AudioDeviceState::Recovery && std::chrono::steady_clock::now() < retryAt_) {
        lock.unlock();
        wake_.WaitUntil(retryAt_);
        lock.lock();
      }
    }
    if (state_.load() == AudioDeviceState::Created) return;
    if (!IsRunning()) continue;

    while (ring_[done].hdr.Has(kWaveBlockDone)) {
      WaveBlockRing::Block& block = ring_[done];
      const uint32_t bytes = block.hdr.bytesRecorded;
      capturedBytes_.fetch_add(bytes, std::memory_order_relaxed);
      if (bufferCallback_ && buffer_) {
        buffer_->GetMemory()->AttachExternal(block.hdr.data, bytes, bytes);
        bufferCallback_(buffer_);
      } else if (dataCallback_) {
        dataCallback_(block.hdr.data, bytes);
      }
      block.queued = false;
      block.hdr.flags.fetch_and(~uint32_t(kWaveBlockDone));
      block.hdr.bytesRecorded = 0;
      done = (done + 1) % count;
    }

    while (!ring_[submit].queued) {
      WaveBlock& hdr = ring_[submit].hdr;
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
  }
}

}  // namespace media
