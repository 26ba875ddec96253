/*
 * Imitates a wave backend with one thread per stream that hands queued blocks back in order, paced
 * by real time, by a test's steps or not at all. Open checks the name and format and creates a
 * stream; AddBuffer queues a block, and the thread waits for its turn, fills or plays it, marks it
 * done and calls notify. Switches and counters sit under the backend's lock, the queue under the
 * stream's own. Where both are held, the backend's is taken first, and fill, tap and notify run
 * with neither held.
 */
#include "fake_wave_backend.h"

#include <cstring>

#include "base/thread.h"

namespace testing_support {

using media::AudioDeviceType;
using media::WaveBlock;

// Blocks are handed back in order by the stream's clock thread. The thread never takes the
// owner's lock, as the real backend.
class FakeWaveBackend::Stream final : public media::IWaveStream {
 public:
  Stream(std::shared_ptr<FakeWaveBackend> backend, bool capture, const media::WaveFormat& format,
         std::function<void()> notify)
      : backend_(std::move(backend)), capture_(capture), format_(format), notify_(std::move(notify)) {
    queue_.reserve(64);
    // Started in the body, when all members are initialised, since Run uses them at once. It
    // sleeps until a block is ready or the stream closes.
    thread_ = std::thread([this] { Run(); });
  }
  ~Stream() override { Close(); }

  int Prepare(WaveBlock& block) override {
    block.flags.fetch_or(media::kWaveBlockPrepared);
    return 0;
  }
  int Unprepare(WaveBlock& block) override {
    block.flags.fetch_and(~uint32_t(media::kWaveBlockPrepared));
    return 0;
  }
  int AddBuffer(WaveBlock& block) override {
    {
      // Refused attempts are counted and timed too. This lock is released before the stream's is
      // taken, and a refused block never enters the queue.
      os::MutexLock lock(backend_->mutex_);
      backend_->stats_.addBuffers++;
      // Only the first attempts are timed, so a long run allocates nothing per block.
      if (backend_->stats_.addBufferTimes.size() < 256)
        backend_->stats_.addBufferTimes.push_back(backend_->clock_->SteadyNow());
      if (backend_->refuseAddBuffers_ > 0) {
        backend_->refuseAddBuffers_--;
        backend_->stats_.refusedAddBuffers++;
        return kRefused;
      }
    }
    os::MutexLock lock(mutex_);
    if (closed_) return -9;
    // A block used again still carries the done flag of its last round, so it is cleared before
    // the clock thread can see the block.
    block.flags.fetch_and(~uint32_t(media::kWaveBlockDone));
    block.bytesRecorded = 0;
    queue_.push_back(&block);
    cv_.NotifyAll();
    return 0;
  }
  int Start() override {
    os::MutexLock lock(mutex_);
    started_ = true;
    cv_.NotifyAll();
    return 0;
  }
  int Reset() override {
    {
      // A reset told to fail returns before touching the queue, so the blocks stay with the
      // stream.
      os::MutexLock lock(backend_->mutex_);
      backend_->stats_.resets++;
      if (backend_->failReset_) return kRefused;
    }
    bool returned = false;
    {
      // Waits until the thread has finished with the block it took out, so that after a reset the
      // owner may reuse its blocks. A fill or tap runs while busy_ is set and must therefore not
      // call Reset.
      os::MutexLock lock(mutex_);
      while (busy_) cv_.Wait(mutex_);
      for (WaveBlock* block : queue_) block->flags.fetch_or(media::kWaveBlockDone, std::memory_order_release);
      returned = !queue_.empty();
      queue_.clear();
      started_ = false;
    }
    // One call covers all the returned blocks, and it comes after the lock is released so that the
    // owner may queue blocks from it.
    if (returned && notify_) notify_();
    return 0;
  }
  int Close() override {
    {
      os::MutexLock lock(mutex_);
      // A second call returns without joining again. Blocks still queued are not marked done here;
      // Reset does that.
      if (closed_) return 0;
      closed_ = true;
      cv_.NotifyAll();
    }
    {
      // The thread may be asleep on either condition variable, so both are notified. Taking the
      // backend's lock means the thread cannot be between its closed check and its wait, where it
      // would miss this wake-up.
      os::MutexLock lock(backend_->mutex_);
      backend_->cv_.NotifyAll();
    }
    // Joins the clock thread, so Close must not be called from notify, fill or tap, which run on
    // it.
    thread_.join();
    return 0;
  }

  void Wake() {
    os::MutexLock lock(mutex_);
    cv_.NotifyAll();
  }

 private:
  // Playback runs as soon as a block is queued, while capture also needs Start.
  bool Ready() const REQUIRES(mutex_) { return closed_ || (!queue_.empty() && (started_ || !capture_)); }

  void Run() {
    os::SetCurrentThreadName(capture_ ? "FakeWaveIn" : "FakeWaveOut");
    for (;;) {
      WaveBlock* block = nullptr;
      uint32_t bytes = 0;
      {
        os::MutexLock lock(mutex_);
        while (!Ready()) cv_.Wait(mutex_);
        if (closed_) return;
        block = queue_.front();
        // Read while queued: once a reset takes the block back, its owner rewrites the header.
        bytes = block->bufferLength;
      }
      if (!WaitForTurn(bytes)) return;
      {
        os::MutexLock lock(mutex_);
        if (closed_) return;
        // A reset may have taken the block meanwhile.
        if (queue_.empty() || queue_.front() != block) continue;
        // Taking the block out and setting busy_ happen under one lock, so a reset finds the block
        // either in the queue or in use, never in between.
        queue_.erase(queue_.begin());
        busy_ = true;
      }
      Transfer(*block);
      // The release order makes the data and bytesRecorded visible to an owner that reads the flag
      // with acquire order.
      block->flags.fetch_or(media::kWaveBlockDone, std::memory_order_release);
      {
        os::MutexLock lock(mutex_);
        busy_ = false;
        cv_.NotifyAll();
      }
      {
        // Counted before notify runs, so WaitForBlocks can return while the callback for that
        // block is still to come.
        os::MutexLock lock(backend_->mutex_);
        backend_->blocksDone_++;
        backend_->cv_.NotifyAll();
      }
      if (notify_) notify_();
    }
  }

  // Waits for the time of a block of `bytes` (or the test's step); false when the stream is closing.
  bool WaitForTurn(uint32_t bytes) {
    Pacing pacing;
    {
      os::MutexLock lock(backend_->mutex_);
      pacing = backend_->pacing_;
    }
    if (pacing == Pacing::Manual) {
      os::MutexLock lock(backend_->mutex_);
      // Steps for this direction are used before the shared ones. With one own and two shared
      // steps the stream may pass three blocks, unless the other direction takes a shared one
      // first.
      int& own = backend_->pendingDirectionSteps_[capture_ ? 0 : 1];
      while (backend_->pendingSteps_ <= 0 && own <= 0 && !IsClosed()) backend_->cv_.Wait(backend_->mutex_);
      if (IsClosed()) return false;
      (own > 0 ? own : backend_->pendingSteps_)--;
      return true;
    }
    if (pacing == Pacing::RealTime) {
      const uint32_t frames = format_.blockAlign ? bytes / format_.blockAlign : 0;
      // For 1920 bytes at 4 bytes a frame and 48000 Hz this is 480 frames, or 10000 microseconds.
      // The product is 64 bits wide because above 4294 frames it would overflow 32 bits.
      const auto duration = std::chrono::microseconds(uint64_t(frames) * 1000000 / format_.samplesPerSec);
      // A stream that sat idle starts a new schedule instead of catching up.
      const auto now = std::chrono::steady_clock::now();
      // With 10 ms blocks, a schedule up to 20 ms behind is caught up, and one further behind
      // starts again from now.
      if (nextTick_ + 2 * duration < now) nextTick_ = now;
      nextTick_ += duration;
      os::MutexLock lock(mutex_);
      // WaitUntil gives false at the time limit. Other wake-ups, such as a newly queued block, go
      // back to waiting for the same tick.
      while (!closed_ && cv_.WaitUntil(mutex_, nextTick_)) {
      }
      return !closed_;
    }
    return !IsClosed();
  }

  bool IsClosed() EXCLUDES(mutex_) {
    os::MutexLock lock(mutex_);
    return closed_;
  }

  void Transfer(WaveBlock& block) {
    if (capture_) {
      std::shared_ptr<const CaptureFill> fill;
      {
        // The shared pointer is copied under the lock and called without it, so a test may replace
        // the fill while it runs, and the fill may use the backend.
        os::MutexLock lock(backend_->mutex_);
        fill = backend_->fill_;
      }
      if (fill) {
        (*fill)(block.data, block.bufferLength, format_);
      } else {
        // A running byte pattern, so tests can tell blocks apart.
        for (uint32_t i = 0; i < block.bufferLength; ++i) block.data[i] = static_cast<uint8_t>(pattern_++);
      }
      block.bytesRecorded = block.bufferLength;
      return;
    }
    std::shared_ptr<const PlaybackTap> tap;
    {
      os::MutexLock lock(backend_->mutex_);
      backend_->stats_.playedBytes += block.bufferLength;
      backend_->stats_.playedBlockBytes.push_back(block.bufferLength);
      tap = backend_->tap_;
    }
    if (tap) (*tap)(block.data, block.bufferLength, format_);
  }

  // Keeps the backend alive for as long as the stream and its thread use it.
  std::shared_ptr<FakeWaveBackend> backend_;
  const bool capture_;
  const media::WaveFormat format_;
  const std::function<void()> notify_;
  os::Mutex mutex_;
  os::ConditionVariable cv_;
  std::vector<WaveBlock*> queue_ GUARDED_BY(mutex_);  // a vector keeps its capacity: no allocation per block
  bool started_ GUARDED_BY(mutex_) = false;
  bool closed_ GUARDED_BY(mutex_) = false;
  bool busy_ GUARDED_BY(mutex_) = false;
  // Runs on across blocks and wraps at 256: blocks of 100 bytes begin with 0, 100, 200 and then
  // 44.
  uint8_t pattern_ = 0;
  std::chrono::steady_clock::time_point nextTick_{};  // clock thread only
  std::thread thread_;
};

FakeWaveBackend::~FakeWaveBackend() = default;

// The thread reads the pacing once per block, so a stream already waiting for a step still needs
// that step.
void FakeWaveBackend::SetPacing(Pacing pacing) {
  os::MutexLock lock(mutex_);
  pacing_ = pacing;
  cv_.NotifyAll();
}
// The code is returned by later opens until 0 is set.
void FakeWaveBackend::RefuseOpen(int code) {
  os::MutexLock lock(mutex_);
  refuseOpen_ = code;
}
void FakeWaveBackend::RefuseAddBuffers(int count) {
  os::MutexLock lock(mutex_);
  refuseAddBuffers_ = count;
}
void FakeWaveBackend::FailReset(bool fail) {
  os::MutexLock lock(mutex_);
  failReset_ = fail;
}
// The filter is called with mutex_ held, so it must not call methods here that take that lock.
void FakeWaveBackend::SetFormatFilter(std::function<bool(const media::WaveFormat&)> accept) {
  os::MutexLock lock(mutex_);
  accept_ = std::move(accept);
}

void FakeWaveBackend::SetCaptureFill(CaptureFill fill) {
  os::MutexLock lock(mutex_);
  // An empty function is stored as null, which brings back the byte pattern.
  fill_ = fill ? std::make_shared<const CaptureFill>(std::move(fill)) : nullptr;
}

void FakeWaveBackend::SetPlaybackTap(PlaybackTap tap) {
  os::MutexLock lock(mutex_);
  tap_ = tap ? std::make_shared<const PlaybackTap>(std::move(tap)) : nullptr;
}

void FakeWaveBackend::SetClock(const cmn::Clock& clock) {
  os::MutexLock lock(mutex_);
  // Borrowed, so the clock must outlive its use by the streams.
  clock_ = &clock;
}

void FakeWaveBackend::Step(int n) {
  os::MutexLock lock(mutex_);
  // Steps add up and may be given before a block is queued. One step lets one block of one stream
  // pass, whichever takes it first.
  pendingSteps_ += n;
  cv_.NotifyAll();
}

void FakeWaveBackend::Step(media::AudioDeviceType type, int n) {
  os::MutexLock lock(mutex_);
  pendingDirectionSteps_[type == media::AudioDeviceType::Capture ? 0 : 1] += n;
  cv_.NotifyAll();
}

// The count runs over all streams since the backend was made: after 5 blocks, waiting for two more
// means passing 7.
bool FakeWaveBackend::WaitForBlocks(uint64_t n, std::chrono::milliseconds timeout) {
  os::MutexLock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (blocksDone_ < n)
    if (!cv_.WaitUntil(mutex_, deadline)) return blocksDone_ >= n;
  return true;
}

FakeWaveBackend::Stats FakeWaveBackend::GetStats() {
  os::MutexLock lock(mutex_);
  return stats_;
}

std::wstring FakeWaveBackend::LastOpenedName() {
  os::MutexLock lock(mutex_);
  return lastOpened_;
}

std::vector<std::wstring> FakeWaveBackend::ListDevices(AudioDeviceType type) {
  os::MutexLock lock(mutex_);
  if (type == AudioDeviceType::Capture) return captureDevices;
  if (type == AudioDeviceType::Playback) return playbackDevices;
  return {};
}

int FakeWaveBackend::Open(AudioDeviceType type, const std::wstring& name, const media::WaveFormat& format,
                          std::function<void()> notify, std::unique_ptr<media::IWaveStream>& stream) {
  {
    os::MutexLock lock(mutex_);
    // Counted before the checks, so refused opens show in the statistics as well.
    stats_.opens++;
    if (refuseOpen_ != 0) return refuseOpen_;
    const auto& names = type == AudioDeviceType::Capture ? captureDevices : playbackDevices;
    // The name "default" is accepted even when neither list holds it.
    bool known = name == L"default";
    for (const auto& n : names) known = known || n == name;
    if (!known) return -2;  // ENOENT
    const bool waveType =
        format.formatTag == media::kWaveFormatPcm || format.formatTag == media::kWaveFormatFloat;
    // A zero rate must not get through, as the real-time pacing divides by it.
    if (!waveType || format.blockAlign == 0 || format.samplesPerSec == 0 || (accept_ && !accept_(format)))
      return -22;  // EINVAL
    lastOpened_ = name;
  }
  // shared_from_this needs the backend itself to be owned by a shared_ptr.
  stream = std::make_unique<Stream>(shared_from_this(), type == AudioDeviceType::Capture, format,
                                    std::move(notify));
  return 0;
}

std::wstring FakeWaveBackend::ErrorText(int code) {
  switch (code) {
    case -2:
      return L"No such device";
    case -16:
      return L"Device busy";
    case -22:
      return L"Invalid format";
  }
  return L"Error " + std::to_wstring(code);
}

}  // namespace testing_support
