#pragma once
// The processors: a common base that cuts the caller's pieces into blocks, the synchronous
// processor that runs the engine in the caller's thread, and the asynchronous one that hands each
// block to a background worker while it collects the next one.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "audio_processor_buffer_set.h"
#include "media/audio_processor.h"
#include "base/mutex.h"

namespace Media::AudioProcessing {

class AudioProcessorImpl : public IAudioProcessor {
 public:
  int ProcessChannels(const float* const* nearEnd, size_t nearCount, const float* const* farEnd,
                      size_t farCount, float* const* out, size_t outCount, int ms) override;
  int ProcessBuffers(const media::AudioBufferHandle& nearEnd, const media::AudioBufferHandle& farEnd,
                     const media::AudioBufferHandle& out, int ms) override;
  AudioProcessorInfo GetInfo() const override { return info_; }

 protected:
  explicit AudioProcessorImpl(const AudioProcessorInfo& info);

  // The set being filled; null while no usable set exists (the near end then goes straight out).
  virtual AudioProcessorBufferSet* FillingSet() = 0;
  // The sets are sized from the near-end rate, so the three formats must share it.
  static bool RatesAgree(const AudioProcessorInfo& info);
  static ErrInfo RatesDifferError(const char* method);

  AudioProcessorInfo info_;
  int positionMs_ = 0;
  const int blockLengthMs_;
};

class AudioProcessorSync : public AudioProcessorImpl {
 public:
  AudioProcessorSync(const AudioProcessorInfo& info, const AudioProcessorOptions& options);
  // Engine given by the caller (null: none).
  AudioProcessorSync(const AudioProcessorInfo& info, std::unique_ptr<IAudioProcessorEngine> engine);

  // Errors, also formats whose rates differ, are logged; always returns success.
  ErrInfo Configure(const AudioProcessorInfo& info) override;
  void Stop() override {}
  void OnBlockComplete() override;
  DurationStatistics* GetStatistics() override { return engine_ ? engine_->GetStatistics() : nullptr; }

 protected:
  AudioProcessorBufferSet* FillingSet() override { return set_ && set_->IsValid() ? set_.get() : nullptr; }

 private:
  std::unique_ptr<AudioProcessorBufferSet> set_;
  std::unique_ptr<IAudioProcessorEngine> engine_;
};

class AudioProcessorAsync : public AudioProcessorImpl {
 public:
  AudioProcessorAsync(const AudioProcessorInfo& info, const AudioProcessorOptions& options);
  AudioProcessorAsync(const AudioProcessorInfo& info, std::unique_ptr<IAudioProcessorEngine> engine);
  ~AudioProcessorAsync() override;

  // Waits for the running block; returns the engine's result or the refusal of formats whose rates
  // differ (nothing changes then). The processor's own record stays as it was.
  ErrInfo Configure(const AudioProcessorInfo& info) override;
  // Waits until the worker holds no job of this processor.
  void Stop() override;
  void OnBlockComplete() override;
  DurationStatistics* GetStatistics() override;

 protected:
  AudioProcessorBufferSet* FillingSet() override;

 private:
  // What a worker job touches; a job that runs after the processor is gone finds nothing.
  struct Core {
    os::Mutex mutex;
    std::condition_variable_any idleCv;
    std::atomic<bool> idle{true};
    std::unique_ptr<AudioProcessorBufferSet> processing;  // under mutex
    std::unique_ptr<AudioProcessorBufferSet> filling;     // the caller's; swapped under mutex
    std::unique_ptr<IAudioProcessorEngine> engine;
  };

  void BuildSets(const AudioProcessorInfo& info);
  bool WorkerRunning() const;

  std::shared_ptr<Core> core_;
};

}  // namespace Media::AudioProcessing
