#include "audio_playback_device_winmm.h"

#include <algorithm>

#include "audiodev/platform_devices.h"

namespace media {

namespace {
constexpr const char* kInit = "media::AudioPlaybackDeviceWinmm::Init";
constexpr const char* kStart = "media::AudioPlaybackDeviceWinmm::Start";
constexpr const char* kProc = "media::AudioPlaybackDeviceWinmm::AudioDataProc";
}  // namespace

AudioPlaybackDeviceWinmm::~AudioPlaybackDeviceWinmm() { Deinit(); }

bool AudioPlaybackDeviceWinmm::IsRunning() const {
  const AudioDeviceState state = state_.load();
  return state == AudioDeviceState::Started || state == AudioDeviceState::Draining;
}

ErrInfo AudioPlaybackDeviceWinmm::Init(const AudioDeviceInitSettings& settings) {
  ErrInfo result = ERR_INFO_HERE(kInit);
  if (state_.load() != AudioDeviceState::Created)
    return result.SetErrorText(L"Cannot init: state is not Created");
  ring_.Free();
  if (settings.ChunkFrames == 0 || settings.TotalFrames == 0)
    return result.SetErrorText(L"Init(). ChunkFrames and TotalFrames must not be 0");
  std::optional<WaveFormat> wave = MakeWaveFormat(settings.Format);
  if (!wave) return result.SetErrorText(L"Init(). Not a PCM format: " + settings.Format.ToString());
  deviceId_ = FindWinmmDeviceId({settings.Name, AudioDeviceType::Playback, AudioDeviceDriverType::Platform});
  waveFormat_ = *wave;

  const uint32_t count = WaveBlockCount(settings.TotalFrames, settings.ChunkFrames);
  const uint32_t length =
      uint32_t(waveFormat_.bitsPerSample) * waveFormat_.channels * settings.ChunkFrames / 8;
  ring_.Allocate(count, length, false);
  chunkFrames_ = settings.ChunkFrames;
  chunkBytes_ = length;

  backend_ = GetWaveBackend();
  const int rc = backend_->Open(
      AudioDeviceType::Playback, WinmmDeviceOpenName(AudioDeviceType::Playback, deviceId_), waveFormat_,
      [this] { wake_.Set(); }, stream_);
  if (rc != 0) {
    stream_.reset();
    return result.SetErrorText(L"Init(). waveOutOpen Error: " + WaveOutErrorText(deviceId_, rc));
  }
  state_ = AudioDeviceState::Initialized;
  settings_ = settings;
  thread_.Start([this] { AudioDataProc(); }, {.realtime = settings_.RealTimePriority, .site = kProc});
  return result;
}

ErrInfo AudioPlaybackDeviceWinmm::Start() {
  ErrInfo result = ERR_INFO_HERE(kStart);
  if (state_.load() != AudioDeviceState::Initialized)
    return result.SetErrorText(L"Cannot start: not initialized");
  if (!bufferCallback_ && !dataCallback_)
    return result.SetErrorText(L"Cannot start: source callback not set");
  if (!IsInterleavedAudioCodecType(settings_.Format.GetCodecType()))
    return result.SetErrorText(L"Cannot start: wrong audio format");
  if (!stream_) return result.SetErrorText(L"Cannot start: the device was closed after a failed reset");
  frameSize_ = settings_.Format.GetFrameBytes();
  if (bufferCallback_) {
    buffer_ = AudioBuffer::Create(settings_.Format);
    if (!buffer_) return result.SetErrorText(L"Cannot start: no audio buffer");
  }
  playedFrames_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = AudioDeviceState::Started;
  }
  wake_.Set();
  return result;
}

void AudioPlaybackDeviceWinmm::Stop() {
  if (!IsRunning()) return;
  std::unique_ptr<IWaveStream> failed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = AudioDeviceState::Initialized;
    if (stream_->Reset() != 0) {
      failed = std::move(stream_);
    } else {
      for (auto& block : ring_.blocks)
        if (block->hdr.Has(kWaveBlockPrepared)) stream_->Unprepare(block->hdr);
      buffer_ = AudioBufferHandle();
      wake_.Set();
    }
  }
  if (failed) {
    failed->Close();
    wake_.Set();
  }
}

void AudioPlaybackDeviceWinmm::Deinit() {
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

uint32_t AudioPlaybackDeviceWinmm::FillBlock(uint8_t* data, uint32_t bytes) {
  if (bufferCallback_ && buffer_) {
    const std::shared_ptr<AlignedMemoryBuffer> memory = buffer_->GetMemory();
    memory->AttachExternal(data, bytes, bytes);
    bufferCallback_(buffer_);
    // A buffer grown past the block no longer views it; only what fits in the block counts.
    if (memory->GetData() != data) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(memory->GetSize(), bytes));
  }
  if (!dataCallback_) return 0;
  // A callback that reports more than the block holds is taken to have filled the block.
  return std::min(dataCallback_(data, bytes), bytes);
}

bool AudioPlaybackDeviceWinmm::MustWait(size_t done) {
  if (state_.load() == AudioDeviceState::Initialized) return true;
  // A free block at the done position is not waited for: a stream that ended while every block
  // was back would otherwise never leave Draining.
  const WaveBlock& hdr = ring_[done].hdr;
  return hdr.Has(kWaveBlockPrepared) && !hdr.Has(kWaveBlockDone) && hdr.bufferLength != 0;
}

void AudioPlaybackDeviceWinmm::AudioDataProc() {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t done = 0;
  size_t fill = 0;
  const size_t count = ring_.Size();
  for (;;) {
    if (state_.load() != AudioDeviceState::Created && MustWait(done)) {
      lock.unlock();
      wake_.Wait();
      lock.lock();
      continue;
    }
    if (state_.load() == AudioDeviceState::Created) return;
    if (!IsRunning()) continue;

    while (ring_[done].hdr.Has(kWaveBlockDone)) {
      WaveBlock& hdr = ring_[done].hdr;
      hdr.flags.fetch_and(~uint32_t(kWaveBlockDone));
      hdr.bufferLength = 0;
      hdr.bytesRecorded = 0;
      done = (done + 1) % count;
      playedFrames_.fetch_add(chunkFrames_, std::memory_order_relaxed);
    }

    if (state_.load() == AudioDeviceState::Draining) {
      const bool allFree = std::all_of(ring_.blocks.begin(), ring_.blocks.end(),
                                       [](const auto& block) { return block->hdr.bufferLength == 0; });
      if (allFree) {
        state_ = AudioDeviceState::Initialized;
        if (drainedCallback_) drainedCallback_();
      }
      lock.unlock();
      wake_.Wait();
      lock.lock();
      continue;
    }

    for (;;) {
      WaveBlock& hdr = ring_[fill].hdr;
      if (hdr.Has(kWaveBlockDone) || hdr.bufferLength != 0) break;
      hdr.bufferLength = chunkBytes_;
      const uint32_t got = FillBlock(hdr.data, chunkBytes_);
      if (got < chunkBytes_) {
        state_ = AudioDeviceState::Draining;
        hdr.bufferLength = got;
        if (got == 0) break;
      }
      if (!hdr.Has(kWaveBlockPrepared)) stream_->Prepare(hdr);
      if (stream_->AddBuffer(hdr) != 0) {
        // Not reported; the next notification or state change tries again.
        hdr.bufferLength = 0;
        lock.unlock();
        wake_.Wait();
        lock.lock();
        break;
      }
      fill = (fill + 1) % count;
      if (state_.load() == AudioDeviceState::Draining) break;
    }
  }
}

}  // namespace media
