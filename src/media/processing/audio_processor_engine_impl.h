#pragma once
// Base of the engines: the settings copy, the block statistics, the silence detector and the
// pass-through.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/clock.h"
#include "base/process_log.h"
#include "base_log/duration_statistics.h"
#include "base_log/period_gate.h"
#include "media/audio_processor_engine.h"
#include "base/mutex.h"

namespace Media::AudioProcessing {

// Block length of every engine type.
constexpr int kEngineBlockLengthMs = 10;

class AudioProcessorEngineImpl : public IAudioProcessorEngine {
 public:
  AudioProcessorEngineImpl(AudioProcEngine type, const AudioProcessorInfo& info, const std::wstring& name,
                           const AudioProcessorOptions& options);

  ErrInfo Configure(const AudioProcessorInfo& info) override;
  void PassThrough(const PlaneList& out, const PlaneList& in) override;
  void PassThrough(float* const* out, size_t outCount, const float* const* in, size_t inCount) override;
  void Process(const PlaneList& nearEnd, const PlaneList& farEnd, const PlaneList& out) override;
  void Process(const float* const* nearEnd, size_t nearCount, const float* const* farEnd, size_t farCount,
               float* const* out, size_t outCount) override {}
  DurationStatistics* GetStatistics() override { return &durations_; }
  bool TryBypass(const float* const* nearEnd, size_t nearCount, const float* const* farEnd, size_t farCount,
                 float* const* out, size_t outCount) override;
  bool TryBypass(const PlaneList& nearEnd, const PlaneList& farEnd, const PlaneList& out) override;
  AudioProcessorInfo GetInfo() const override;

  bool StatisticsOn() const { return statistics_; }

 protected:
  // Frames of one block at the near-end rate.
  size_t BlockFrames() const;
  // The whole record, the owner's fields included.
  void TakeWholeRecord(const AudioProcessorInfo& info);
  // Opens the statistics of one block (no-op with the switch off).
  void StartBlockTiming();
  // Accounts the block and writes the summary once a minute.
  void EndBlockTiming();
  void LogAt(int level, const std::wstring& text) const;

  const AudioProcEngine type_;
  AudioProcessorInfo info_;
  std::shared_ptr<cmn::IProcessLog> log_;
  const std::wstring prefix_;
  bool statistics_ = false;
  const cmn::Clock& clock_;
  MinutePeriodGate gate_;
  DurationStatistics durations_;
  const int blockLengthMs_ = kEngineBlockLengthMs;
  int64_t silentBlocks_ = 0;
  const int64_t silenceLimit_;
  mutable os::Mutex configureMutex_;
};

}  // namespace Media::AudioProcessing
