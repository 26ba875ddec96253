#pragma once
// An in-process wave backend for tests and benchmarks: listed devices per direction, streams that
// hand blocks back from a clock thread of their own, and switches that make the driver fail.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audiodev/wave_backend.h"
#include "base/clock.h"
#include "base/mutex.h"

namespace testing_support {

class FakeWaveBackend final : public media::IWaveBackend,
                              public std::enable_shared_from_this<FakeWaveBackend> {
 public:
  enum class Pacing {
    RealTime,  // one block per block duration
    Free,      // as fast as blocks are queued
    Manual,    // only when the test calls Step
  };
  static constexpr int kRefused = -16;  // EBUSY

  // Writes each captured block in place of the running byte pattern; runs on the stream's thread.
  using CaptureFill = std::function<void(uint8_t* data, uint32_t bytes, const media::WaveFormat& format)>;
  // Sees each played block; runs on the stream's thread.
  using PlaybackTap = std::function<void(const uint8_t* data, uint32_t bytes, const media::WaveFormat& format)>;

  struct Stats {
    int opens = 0;
    int addBuffers = 0;
    int refusedAddBuffers = 0;
    int resets = 0;
    uint64_t playedBytes = 0;
    std::vector<uint32_t> playedBlockBytes;
    std::vector<cmn::Clock::SteadyTime> addBufferTimes;
  };

  FakeWaveBackend() = default;
  ~FakeWaveBackend() override;

  // Devices listed per direction (the default device is opened as "default" and always exists).
  std::vector<std::wstring> captureDevices;
  std::vector<std::wstring> playbackDevices;

  void SetPacing(Pacing pacing);
  // Fault switches; they apply from the next call on.
  void RefuseOpen(int code);
  void RefuseAddBuffers(int count);
  void FailReset(bool fail);
  // Formats a test device opens with; by default every PCM or float wave format.
  void SetFormatFilter(std::function<bool(const media::WaveFormat&)> accept);
  // Empty functions return to the pattern and to no tap.
  void SetCaptureFill(CaptureFill fill);
  void SetPlaybackTap(PlaybackTap tap);
  // The clock that stamps addBufferTimes (the system clock by default); it must outlive the backend.
  void SetClock(const cmn::Clock& clock);

  // Manual pacing: hands back n queued blocks, whichever streams take them first.
  void Step(int n);
  // Manual pacing: hands back n queued blocks of the streams of one direction.
  void Step(media::AudioDeviceType type, int n);
  // Waits until the streams have handed back at least n blocks in total.
  bool WaitForBlocks(uint64_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  Stats GetStats();
  // The name and format of the last successful open.
  std::wstring LastOpenedName();

  std::vector<std::wstring> ListDevices(media::AudioDeviceType type) override;
  int Open(media::AudioDeviceType type, const std::wstring& name, const media::WaveFormat& format,
           std::function<void()> notify, std::unique_ptr<media::IWaveStream>& stream) override;
  std::wstring ErrorText(int code) override;

 private:
  class Stream;
  friend class Stream;

  os::Mutex mutex_;
  os::ConditionVariable cv_;
  Pacing pacing_ GUARDED_BY(mutex_) = Pacing::Manual;
  int refuseOpen_ GUARDED_BY(mutex_) = 0;
  int refuseAddBuffers_ GUARDED_BY(mutex_) = 0;
  bool failReset_ GUARDED_BY(mutex_) = false;
  std::function<bool(const media::WaveFormat&)> accept_ GUARDED_BY(mutex_);
  std::shared_ptr<const CaptureFill> fill_ GUARDED_BY(mutex_);
  std::shared_ptr<const PlaybackTap> tap_ GUARDED_BY(mutex_);
  const cmn::Clock* clock_ GUARDED_BY(mutex_) = &cmn::SystemClock();
  Stats stats_ GUARDED_BY(mutex_);
  uint64_t blocksDone_ GUARDED_BY(mutex_) = 0;
  int pendingSteps_ GUARDED_BY(mutex_) = 0;
  int pendingDirectionSteps_[2] GUARDED_BY(mutex_) = {0, 0};  // capture, playback
  std::wstring lastOpened_ GUARDED_BY(mutex_);
};

}  // namespace testing_support

namespace testing_support {

// Installs a fresh fake backend as the process's wave backend for the life of the object.
class ScopedFakeWaveBackend {
 public:
  ScopedFakeWaveBackend() : backend(std::make_shared<FakeWaveBackend>()) { media::SetWaveBackend(backend); }
  ~ScopedFakeWaveBackend() { media::SetWaveBackend(nullptr); }
  std::shared_ptr<FakeWaveBackend> backend;
};

}  // namespace testing_support
