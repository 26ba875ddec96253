/*
 * Connects a client to a router: its Init, Start, Stop and Deinit become an entry and a started
 * flag in the router's table, and the router's audio pass calls back into PullChunk or PushChunk.
 * The shared template handles the state under mutex_, while the playback and capture classes add
 * the handover of samples. That handover runs on the thread of the pass without mutex_ and relies
 * on the atomic state_ and the router's table lock.
 */
#include "audiodev/audio_routing_device.h"

#include <algorithm>

#include "audiodev/audio_routing_driver.h"
#include "audiodev/audio_system.h"

namespace media {

namespace {

// The unnamed pointer just selects the overload by device type, so the shared template can ask for
// its router without knowing the direction.
AudioPlaybackRouter* RouterOf(AudioRoutingDriver& driver, AudioPlaybackRoutingDevice*) {
  return &driver.GetPlaybackRouter();
}
AudioCaptureRouter* RouterOf(AudioRoutingDriver& driver, AudioCaptureRoutingDevice*) {
  return &driver.GetCaptureRouter();
}

}  // namespace

// With router_ null again, ChunkFrames and SampleRate answer 0.
template <class Router, class Derived>
void AudioRoutingDevice<Router, Derived>::ResetLocked() {
  router_ = nullptr;
  info_ = RoutingDeviceInfo();
  settings_ = AudioDeviceInitSettings();
}

template <class Router, class Derived>
ErrInfo AudioRoutingDevice<Router, Derived>::InitRouting(const AudioDeviceInitSettings& settings,
                                                         const char* method) {
  ErrInfo result(method, __FILE__, __LINE__);
  os::MutexLock lock(mutex_);
  // Returns without fail, since a reset here would strip router_ from a device that is in use.
  if (state_.load() != AudioDeviceState::Created) return result.SetErrorText(L"Cannot init: state is not Created");
  // The steps below fill router_, settings_ and info_ one by one; fail clears them so that a
  // refused device can be initialised again.
  auto fail = [&](const ErrInfo& error) REQUIRES(mutex_) {
    ResetLocked();
    return error;
  };
  std::shared_ptr<AudioRoutingDriver> driver = system_ ? system_->GetRoutingDriver(settings.Name) : nullptr;
  if (!driver) return fail(result.SetErrorText(L"Cannot init: Can not get audio router"));
  Router* router = RouterOf(*driver, static_cast<Derived*>(this));
  router_ = router;
  settings_ = settings;
  if (ErrInfo found = router->GetRoutingDeviceInfo(settings.Name, info_); !found.IsOk()) return fail(found);
  const AudioFormat& format = settings.Format;
  if (!format.IsPcm() || !format.IsInterleaved()) return fail(result.SetErrorText(L"Incorrect format"));
  // The sign is tested before the cast, which would turn -1 into 4294967295.
  if (info_.Channels < 0 || format.GetNumChans() != static_cast<uint32_t>(info_.Channels))
    return fail(result.SetErrorText(L"Incorrect number of channels"));
  if (format.GetCodecType() != PCM32Float) return fail(result.SetErrorText(L"Incorrect AudioCodecType"));
  // Frames are mixed one to one with no rate conversion, so the rates must be equal.
  if (format.GetSampleFreq() != router->GetSampleRate()) return fail(result.SetErrorText(L"Incorrect sample rate"));
  if (ErrInfo registered = router->InitDevice(static_cast<Derived*>(this)); !registered.IsOk())
    return fail(registered);
  // Setting format_ after registration is early enough: a pass calls just started devices, and
  // StartRouting has to wait for mutex_.
  format_ = format;
  state_ = AudioDeviceState::Initialized;
  return result;
}

template <class Router, class Derived>
ErrInfo AudioRoutingDevice<Router, Derived>::StartRouting(const char* method) {
  ErrInfo result(method, __FILE__, __LINE__);
  os::MutexLock lock(mutex_);
  if (state_.load() != AudioDeviceState::Initialized)
    return result.SetErrorText(L"Cannot start: state is not Initialized");
  // Reset before the state turns Started, because from then on a pass may advance it. A pass that
  // sees the router's flag before that gets nothing from the device.
  position_ = 0;
  if (ErrInfo started = router_.load()->StartDevice(static_cast<Derived*>(this)); !started.IsOk()) return started;
  state_ = AudioDeviceState::Started;
  return result;
}

template <class Router, class Derived>
void AudioRoutingDevice<Router, Derived>::StopRouting() {
  os::MutexLock lock(mutex_);
  if (state_.load() != AudioDeviceState::Started) return;
  // Not Started first: a pass that is about to call the device delivers nothing; StopDevice then
  // waits for a pass in progress.
  state_ = AudioDeviceState::Initialized;
  router_.load()->StopDevice(static_cast<Derived*>(this));
}

template <class Router, class Derived>
void AudioRoutingDevice<Router, Derived>::DeinitRouting() {
  // StopRouting locks mutex_ itself, so it has to run before the lock below.
  StopRouting();
  os::MutexLock lock(mutex_);
  if (state_.load() != AudioDeviceState::Initialized) return;
  router_.load()->DeinitDevice(static_cast<Derived*>(this));
  state_ = AudioDeviceState::Created;
  ResetLocked();
}

template <class Router, class Derived>
uint32_t AudioRoutingDevice<Router, Derived>::ChunkFrames() const {
  // Read once into a local, because DeinitRouting may set router_ to null between the test and the
  // call.
  Router* router = router_.load();
  return router ? router->GetPeriodFrames() : 0;
}

template <class Router, class Derived>
uint32_t AudioRoutingDevice<Router, Derived>::SampleRate() const {
  Router* router = router_.load();
  return router ? router->GetSampleRate() : 0;
}

// The scratch is attached anew for each chunk, since the router may have reallocated it while
// growing it. 480 frames of 2 channels are 480 * 2 * 4 = 3840 bytes. The timestamp is the position
// in frames before this chunk, as the callers advance position_ after the callback.
template <class Router, class Derived>
const AudioBufferHandle& AudioRoutingDevice<Router, Derived>::WrapScratch(float* scratch, uint32_t frames) {
  if (!buffer_) buffer_ = AudioBuffer::Create(format_);
  if (buffer_) {
    const uint64_t bytes = uint64_t(frames) * static_cast<uint32_t>(std::max(info_.Channels, 0)) * sizeof(float);
    buffer_->GetMemory()->AttachExternal(scratch, bytes, bytes);
    buffer_->SetPts(position_.load(std::memory_order_relaxed));
  }
  return buffer_;
}

template class AudioRoutingDevice<AudioPlaybackRouter, AudioPlaybackRoutingDevice>;
template class AudioRoutingDevice<AudioCaptureRouter, AudioCaptureRoutingDevice>;

// The router's table holds a bare pointer to the device, so the device has to leave the table
// before it is destroyed.
AudioPlaybackRoutingDevice::~AudioPlaybackRoutingDevice() { Deinit(); }

ErrInfo AudioPlaybackRoutingDevice::Init(const AudioDeviceInitSettings& settings) {
  return InitRouting(settings, "media::AudioPlaybackRoutingDevice::_Init");
}
ErrInfo AudioPlaybackRoutingDevice::Start() { return StartRouting("media::AudioPlaybackRoutingDevice::_Start"); }

// Must not take mutex_: StopRouting holds it while waiting for the pass that makes this call, so
// each would wait for the other. The buffer callback goes before the data callback; with neither
// set, nothing is delivered.
uint32_t AudioPlaybackRoutingDevice::PullChunk(float* scratch, uint32_t frames) {
  if (state_.load() != AudioDeviceState::Started) return 0;
  const uint32_t frameBytes = static_cast<uint32_t>(std::max(info_.Channels, 0)) * sizeof(float);
  if (frameBytes == 0) return 0;
  uint64_t delivered = 0;
  if (bufferCallback_) {
    const AudioBufferHandle& buffer = WrapScratch(scratch, frames);
    if (!buffer) return 0;
    bufferCallback_(buffer);
    // A buffer grown past the scratch no longer views it: nothing of it reached the scratch.
    if (buffer->GetData() != reinterpret_cast<uint8_t*>(scratch)) return 0;
    delivered = buffer->GetFrameCount();
  } else if (dataCallback_) {
    // The division drops a trailing partial frame: with 2 channels a frame is 8 bytes, so 100
    // bytes count as 12 frames.
    delivered = dataCallback_(reinterpret_cast<uint8_t*>(scratch), frames * frameBytes) / frameBytes;
  }
  // A client that reports more than it was asked for delivered the frames asked.
  const uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(delivered, frames));
  position_.fetch_add(got, std::memory_order_relaxed);
  return got;
}

AudioCaptureRoutingDevice::~AudioCaptureRoutingDevice() { Deinit(); }

ErrInfo AudioCaptureRoutingDevice::Init(const AudioDeviceInitSettings& settings) {
  return InitRouting(settings, "media::AudioCaptureRoutingDevice::_Init");
}
ErrInfo AudioCaptureRoutingDevice::Start() { return StartRouting("media::AudioCaptureRoutingDevice::_Start"); }

// Runs without mutex_ for the same reason as PullChunk. The position advances by the whole chunk,
// also when no callback is set.
bool AudioCaptureRoutingDevice::PushChunk(float* scratch, uint32_t frames) {
  if (state_.load() != AudioDeviceState::Started || !scratch || frames == 0) return false;
  const uint32_t bytes = frames * format_.GetNumChans() * sizeof(float);
  if (bufferCallback_) {
    if (const AudioBufferHandle& buffer = WrapScratch(scratch, frames)) bufferCallback_(buffer);
  } else if (dataCallback_) {
    dataCallback_(reinterpret_cast<const uint8_t*>(scratch), bytes);
  }
  position_.fetch_add(frames, std::memory_order_relaxed);
  return true;
}

}  // namespace media
