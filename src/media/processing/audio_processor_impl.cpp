/*
 * Cuts the caller's audio into engine blocks and has each full block processed, either in the
 * caller's thread or on a background worker. Each call stores input in the current buffer set and
 * takes output from the same set; a full block triggers OnBlockComplete. The synchronous output
 * therefore trails by one block, the asynchronous one normally by two, because its two sets trade
 * places: the worker processes one while the caller fills the other. The idle flag and its mutex
 * decide when they may be swapped.
 */
#include "audio_processor_impl.h"

#include <algorithm>
#include <cstring>

#include "audio_processor_engine_impl.h"
#include "base_log/background_worker.h"

namespace Media::AudioProcessing {

namespace {

// Without a set the near end goes straight to the output, undelayed.
void DirectBuffers(const media::AudioBufferHandle& nearEnd, const media::AudioBufferHandle& out, int ms) {
  if (!nearEnd) return;
  // Takes no more than the near end has left: 10 ms at 48000 Hz is 480 frames, but with 1000
  // frames and a position of 800 only 200 are taken. The 64-bit product keeps a large ms from
  // overflowing.
  const int64_t frames = std::min<int64_t>(static_cast<int64_t>(ms) * nearEnd->GetSampleRate() / 1000,
                                           nearEnd->GetFrameCount() - nearEnd->GetPts());
  if (frames <= 0) return;
  if (out && out.get() != nearEnd.get()) {
    const int64_t done = out->ConvertFrom(*nearEnd, out->GetPts(), nearEnd->GetPts(), frames);
    out->AdvancePts(done);
  }
  nearEnd->AdvancePts(frames);
}

void DirectChannels(const AudioProcessorInfo& info, const float* const* nearEnd, size_t nearCount,
                    float* const* out, size_t outCount, int ms) {
  // Samples are copied without resampling, so the lower rate bounds the copy: 16000 Hz in and
  // 48000 Hz out gives 160 samples for 10 ms.
  const uint32_t rate = std::min(info.nearEndFormat.GetSampleFreq(), info.outputFormat.GetSampleFreq());
  const size_t frames = static_cast<size_t>(ms) * rate / 1000;
  if (frames == 0 || nearEnd == nullptr || out == nullptr) return;
  for (size_t k = 0; k < outCount; ++k) {
    if (out[k] == nullptr) continue;
    // Surplus output planes repeat the last near-end plane, so one in and two out puts the same
    // signal in both. With no near-end planes the output is silenced.
    const float* src = nearCount == 0 ? nullptr : nearEnd[std::min(k, nearCount - 1)];
    if (src == out[k]) continue;
    if (src != nullptr)
      std::memcpy(out[k], src, frames * sizeof(float));
    else
      std::memset(out[k], 0, frames * sizeof(float));
  }
}

}  // namespace

// ---- common part ----

AudioProcessorImpl::AudioProcessorImpl(const AudioProcessorInfo& info)
    : info_(info), blockLengthMs_(kEngineBlockLengthMs) {}

bool AudioProcessorImpl::RatesAgree(const AudioProcessorInfo& info) {
  const uint32_t rate = info.nearEndFormat.GetSampleFreq();
  return info.farEndFormat.GetSampleFreq() == rate && info.outputFormat.GetSampleFreq() == rate;
}

ErrInfo AudioProcessorImpl::RatesDifferError(const char* method) {
  ErrInfo err(method, __FILE__, __LINE__);
  err.SetErrorText(L"The near-end, far-end and output formats differ in sample rate");
  return err;
}

int AudioProcessorImpl::ProcessChannels(const float* const* nearEnd, size_t nearCount,
                                        const float* const* farEnd, size_t farCount, float* const* out,
                                        size_t outCount, int ms) {
  if (ms <= 0) return 0;
  // Stops at the end of the block, so less than ms may be consumed: 7 ms into a 10 ms block, a
  // request for 5 takes 3. The caller needs the returned count to go on with the rest.
  const int n = std::min(ms, blockLengthMs_ - positionMs_);
  if (AudioProcessorBufferSet* set = FillingSet())
    set->ProcessChannels(nearEnd, nearCount, farEnd, farCount, out, outCount, positionMs_, n);
  else
    DirectChannels(info_, nearEnd, nearCount, out, outCount, n);
  positionMs_ += n;
  if (positionMs_ >= blockLengthMs_) {
    positionMs_ = 0;
    OnBlockComplete();
  }
  return n;
}

int AudioProcessorImpl::ProcessBuffers(const media::AudioBufferHandle& nearEnd,
                                       const media::AudioBufferHandle& farEnd,
                                       const media::AudioBufferHandle& out, int ms) {
  if (ms <= 0) return 0;
  const int n = std::min(ms, blockLengthMs_ - positionMs_);
  if (AudioProcessorBufferSet* set = FillingSet())
    set->ProcessBuffers(nearEnd, farEnd, out, n);
  else
    DirectBuffers(nearEnd, out, n);
  positionMs_ += n;
  if (positionMs_ >= blockLengthMs_) {
    positionMs_ = 0;
    OnBlockComplete();
  }
  return n;
}

// ---- synchronous ----

AudioProcessorSync::AudioProcessorSync(const AudioProcessorInfo& info, const AudioProcessorOptions& options)
    : AudioProcessorSync(info, CreateAudioProcessorEngine(info, options)) {}

AudioProcessorSync::AudioProcessorSync(const AudioProcessorInfo& info,
                                       std::unique_ptr<IAudioProcessorEngine> engine)
    : AudioProcessorImpl(info), engine_(std::move(engine)) {
  Configure(info);
}

ErrInfo AudioProcessorSync::Configure(const AudioProcessorInfo& info) {
  if (!RatesAgree(info)) {
    RatesDifferError("Media::AudioProcessing::AudioProcessorSync::Configure");  // logs itself
    return ErrInfo();
  }
  info_ = info;
  // A set whose formats still fit is kept, so the audio collected so far survives a mere change of
  // settings.
  if (!set_ || set_->FormatsDiffer(info))
    set_ = std::make_unique<AudioProcessorBufferSet>(blockLengthMs_, info.nearEndFormat, info.outputFormat,
                                                     info.farEndFormat);
  if (engine_) engine_->Configure(info);  // an error logs itself
  return ErrInfo();
}

void AudioProcessorSync::OnBlockComplete() {
  AudioProcessorBufferSet* set = FillingSet();
  if (set == nullptr) return;
  set->ResetPositions();
  if (engine_)
    set->ProcessWithEngine(*engine_);
  else
    set->PassThrough();
}

// ---- asynchronous ----

AudioProcessorAsync::AudioProcessorAsync(const AudioProcessorInfo& info, const AudioProcessorOptions& options)
    : AudioProcessorAsync(info, CreateAudioProcessorEngine(info, options)) {}

AudioProcessorAsync::AudioProcessorAsync(const AudioProcessorInfo& info,
                                         std::unique_ptr<IAudioProcessorEngine> engine)
    : AudioProcessorImpl(info), core_(std::make_shared<Core>()) {
  // Unlike the synchronous constructor, this one does not call the engine's Configure, so an
  // engine passed in must already be configured.
  core_->engine = std::move(engine);
  if (RatesAgree(info))
    BuildSets(info);
  else
    RatesDifferError("Media::AudioProcessing::AudioProcessorAsync::AudioProcessorAsync");  // logs itself
}

AudioProcessorAsync::~AudioProcessorAsync() {
  if (info_.worker) info_.worker->Wait(this);
}

void AudioProcessorAsync::BuildSets(const AudioProcessorInfo& info) {
  // Both sets need the same formats because they are swapped.
  core_->processing = std::make_unique<AudioProcessorBufferSet>(blockLengthMs_, info.nearEndFormat,
                                                                info.outputFormat, info.farEndFormat);
  core_->filling = std::make_unique<AudioProcessorBufferSet>(blockLengthMs_, info.nearEndFormat,
                                                             info.outputFormat, info.farEndFormat);
}

bool AudioProcessorAsync::WorkerRunning() const { return info_.worker && info_.worker->IsStarted(); }

AudioProcessorBufferSet* AudioProcessorAsync::FillingSet() {
  // Read without the mutex, as a worker job touches only the processing set.
  return core_->filling && core_->filling->IsValid() ? core_->filling.get() : nullptr;
}

DurationStatistics* AudioProcessorAsync::GetStatistics() {
  return core_->engine ? core_->engine->GetStatistics() : nullptr;
}

ErrInfo AudioProcessorAsync::Configure(const AudioProcessorInfo& info) {
  std::unique_lock<os::Mutex> lock(core_->mutex);
  // Waiting releases the mutex so that the job can finish. A stopped worker also ends the wait,
  // since a job that never runs would leave idle false.
  core_->idleCv.wait(lock, [this] { return core_->idle.load() || !WorkerRunning(); });
  if (!RatesAgree(info)) return RatesDifferError("Media::AudioProcessing::AudioProcessorAsync::Configure");
  if (!core_->processing || core_->processing->FormatsDiffer(info)) BuildSets(info);
  if (core_->engine) return core_->engine->Configure(info);
  return ErrInfo();
}

void AudioProcessorAsync::Stop() {
  if (info_.worker) info_.worker->Wait(this);
  // A job that never ran has not set idle; without this the next Configure or block could wait for
  // it forever.
  core_->idle = true;
  core_->idleCv.notify_all();
}

void AudioProcessorAsync::OnBlockComplete() {
  Core& core = *core_;
  if (!core.filling || !core.processing || !core.filling->IsValid()) return;
  core.filling->ResetPositions();
  core.processing->ResetPositions();
  if (!core.engine || !WorkerRunning()) {
    // Swapping here too keeps the output two blocks behind, as with a running worker.
    if (core.idle.load()) {
      os::MutexLock lock(core.mutex);
      std::swap(core.filling, core.processing);
      core.processing->PassThrough();
    } else {
      core.filling->PassThrough();  // a job that never ran still holds the other set
    }
    return;
  }
  // With skipWhenBusy off, the caller's thread waits for the previous block to finish instead of
  // letting this one go out unprocessed.
  if (core.idle.load() || !info_.skipWhenBusy) {
    {
      std::unique_lock<os::Mutex> lock(core.mutex);
      core.idleCv.wait(lock, [&core] { return core.idle.load(); });
      std::swap(core.filling, core.processing);
      // Cleared together with the swap and before Post, so Configure and the next block see the
      // set as taken even while the job is only queued.
      core.idle = false;
    }
    std::weak_ptr<Core> weak = core_;
    info_.worker->Post(this, [weak] {
      std::shared_ptr<Core> core = weak.lock();
      if (!core) return;
      // Held for the whole engine run, which keeps Configure and a swap away from the processing
      // set.
      os::MutexLock lock(core->mutex);
      core->processing->ProcessWithEngine(*core->engine);
      core->idle = true;
      core->idleCv.notify_all();
    });
    return;
  }
  // The worker is still busy: this block goes out unprocessed and its set keeps collecting, so
  // the set under processing is never written.
  core.filling->PassThrough();
  info_.worker->AddErrorCount(L"BufferProcessingTimeout");
}

std::unique_ptr<IAudioProcessor> CreateAudioProcessor(const AudioProcessorInfo& info,
                                                      const AudioProcessorOptions& options) {
  // Any mode other than Sync gives the asynchronous processor.
  if (info.mode == AudioProcMode::Sync) return std::make_unique<AudioProcessorSync>(info, options);
  return std::make_unique<AudioProcessorAsync>(info, options);
}

}  // namespace Media::AudioProcessing
