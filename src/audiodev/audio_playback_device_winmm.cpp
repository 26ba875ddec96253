#include "audio_playback_device_winmm.h"

#include <algorithm>

namespace media {

namespace {
constexpr const char* kInit = "media::AudioPlaybackDeviceWinmm::Init";
constexpr const char* kStart = "media::AudioPlaybackDeviceWinmm::Start";
constexpr const char* kProc = "media::AudioPlaybackDeviceWinmm::AudioDataProc";
}  // namespace

AudioPlaybackDeviceWinmm::AudioPlaybackDeviceWinmm(cmn::Clock& clock)
    : WaveDeviceCore({AudioDeviceType::Playback, "AudioWaveOut", kInit, kProc}, clock) {}

AudioPlaybackDeviceWinmm::~AudioPlaybackDeviceWinmm() { Deinit(); }

void AudioPlaybackDeviceWinmm::SetBufferCallback(AudioBufferCallback callback) {
  os::MutexLock lock(mutex_);
  bufferCallback_ = std::move(callback);
}
void AudioPlaybackDeviceWinmm::SetDataCallback(AudioPlaybackDataCallback callback) {
  os::MutexLock lock(mutex_);
  dataCallback_ = std::move(callback);
}
void AudioPlaybackDeviceWinmm::SetDrainedCallback(AudioDrainedCallback callback) {
  os::MutexLock lock(mutex_);
  drainedCallback_ = std::move(callback);
}

void AudioPlaybackDeviceWinmm::OnRingAllocated(uint32_t blockBytes) { chunkBytes_ = blockBytes; }

ErrInfo AudioPlaybackDeviceWinmm::Start() {
  ErrInfo result = ERR_INFO_HERE(kStart);
  os::MutexLock lock(mutex_);
  if (!CheckStartLocked(result, static_cast<bool>(dataCallback_), L"Cannot start: source callback not set"))
    return result;
  playedFrames_ = 0;
  // Blocks handed back by the last Stop are free again; none of them counts as played in this run.
  for (auto& block : ring_.blocks) {
    block->hdr.flags.fetch_and(~uint32_t(kWaveBlockDone));
    block->hdr.bufferLength = 0;
    block->hdr.bytesRecorded = 0;
  }
  ++run_;
  state_ = AudioDeviceState::Started;
  thread_.Wake();
  return result;
}

uint32_t AudioPlaybackDeviceWinmm::FillBlock(uint8_t* data, uint32_t bytes) {
  if (sources_.buffer && sources_.bufferHandle) {
    const std::shared_ptr<AlignedMemoryBuffer> memory = sources_.bufferHandle->GetMemory();
    memory->AttachExternal(data, bytes, bytes);
    sources_.buffer(sources_.bufferHandle);
    // A buffer grown past the block no longer views it; only what fits in the block counts.
    if (memory->GetData() != data) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(memory->GetSize(), bytes));
  }
  if (!sources_.data) return 0;
  // A callback that reports more than the block holds is taken to have filled the block.
  return std::min(sources_.data(data, bytes), bytes);
}

bool AudioPlaybackDeviceWinmm::MustWait(size_t done) {
  if (state_.load() == AudioDeviceState::Initialized) return true;
  // A free block at the done position is not waited for: a stream that ended while every block
  // was back would otherwise never leave Draining.
  const WaveBlock& hdr = ring_[done].hdr;
  return hdr.Has(kWaveBlockPrepared) && !hdr.Has(kWaveBlockDone) && hdr.bufferLength != 0;
}

void AudioPlaybackDeviceWinmm::AudioDataProc() {
  os::MutexLock lock(mutex_);
  size_t done = 0;
  size_t fill = 0;
  uint64_t run = 0;  // no run yet: Start counts from 1
  const size_t count = ring_.Size();
  for (;;) {
    if (state_.load() != AudioDeviceState::Created && MustWait(done)) {
      WaitLocked();
      continue;
    }
    if (state_.load() == AudioDeviceState::Created) return;
    if (!IsRunningState(state_.load())) continue;
    if (run != run_) {
      // Start freed every block; the pass begins at the first one with this run's callbacks.
      run = run_;
      done = fill = 0;
      sources_ = Sources{bufferCallback_, dataCallback_, drainedCallback_, buffer_};
    }

    while (ring_[done].hdr.Has(kWaveBlockDone)) {
      WaveBlock& hdr = ring_[done].hdr;
      hdr.flags.fetch_and(~uint32_t(kWaveBlockDone));
      hdr.bufferLength = 0;
      hdr.bytesRecorded = 0;
      done = (done + 1) % count;
      playedFrames_.fetch_add(chunkFrames_.load(), std::memory_order_relaxed);
    }

    if (state_.load() == AudioDeviceState::Draining) {
      const bool allFree = std::all_of(ring_.blocks.begin(), ring_.blocks.end(),
                                       [](const auto& block) { return block->hdr.bufferLength == 0; });
      if (allFree) {
        state_ = AudioDeviceState::Initialized;
        BeginCallOut();
        if (sources_.drained) sources_.drained();
        EndCallOut();
      }
      WaitLocked();
      continue;
    }

    const uint32_t chunkBytes = chunkBytes_;
    for (;;) {
      WaveBlock& hdr = ring_[fill].hdr;
      if (hdr.Has(kWaveBlockDone) || hdr.bufferLength != 0) break;
      hdr.bufferLength = chunkBytes;  // taken: being filled
      uint8_t* data = hdr.data;
      BeginCallOut();
      const uint32_t got = FillBlock(data, chunkBytes);
      EndCallOut();
      if (!IsRunningState(state_.load())) {
        hdr.bufferLength = 0;  // stopped meanwhile: the block stays free
        break;
      }
      if (got < chunkBytes) {
        state_ = AudioDeviceState::Draining;
        hdr.bufferLength = got;
        if (got == 0) break;
      }
      if (!hdr.Has(kWaveBlockPrepared)) stream_->Prepare(hdr);
      if (stream_->AddBuffer(hdr) != 0) {
        // Not reported; the next notification or state change tries again.
        hdr.bufferLength = 0;
        WaitLocked();
        break;
      }
      fill = (fill + 1) % count;
      if (state_.load() == AudioDeviceState::Draining) break;
    }
  }
}

}  // namespace media
