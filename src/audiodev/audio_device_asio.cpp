/*
 * Runs one ASIO driver for several users and moves float audio between its per-channel buffers and
 * the registered playback sources and capture sinks. Init loads the driver, creates its buffers
 * and starts it at once; each buffer switch then reaches Process on the driver's thread, while
 * Start and Stop only choose whether a switch carries audio or silence. lifecycleLock_ orders
 * those calls, and callbacksLock_ guards the registrations and channel ranges a switch uses. The
 * host object is shared and counted: take a reference, then fetch the pointer; the last release
 * deletes it.
 */
#include "audiodev/audio_device_asio.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "audiodev/audio_device_ref.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "base/ref_counted_mutex_holder.h"
#include "base/string_format.h"
#include "base/string_utils.h"
#include "media/audio_resampler_sox.h"
#include "media/sample_format_convert.h"
#include "media/sample_kernels.h"
#include "platform/asio_driver.h"
#include "platform/asio_driver_loader.h"

namespace media {

namespace {

// The info arrays hold this many inputs plus as many outputs, so CreateAsioBuffers must clamp both
// counts to it before filling them.
constexpr int32_t kMaxBuffersPerDirection = 200;
constexpr uint8_t kCreated = static_cast<uint8_t>(AudioDeviceState::Created);
constexpr uint8_t kInitialized = static_cast<uint8_t>(AudioDeviceState::Initialized);
constexpr uint8_t kStarted = static_cast<uint8_t>(AudioDeviceState::Started);

struct SampleShape {
  int bits;
  bool isFloat;
};

// The shape of a type the host converts (16 to 20), else null.
const SampleShape* ConvertedShape(ASIOSampleType type) {
  static constexpr SampleShape kShapes[] = {{16, false}, {24, false}, {32, false}, {32, true}, {64, true}};
  // The table follows the order of the ASIO constants, so the distance from ASIOSTInt16LSB is the
  // index: type 19 gives kShapes[3], 32-bit float. Reordering the entries would convert samples
  // with the wrong shape.
  return type >= ASIOSTInt16LSB && type <= ASIOSTFloat64LSB ? &kShapes[type - ASIOSTInt16LSB] : nullptr;
}

// Bytes per frame of an output the host zero-fills; 0 for the types it leaves alone.
int ZeroFillBytes(ASIOSampleType type) {
  // Zero bytes are silence for integer and float samples in either byte order, so only the
  // container width counts: ASIOSTInt32LSB16 still takes 4 bytes.
  switch (type) {
    case ASIOSTInt16MSB:
    case ASIOSTInt16LSB:
      return 2;
    case ASIOSTInt24MSB:
    case ASIOSTInt24LSB:
      return 3;
    case ASIOSTInt32MSB:
    case ASIOSTFloat32MSB:
    case ASIOSTInt32MSB16:
    case ASIOSTInt32MSB18:
    case ASIOSTInt32MSB20:
    case ASIOSTInt32MSB24:
    case ASIOSTInt32LSB:
    case ASIOSTFloat32LSB:
    case ASIOSTInt32LSB16:
    case ASIOSTInt32LSB18:
    case ASIOSTInt32LSB20:
    case ASIOSTInt32LSB24:
      return 4;
    case ASIOSTFloat64MSB:
    case ASIOSTFloat64LSB:
      return 8;
    default:
      return 0;
  }
}

const wchar_t* SampleTypeName(ASIOSampleType type) {
  switch (type) {
    case ASIOSTInt16MSB: return L"ASIOSTInt16MSB";
    case ASIOSTInt24MSB: return L"ASIOSTInt24MSB";
    case ASIOSTInt32MSB: return L"ASIOSTInt32MSB";
    case ASIOSTFloat32MSB: return L"ASIOSTFloat32MSB";
    case ASIOSTFloat64MSB: return L"ASIOSTFloat64MSB";
    case ASIOSTInt32MSB16: return L"ASIOSTInt32MSB16";
    case ASIOSTInt32MSB18: return L"ASIOSTInt32MSB18";
    case ASIOSTInt32MSB20: return L"ASIOSTInt32MSB20";
    case ASIOSTInt32MSB24: return L"ASIOSTInt32MSB24";
    case ASIOSTInt16LSB: return L"ASIOSTInt16LSB";
    case ASIOSTInt24LSB: return L"ASIOSTInt24LSB";
    case ASIOSTInt32LSB: return L"ASIOSTInt32LSB";
    case ASIOSTFloat32LSB: return L"ASIOSTFloat32LSB";
    case ASIOSTFloat64LSB: return L"ASIOSTFloat64LSB";
    case ASIOSTInt32LSB16: return L"ASIOSTInt32LSB16";
    case ASIOSTInt32LSB18: return L"ASIOSTInt32LSB18";
    case ASIOSTInt32LSB20: return L"ASIOSTInt32LSB20";
    case ASIOSTInt32LSB24: return L"ASIOSTInt32LSB24";
    case ASIOSTDSDInt8LSB1: return L"ASIOSTDSDInt8LSB1";
    case ASIOSTDSDInt8MSB1: return L"ASIOSTDSDInt8MSB1";
    case ASIOSTDSDInt8NER8: return L"ASIOSTDSDInt8NER8";
    default: return L"";
  }
}

bool InRanges(const std::vector<AudioChannelRange>& ranges, uint32_t channel) {
  // An empty list selects every channel rather than none. Both ends of a range are included, so
  // {2, 3} covers channels 2 and 3.
  if (ranges.empty()) return true;
  for (const AudioChannelRange& r : ranges)
    if (r.First <= channel && channel <= r.Last) return true;
  return false;
}

void LogHost(const std::wstring& text) {
  if (std::shared_ptr<cmn::IProcessLog> log = cmn::GetProcessLog()) log->Write(1, L"AudioDeviceAsio: " + text);
}

void LogAlways(const std::wstring& text) {
  if (std::shared_ptr<cmn::IProcessLog> log = cmn::GetProcessLog()) log->WriteAlways(text);
}

void AsioBufferSwitch(long index, ASIOBool directProcess);
ASIOTime* AsioBufferSwitchTimeInfo(ASIOTime* params, long index, ASIOBool directProcess);
void AsioSampleRateDidChange(double rate);

// Two counts overlap here. userCount_ pairs Init with Deinit and decides how long the driver stays
// loaded; startCount_ pairs Start with Stop and only gates the audio. The driver keeps calling
// Process for as long as it is loaded and started, whatever startCount_ says.
class AudioDeviceAsio final : public IAudioDeviceAsio {
 public:
  AudioDeviceAsio() = default;

  ~AudioDeviceAsio() override {
    os::MutexLock lock(lifecycleLock_);
    // A host deleted with the driver still running would be called back after it is gone.
    if (state_.load() != kCreated) TearDownLocked(true);
  }

  bool Init(const std::wstring& driverName, const AudioFormat& format, uint32_t bufferFrames) override {
    os::MutexLock lock(lifecycleLock_);
    // A device that is already up is joined, not rebuilt: the same driver name adds a user, and
    // the format and buffer size passed in are ignored. A different name is refused, since one
    // host runs one driver.
    if (state_.load() != kCreated) {
      if (driverName != driverName_) return false;
      ++userCount_;
      return true;
    }
    std::string why;
    driver_ = platform::AsioDriverLibrary::Load(GetAsioDriverFolder(), cmn::WideToUtf8(driverName), &why);
    if (!driver_) {
      if (!why.empty()) LogHost(L"driver refused: " + cmn::Utf8ToWide(why));
      LogHost(L"load driver failed");
      return false;
    }
    fn_ = &driver_->Functions();
    format_ = format;
    bufferFrames_ = bufferFrames;
    driverInfo_ = ASIODriverInfo{};
    driverInfo_.interfaceVersion = ORV_ASIO_INTERFACE_VERSION;
    if (fn_->init(&driverInfo_) != ASE_OK) {
      Unload();
      return false;
    }
    LogHost(L"ASIOInit done");
    if (InitAsioStaticData() != 0) {
      Undo(false);
      return false;
    }
    LogHost(L"InitAsioStaticData done");
    // Zero asks for the driver's preferred size; any other size must lie within the driver's
    // minimum and maximum, both included.
    if (bufferFrames_ == 0) {
      bufferFrames_ = static_cast<uint32_t>(preferredSize_);
    } else if (bufferFrames_ < static_cast<uint32_t>(minSize_) || bufferFrames_ > static_cast<uint32_t>(maxSize_)) {
      LogHost(StringFormat(L"Init Failed: _periodReqSizeSamples=%u, minSize=%d, maxSize=%d", bufferFrames_,
                           minSize_, maxSize_));
      Undo(false);
      return false;
    }
    LogHost(StringFormat(L"ASIO Init: %ls; input channels: %d; output channels: %d; sample rate: %f",
                         driverName.c_str(), inputChannels_, outputChannels_, sampleRate_));
    callbacks_.bufferSwitch = AsioBufferSwitch;
    callbacks_.sampleRateDidChange = AsioSampleRateDidChange;
    callbacks_.asioMessage = AsioMessage;
    callbacks_.bufferSwitchTimeInfo = AsioBufferSwitchTimeInfo;
    if (CreateAsioBuffers() != ASE_OK) {
      Undo(true);
      return false;
    }
    // Buffers and resamplers must be in place before start, because the driver may call Process
    // from then on.
    AllocateWork();
    driverName_ = driverName;
    state_.store(kInitialized);
    ++userCount_;
    WriteChannelTable();
    if (fn_->start() != ASE_OK) {
      LogHost(L"ASIOStart failed");
      // State and count are already set at this point, so the failure goes through the full
      // tear-down instead of Undo. TearDownLocked resets the state but not userCount_, which is
      // why the count is taken back by hand.
      --userCount_;
      TearDownLocked(false);
      return false;
    }
    LogAlways(L"ASIO Start: " + driverName_);
    return true;
  }

  void Deinit() override {
    os::MutexLock lock(lifecycleLock_);
    if (userCount_ > 0) --userCount_;
    // Tear-down is entered only from the initialized state, so the Stop calls that balance Start
    // have to come before the last Deinit.
    if (userCount_ == 0 && state_.load() == kInitialized) TearDownLocked(true);
  }

  bool Start() override {
    os::MutexLock lock(lifecycleLock_);
    if (state_.load() == kStarted) {
      ++startCount_;
      return true;
    }
    if (state_.load() != kInitialized) return false;
    ++startCount_;
    state_.store(kStarted);
    // No driver call is needed, as the driver has been running since Init. The next switch that
    // reads this flag begins to exchange audio.
    running_.exchange(true);
    return true;
  }

  void Stop() override {
    os::MutexLock lock(lifecycleLock_);
    if (state_.load() != kStarted) return;
    // Only the Stop that matches the first Start silences the device: after two Starts, the first
    // Stop lowers the count to 1 and returns.
    if (--startCount_ > 0) return;
    startCount_ = 0;
    state_.store(kInitialized);
    running_.exchange(false);
  }

  bool IsInitialized() const override {
    const uint8_t s = state_.load();
    return s == kInitialized || s == kStarted;
  }
  bool IsStarted() const override { return state_.load() == kStarted; }

  int32_t SetPlaybackSource(AsioPlaybackSource source, int32_t id) override {
    os::MutexLock lock(callbacksLock_);
    return Store(playbackSources_, std::move(source), id);
  }
  int32_t SetCaptureSink(AsioCaptureSink sink, int32_t id) override {
    os::MutexLock lock(callbacksLock_);
    return Store(captureSinks_, std::move(sink), id);
  }
  // Process holds the same lock while it calls the sources, so a caller on another thread waits
  // for a running exchange, and once this returns the source is not called again.
  void RemovePlaybackSource(int32_t id) override {
    os::MutexLock lock(callbacksLock_);
    playbackSources_.erase(id);
  }
  void RemoveCaptureSink(int32_t id) override {
    os::MutexLock lock(callbacksLock_);
    captureSinks_.erase(id);
  }
  void SetInputChannels(const std::vector<AudioChannelRange>& ranges) override {
    // The copy is made before the lock is taken, and the old list, swapped into it, is freed after
    // the lock is released. The driver's thread therefore never waits for this allocation.
    std::vector<AudioChannelRange> copy = ranges;
    os::MutexLock lock(callbacksLock_);
    inputRanges_.swap(copy);
  }
  void SetOutputChannels(const std::vector<AudioChannelRange>& ranges) override {
    std::vector<AudioChannelRange> copy = ranges;
    os::MutexLock lock(callbacksLock_);
    outputRanges_.swap(copy);
  }

  // These getters read atomics so that they need no lock and cannot block behind a slow Init. The
  // values are 0 until the first successful setup and keep their last value after a tear-down.
  uint32_t GetBufferFrames() const override { return publishedFrames_.load(); }
  int64_t GetSampleRate() const override { return publishedRate_.load(); }
  uint32_t GetFormatRate() const override { return publishedFormatRate_.load(); }

  // One buffer switch for half `index`, on the driver's thread.
  void Process(long index);

 private:
  // An id of -1 adds an entry and returns its new id. Any other id must already be present: its
  // callback is replaced, and an unknown id returns -1 and stores nothing.
  template <class Callback>
  static int32_t Store(std::map<int32_t, Callback>& table, Callback callback, int32_t id) {
    if (id == -1) {
      // Lowest id not in use: unique among the present ones.
      int32_t fresh = 0;
      // The map is sorted, so the first key that differs from the counter marks a gap: with ids 0,
      // 1 and 3 the counter stops at 2. Without a gap it ends one past the highest id.
      for (const auto& [used, unused] : table) {
        if (used != fresh) break;
        ++fresh;
      }
      table.emplace(fresh, std::move(callback));
      return fresh;
    }
    auto it = table.find(id);
    if (it == table.end()) return -1;
    it->second = std::move(callback);
    return id;
  }

  int InitAsioStaticData() {
    if (fn_->getChannels(&inputChannels_, &outputChannels_) != ASE_OK) {
      LogHost(L"cannot get channels");
      return -1;
    }
    if (fn_->getBufferSize(&minSize_, &maxSize_, &preferredSize_, &granularity_) != ASE_OK) {
      LogHost(L"cannot get ASIO Buffer size");
      return -2;
    }
    if (fn_->getSampleRate(&sampleRate_) != ASE_OK) {
      LogHost(L"cannot get ASIO Sample rate");
      return -3;
    }
    // NaN is as invalid as 0; 96 kHz is still taken.
    auto invalid = [](double rate) { return !(rate > 0.0) || rate > 96000.0; };
    // A driver at 192000 Hz, for example, is asked for 44100 and then read again, because the rate
    // it reports, not the one requested, sets the buffer sizes and the resampling.
    if (invalid(sampleRate_)) {
      if (fn_->setSampleRate(44100.0) != ASE_OK) {
        LogHost(L"cannot set ASIO Sample rate 44100.0");
        return -5;
      }
      if (fn_->getSampleRate(&sampleRate_) != ASE_OK || invalid(sampleRate_)) {
        LogHost(L"cannot get ASIO Sample rate when set 44100.0");
        return -6;
      }
    }
    // The call doubles as a probe: a driver that accepts it wants to be told when an output half
    // is filled, and Process then does so after each switch.
    postOutput_ = fn_->outputReady() == ASE_OK;
    return 0;
  }

  ASIOError CreateAsioBuffers() {
    inputBuffers_ = std::min(inputChannels_, kMaxBuffersPerDirection);
    outputBuffers_ = std::min(outputChannels_, kMaxBuffersPerDirection);
    if (inputBuffers_ < 0) inputBuffers_ = 0;
    if (outputBuffers_ < 0) outputBuffers_ = 0;
    const int32_t count = inputBuffers_ + outputBuffers_;
    for (int32_t i = 0; i < count; ++i) {
      const bool input = i < inputBuffers_;
      // Inputs come first, then outputs, each numbered from 0. With 2 inputs and 4 outputs,
      // entries 0 and 1 are inputs 0 and 1, and entries 2 to 5 are outputs 0 to 3. Process relies
      // on this order when it starts at inputBuffers_ to reach the outputs.
      bufferInfos_[i] = ASIOBufferInfo{input ? 1 : 0, input ? i : i - inputBuffers_, {nullptr, nullptr}};
      channelInfos_[i] = ASIOChannelInfo{};
    }
    ASIOError result = fn_->createBuffers(bufferInfos_, count, static_cast<int32_t>(bufferFrames_), &callbacks_);
    if (result != ASE_OK) return result;
    // The sample type is asked for each channel, since Process picks the conversion per entry. The
    // first failure ends the loop and makes Init dispose the buffers again.
    for (int32_t i = 0; i < count && result == ASE_OK; ++i) {
      channelInfos_[i].channel = bufferInfos_[i].channelNum;
      channelInfos_[i].isInput = bufferInfos_[i].isInput;
      result = fn_->getChannelInfo(&channelInfos_[i]);
    }
    if (result == ASE_OK) result = fn_->getLatencies(&inputLatency_, &outputLatency_);
    return result;
  }

  void AllocateWork() {
    channels_ = format_.GetNumChans();
    driverRate_ = static_cast<uint32_t>(sampleRate_);
    resampling_ = static_cast<double>(format_.GetSampleFreq()) != sampleRate_;
    remainder_ = 0;
    // Format-side buffers take d frames, which exceeds C when the format's rate is the higher one,
    // plus the frame the carried remainder adds now and then.
    const uint64_t d = driverRate_ ? uint64_t{format_.GetSampleFreq()} * bufferFrames_ / driverRate_ : 0;
    // With a 48000 Hz format, a 44100 Hz driver and 512 frames, d is 557 and there is room for 558
    // frames per channel. With the rates swapped d is 470, so the 512 driver frames decide and the
    // room is 513.
    const size_t formatSide = size_t{channels_} * (std::max<uint64_t>(bufferFrames_, d) + 1);
    const size_t driverSide = size_t{channels_} * bufferFrames_;
    for (int h = 0; h < 2; ++h) {
      mix_[h].assign(formatSide, 0.0f);
      playbackPlanar_[h].assign(formatSide, 0.0f);
      captureInterleaved_[h].assign(formatSide, 0.0f);
      captureResampled_[h].assign(formatSide, 0.0f);
      capturePlanar_[h].assign(driverSide, 0.0f);
    }
    mixScratch_.assign(formatSide, 0.0f);
    driverScratch_.assign(bufferFrames_, 0.0f);
    captureResamplers_.clear();
    playbackResamplers_.clear();
    if (resampling_) {
      // Each channel gets its own mono resampler per direction, because a resampler holds
      // converted frames over from one switch to the next and channels must not mix there.
      for (uint32_t k = 0; k < channels_; ++k) {
        auto playback = dsp::AudioResamplerSoX::Create();
        playback->SetInputFormat(format_.GetSampleFreq(), 1, 32, true, false);
        playback->SetOutputFormat(driverRate_, 1, 32, true, false);
        playback->Init(0, false, 2.0);
        auto capture = dsp::AudioResamplerSoX::Create();
        capture->SetInputFormat(driverRate_, 1, 32, true, false);
        capture->SetOutputFormat(format_.GetSampleFreq(), 1, 32, true, false);
        capture->Init(0, false, 2.0);
        playbackResamplers_.push_back(std::move(playback));
        captureResamplers_.push_back(std::move(capture));
      }
    }
    publishedFrames_.store(bufferFrames_);
    publishedRate_.store(static_cast<int64_t>(sampleRate_));
    publishedFormatRate_.store(format_.GetSampleFreq());
  }

  void WriteChannelTable() {
    std::shared_ptr<cmn::IProcessLog> log = cmn::GetProcessLog();
    if (!log || !log->IsLogEnabled(L"AudioDeviceAsio")) return;
    std::wstring text = L"AudioDeviceAsio: ASIO Channel info:\n";
    const int32_t count = std::min(inputChannels_ + outputChannels_, inputBuffers_ + outputBuffers_);
    for (int32_t i = 0; i < count; ++i) {
      const ASIOChannelInfo& c = channelInfos_[i];
      text += c.isInput ? L"In \t" : L"Out \t";
      text += std::to_wstring(c.channel) + L" \t";
      // The length is bounded by the array, so a name that fills it without a terminator is not
      // read past its end.
      text += cmn::Utf8ToWide(std::string(c.name, strnlen(c.name, sizeof c.name)));
      text += c.isActive == 1 ? L";\t Active" : L";\t Inactive";
      text += std::wstring(L"\t ") + SampleTypeName(c.type) + L"\n";
    }
    log->Write(1, text);
  }

  // Undoes a failed Init after ASIOInit succeeded.
  void Undo(bool dispose) {
    // False is for failures before createBuffers was tried. Neither state_ nor userCount_ is
    // touched, as Init has not set them yet.
    if (dispose) fn_->disposeBuffers();
    fn_->exit();
    Unload();
  }

  void Unload() {
    // The function table is reached through driver_, so the pointer is dropped before the library
    // that provides it.
    fn_ = nullptr;
    driver_.reset();
  }

  void TearDownLocked(bool logged) REQUIRES(lifecycleLock_) {
    running_.exchange(false);
    // The driver has to stop before anything else goes: a switch uses the driver's buffers, the
    // work buffers and the resamplers without taking lifecycleLock_. Disposing, exiting and
    // unloading then undo Init in reverse.
    fn_->stop();
    if (logged) LogAlways(L"ASIO Stop: " + driverName_);
    fn_->disposeBuffers();
    fn_->exit();
    Unload();
    for (int h = 0; h < 2; ++h) {
      mix_[h] = {};
      playbackPlanar_[h] = {};
      captureInterleaved_[h] = {};
      captureResampled_[h] = {};
      capturePlanar_[h] = {};
    }
    mixScratch_ = {};
    driverScratch_ = {};
    captureResamplers_.clear();
    playbackResamplers_.clear();
    resampling_ = false;
    if (logged) LogAlways(L"ASIO Deinit: " + driverName_);
    state_.store(kCreated);
    startCount_ = 0;
    driverName_.clear();
  }

  void FillMix(int h, size_t bytes) REQUIRES(callbacksLock_);
  void ConvertInput(const ASIOBufferInfo& buffer, ASIOSampleType type, int h, uint32_t j, uint32_t d);
  void ConvertOutput(const ASIOBufferInfo& buffer, ASIOSampleType type, int h, uint32_t k, uint32_t d);

  os::Mutex lifecycleLock_;
  // Changed only under lifecycleLock_, but atomic so that IsInitialized and IsStarted can read it
  // without the lock.
  std::atomic<uint8_t> state_{kCreated};
  int32_t userCount_ GUARDED_BY(lifecycleLock_) = 0;
  int32_t startCount_ GUARDED_BY(lifecycleLock_) = 0;
  std::wstring driverName_ GUARDED_BY(lifecycleLock_);
  // The copy of the started state that the driver's thread reads, so that Process never has to
  // take lifecycleLock_.
  std::atomic<bool> running_{false};
  std::atomic<uint32_t> publishedFrames_{0};
  std::atomic<int64_t> publishedRate_{0};
  std::atomic<uint32_t> publishedFormatRate_{0};

  os::Mutex callbacksLock_;
  std::map<int32_t, AsioPlaybackSource> playbackSources_ GUARDED_BY(callbacksLock_);
  std::map<int32_t, AsioCaptureSink> captureSinks_ GUARDED_BY(callbacksLock_);
  std::vector<AudioChannelRange> inputRanges_ GUARDED_BY(callbacksLock_);
  std::vector<AudioChannelRange> outputRanges_ GUARDED_BY(callbacksLock_);

  // Written by Init and the tear-down while no buffer switch runs (before the driver starts, after
  // it stopped), read by the switches.
  std::unique_ptr<platform::AsioDriverLibrary> driver_;
  const AsioDriverFunctions* fn_ = nullptr;
  AudioFormat format_;
  uint32_t bufferFrames_ = 0;
  uint32_t channels_ = 0;
  uint32_t driverRate_ = 0;
  uint64_t remainder_ = 0;  // of format rate x C / driver rate, carried from switch to switch
  ASIODriverInfo driverInfo_{};
  int32_t inputChannels_ = 0, outputChannels_ = 0;
  int32_t minSize_ = 0, maxSize_ = 0, preferredSize_ = 0, granularity_ = 0;
  double sampleRate_ = 0.0;
  bool postOutput_ = false;
  int32_t inputLatency_ = 0, outputLatency_ = 0;
  int32_t inputBuffers_ = 0, outputBuffers_ = 0;
  ASIOBufferInfo bufferInfos_[2 * kMaxBuffersPerDirection]{};
  ASIOChannelInfo channelInfos_[2 * kMaxBuffersPerDirection]{};
  ASIOCallbacks callbacks_{};
  // Playback runs from mix_ through playbackPlanar_ to the driver; capture runs from
  // capturePlanar_, through captureResampled_ if the rates differ, to captureInterleaved_. The
  // paired buffers have one copy per driver half, while the scratch buffers are reused within a
  // switch.
  std::vector<float> mix_[2], playbackPlanar_[2], mixScratch_, captureInterleaved_[2], capturePlanar_[2],
      captureResampled_[2], driverScratch_;
  // Indexed by position among the selected channels, not by driver channel number; both lists are
  // empty when the rates match.
  std::vector<std::shared_ptr<dsp::AudioResamplerSoX>> captureResamplers_, playbackResamplers_;
  bool resampling_ = false;
};

void AudioDeviceAsio::FillMix(int h, size_t bytes) {
  float* mix = mix_[h].data();
  const size_t samples = bytes / sizeof(float);
  if (playbackSources_.empty()) {
    std::fill_n(mix, samples, 0.0f);
    return;
  }
  auto it = playbackSources_.begin();
  // The first source, the one with the lowest id, writes straight into the mix, which saves
  // clearing it and one addition pass.
  it->second(reinterpret_cast<uint8_t*>(mix), bytes);
  for (++it; it != playbackSources_.end(); ++it) {
    // The scratch buffer is not cleared between sources, so each source must write all the bytes
    // it is asked for; otherwise samples left by an earlier one are added again. The sum is not
    // clipped here.
    it->second(reinterpret_cast<uint8_t*>(mixScratch_.data()), bytes);
    const float* add = mixScratch_.data();
    for (size_t i = 0; i < samples; ++i) mix[i] += add[i];
  }
}

void AudioDeviceAsio::ConvertInput(const ASIOBufferInfo& buffer, ASIOSampleType type, int h, uint32_t j,
                                   uint32_t d) {
  const SampleShape* shape = ConvertedShape(type);
  if (!shape) return;
  const uint32_t c = bufferFrames_;
  // Driver-side planes lie c frames apart, whereas the resampled planes below lie d frames apart.
  float* plane = capturePlanar_[h].data() + size_t{j} * c;
  SampleFormatConvert::ConvertBlock(plane, 32, true, buffer.buffers[h], shape->bits, shape->isFloat, c, 1);
  if (!resampling_) return;
  dsp::AudioResamplerSoX& resampler = *captureResamplers_[j];
  resampler.Process(plane, c);
  // With fewer than d frames ready nothing is read: the frames wait in the resampler for a later
  // switch, and the plane keeps its earlier content.
  if (resampler.GetAvailableFrames() >= d) resampler.Read(captureResampled_[h].data() + size_t{j} * d, d);
}

void AudioDeviceAsio::ConvertOutput(const ASIOBufferInfo& buffer, ASIOSampleType type, int h, uint32_t k,
                                    uint32_t d) {
  const uint32_t c = bufferFrames_;
  const SampleShape* shape = ConvertedShape(type);
  if (!shape) {
    if (const int bytes = ZeroFillBytes(type)) std::memset(buffer.buffers[h], 0, size_t{c} * bytes);
    return;
  }
  // Planes are packed d frames apart, as Process deinterleaved them for this switch. With d at
  // 557, channel 1 starts at sample 557, although the buffer has room for more.
  const float* source = playbackPlanar_[h].data() + size_t{k} * d;
  if (resampling_) {
    dsp::AudioResamplerSoX& resampler = *playbackResamplers_[k];
    resampler.Process(source, d);
    // Too little converted yet: the driver buffer keeps what it held.
    if (resampler.GetAvailableFrames() < c || !resampler.Read(driverScratch_.data(), c)) return;
    source = driverScratch_.data();
  }
  SampleFormatConvert::ConvertBlockFromF32(buffer.buffers[h], shape->bits, shape->isFloat, source, c, 1);
}

void AudioDeviceAsio::Process(long index) {
  // The driver alternates between two halves, and the same index picks the matching work buffers.
  const int h = static_cast<int>(index & 1);
  const uint32_t c = bufferFrames_;
  uint32_t d = c;
  if (resampling_ && driverRate_) {
    // Carrying the remainder keeps the average rate exact. At 48000 to 44100 with 512 frames, each
    // switch gives 557 frames and leaves 12300 more; on the fourth the total reaches 24612900, so
    // d becomes 558 and 5100 is carried on. Rounding each switch alone would drift.
    remainder_ += uint64_t{format_.GetSampleFreq()} * c;
    d = static_cast<uint32_t>(remainder_ / driverRate_);
    remainder_ -= uint64_t{d} * driverRate_;
  }
  const size_t bytes = size_t{channels_} * sizeof(float) * d;
  {
    // Held for the whole exchange: registrations and channel ranges change between switches only.
    os::MutexLock lock(callbacksLock_);
    // Sources are pulled on every switch, also while stopped; the mix is then dropped and silence
    // goes out.
    FillMix(h, bytes);
    SampleFormatConvert::DeinterleaveToF32(playbackPlanar_[h].data(), mix_[h].data(), d, channels_, 32, true);
    const int32_t count = inputBuffers_ + outputBuffers_;
    if (!running_.load()) {
      for (int32_t i = inputBuffers_; i < count; ++i) {
        // Only outputs inside the selected ranges are silenced; the others are left as they are,
        // just as when audio runs.
        if (!InRanges(outputRanges_, static_cast<uint32_t>(bufferInfos_[i].channelNum))) continue;
        if (const int size = ZeroFillBytes(channelInfos_[i].type))
          std::memset(bufferInfos_[i].buffers[h], 0, size_t{c} * size);
      }
    } else {
      // Selected channels are packed onto the format's channels in order: with the range {2, 3},
      // driver channels 2 and 3 become planes 0 and 1. Selected channels beyond channels_ are
      // skipped. The index advances even if the sample type cannot be converted, so later channels
      // keep their places.
      uint32_t j = 0, k = 0;
      for (int32_t i = 0; i < count; ++i) {
        const ASIOBufferInfo& buffer = bufferInfos_[i];
        const auto channel = static_cast<uint32_t>(buffer.channelNum);
        if (buffer.isInput) {
          if (!InRanges(inputRanges_, channel) || j >= channels_) continue;
          ConvertInput(buffer, channelInfos_[i].type, h, j++, d);
        } else {
          if (!InRanges(outputRanges_, channel) || k >= channels_) continue;
          ConvertOutput(buffer, channelInfos_[i].type, h, k++, d);
        }
      }
      // Without resampling d equals c, so the driver-side planes already have the spacing the
      // interleaving expects.
      const float* planes = resampling_ ? captureResampled_[h].data() : capturePlanar_[h].data();
      float* interleaved = captureInterleaved_[h].data();
      SampleFormatConvert::InterleaveToF32(interleaved, planes, d, channels_, 32, true);
      // All sinks get the same writable buffer in order of id, so a change made by one is seen by
      // those after it.
      for (auto& [id, sink] : captureSinks_) sink(reinterpret_cast<uint8_t*>(interleaved), bytes);
    }
  }
  // Called only after the half has been written, since it tells the driver that the output data is
  // ready.
  if (postOutput_) fn_->outputReady();
}

// Constant initialization makes the holder usable before any dynamic initializer runs, so static
// guards may add their references in whatever order the source files are initialized.
constinit cmn::RefCountedMutexHolder g_holder;
// Published once made; read without a lock by users and by the driver callbacks.
std::atomic<AudioDeviceAsio*> g_host{nullptr};

os::Mutex g_folderMutex;
std::string g_folder GUARDED_BY(g_folderMutex);

// The driver callbacks hold one user while they look the host up; they never create it.
AudioDeviceAsio* CallbackHost() {
  // The reference is taken before the pointer is read; the other way round, the last user could
  // delete the host between the two steps. Each call needs a ReleaseCallbackHost, even when it
  // returns null.
  g_holder.AddRef(false);
  return g_host.load(std::memory_order_acquire);
}

void ReleaseCallbackHost() { ReleaseSharedAudioDeviceAsio(); }

void AsioBufferSwitch(long index, ASIOBool) {
  if (AudioDeviceAsio* host = CallbackHost()) host->Process(index);
  ReleaseCallbackHost();
}

// Drivers use this variant because AsioMessage answers 1 to kAsioSupportsTimeInfo. The time data
// is ignored and none is returned.
ASIOTime* AsioBufferSwitchTimeInfo(ASIOTime*, long index, ASIOBool) {
  if (AudioDeviceAsio* host = CallbackHost()) host->Process(index);
  ReleaseCallbackHost();
  return nullptr;
}

void AsioSampleRateDidChange(double) {
  CallbackHost();
  ReleaseCallbackHost();
}

// A static user for the whole run, as every source file that uses the host holds.
struct HostGuard {
  HostGuard() { AcquireSharedAudioDeviceAsio(); }
  ~HostGuard() { ReleaseSharedAudioDeviceAsio(); }
} g_guard;

}  // namespace

long AsioMessage(long selector, long value, void*, double*) {
  switch (selector) {
    case kAsioSelectorSupported:
      // This answers whether a selector is understood, not whether the feature is on:
      // kAsioSupportsTimeCode gets 1 here, yet asking it directly falls to the default and gets 0.
      return value == kAsioEngineVersion || value == kAsioResetRequest || value == kAsioResyncRequest ||
                     value == kAsioLatenciesChanged || value == kAsioSupportsTimeInfo ||
                     value == kAsioSupportsTimeCode || value == 10
                 ? 1
                 : 0;
    case kAsioEngineVersion:
      return 2;
    case kAsioResetRequest:
    case kAsioResyncRequest:
    case kAsioLatenciesChanged:
    case kAsioSupportsTimeInfo:
      return 1;
    default:
      return 0;
  }
}

void AcquireSharedAudioDeviceAsio() { g_holder.AddRef(false); }

// The caller must hold a reference from AcquireSharedAudioDeviceAsio for as long as it uses the
// pointer, and must not delete it.
IAudioDeviceAsio* GetSharedAudioDeviceAsio() {
  if (AudioDeviceAsio* host = g_host.load(std::memory_order_acquire)) return host;
  std::mutex* mutex = g_holder.mutex.load(std::memory_order_acquire);
  if (!mutex) return nullptr;  // no user reference is held
  std::lock_guard lock(*mutex);
  // Checked again under the lock, as another thread may have made the host while this one waited.
  // The release store then publishes it fully constructed to the lock-free reads.
  AudioDeviceAsio* host = g_host.load(std::memory_order_acquire);
  if (!host) {
    host = new AudioDeviceAsio();
    g_host.store(host, std::memory_order_release);
  }
  return host;
}

void ReleaseSharedAudioDeviceAsio() {
  if (!g_holder.Release()) return;
  // The pointer is cleared as it is taken, so a later user gets a new host rather than the deleted
  // one. If no host was ever made, the delete acts on null and does nothing.
  delete g_host.exchange(nullptr, std::memory_order_acq_rel);
}

void SetAsioDriverFolder(const std::string& folder) {
  os::MutexLock lock(g_folderMutex);
  g_folder = folder;
}

std::string GetAsioDriverFolder() {
  {
    // The inner scope frees the lock before the platform default is looked up, and the folder is
    // returned as a copy, so a later SetAsioDriverFolder cannot change it under the caller.
    os::MutexLock lock(g_folderMutex);
    if (!g_folder.empty()) return g_folder;
  }
  return platform::DefaultAsioDriverFolder();
}

}  // namespace media
