/*
 * Runs one bus of interleaved floats between a playback router, whose devices are mixed into it,
 * and a capture router, whose devices receive it. The driver follows the higher of the two
 * routers' states and opens, starts, stops or closes its source of time to match: a loopback clock
 * or one physical device. That source calls Sync, OnPlaybackData or OnCaptureData to move the
 * audio. State changes run under mutex_, audio passes under busMutex_. In tagged mode the physical
 * device carries 32-bit words that name their channel.
 */
#include "audiodev/audio_routing_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiodev/audio_system.h"

namespace media {

namespace {

constexpr const char* kInit = "media::AudioRoutingDriver::_Init";
constexpr const char* kStart = "media::AudioRoutingDriver::_Start";
// 2^-23 rounded up: the float whose bits are 0x34000001, the scale of a 24-bit sample in bits 8..31.
const float kTaggedScale = [] {
  const uint32_t bits = 0x34000001;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}();

// Scales to 32 bits and replaces the low byte with the tag, which must fit in it. The work is done
// in double because 2147483647 as a float would round up to 2^31 and overflow the cast. 0.5 with
// tag 2 gives 0x40000002; 1.5 clamps and gives 0x7FFFFF02.
int32_t TaggedWord(float sample, uint32_t tag) {
  const double scaled = std::trunc(static_cast<double>(sample) * 2147483648.0);
  const double clamped = std::clamp(scaled, -2147483647.0, 2147483647.0);
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<int32_t>(clamped)) & ~0xFFu) | tag);
}

}  // namespace

AudioRoutingDriver::AudioRoutingDriver(const AudioRoutingDriverSettings& settings, cmn::Clock& clock)
    : settings_(settings),
      clock_(clock),
      playbackRouter_(settings.RouterName, settings.Channels, settings.SampleRate, settings.PeriodFrames,
                      settings.BufferFrames, settings.PlaybackOptions),
      captureRouter_(settings.RouterName, settings.Channels, settings.SampleRate, settings.PeriodFrames,
                     settings.BufferFrames, settings.CaptureOptions) {
  // The handler ignores the state it is given, which describes one router, and reads both.
  playbackRouter_.SetStateCallback([this](AudioDeviceState state) { return OnRouterStateChanged(state); });
  captureRouter_.SetStateCallback([this](AudioDeviceState state) { return OnRouterStateChanged(state); });
}

AudioRoutingDriver::~AudioRoutingDriver() {
  // No transitions: the clock's and the devices' own destructors stop them.
  os::MutexLock lock(mutex_);
  // The sources of callbacks go in the destructor's body, while the routers and the bus they use
  // still exist as members.
  loopbackClock_.reset();
  physicalPlayback_.reset();
  physicalCapture_.reset();
}

AudioDeviceState AudioRoutingDriver::GetState() const {
  os::MutexLock lock(mutex_);
  return state_;
}

// The data callbacks wrap with masks, which needs a power of two, and the physical format has n /
// 4 channels. 8 & 7 is 0 and passes; 6 & 5 is 4 and fails.
bool AudioRoutingDriver::TaggedChannelsValid() const {
  const uint32_t n = settings_.Channels;
  return n >= 4 && (n & (n - 1)) == 0;
}

// Holds mutex_ for the whole transition, so GetState waits for it. With playback Started and
// capture Initialized the target is Started; when playback falls back to Initialized, so does the
// target, and the source stops but stays open.
ErrInfo AudioRoutingDriver::OnRouterStateChanged(AudioDeviceState) {
  ErrInfo result = ERR_INFO_HERE("media::AudioRoutingDriver::_OnRouterStateChanged");
  os::MutexLock lock(mutex_);
  const AudioDeviceState playback = playbackRouter_.GetRouterState();
  const AudioDeviceState capture = captureRouter_.GetRouterState();
  AudioDeviceState combined = AudioDeviceState::Created;
  if (playback == AudioDeviceState::Started || capture == AudioDeviceState::Started)
    combined = AudioDeviceState::Started;
  else if (playback == AudioDeviceState::Initialized || capture == AudioDeviceState::Initialized)
    combined = AudioDeviceState::Initialized;
  if (combined == state_) return result;
  switch (combined) {
    case AudioDeviceState::Created:
      if (state_ == AudioDeviceState::Started) StopLocked();
      DeinitLocked();
      return result;
    case AudioDeviceState::Initialized:
      if (state_ == AudioDeviceState::Started) {
        StopLocked();
        return result;
      }
      return InitLocked();
    case AudioDeviceState::Started:
      // If the start fails after this init, the driver remains Initialized with its source open.
      if (state_ == AudioDeviceState::Created)
        if (ErrInfo opened = InitLocked(); !opened.IsOk()) return opened;
      return StartLocked();
    default:
      return result;
  }
}

// The first failing check gives the error text. state_ moves at the very end, so a refused init
// leaves Created and can be tried again.
ErrInfo AudioRoutingDriver::InitLocked() {
  ErrInfo result(kInit, __FILE__, __LINE__);
  if (state_ != AudioDeviceState::Created) return result.SetErrorText(L"Cannot init: state is not Created");
  // Tagged mode spreads the bus over words tagged by channel: it needs a power of two of at least 4.
  if (settings_.Channels == 0 || (settings_.Tagged && !TaggedChannelsValid()))
    return result.SetErrorText(L"Invalid number of channels");
  if (settings_.SampleRate == 0) return result.SetErrorText(L"Invalid sample rate");
  if (settings_.PeriodFrames == 0) return result.SetErrorText(L"Invalid period size samples");
  if (settings_.BufferFrames == 0) return result.SetErrorText(L"Invalid buffer size samples");
  // Without a physical device a sync manager calls Sync once per period: 480 frames at 48000 Hz
  // make 10 ms.
  if (settings_.PhysicalDeviceType == AudioDeviceType::Undefined) {
    auto clock = Network::CreateSyncManager(L"AudioLoopbackDriver.Sync", true, clock_);
    clock->AddTarget(this);
    if (ErrInfo set = clock->SetSyncFreq(settings_.SampleRate, settings_.PeriodFrames); !set.IsOk()) return set;
    loopbackClock_ = std::move(clock);
  } else if (ErrInfo opened = OpenPhysicalLocked(); !opened.IsOk()) {
    return opened;
  }
  {
    // The passes use bus_ without taking mutex_, so the caller's lock does not cover this resize.
    os::MutexLock bus(busMutex_);
    bus_.assign(size_t(settings_.PeriodFrames) * settings_.Channels, 0.0f);
  }
  state_ = AudioDeviceState::Initialized;
  return result;
}

// The device stays in a local pointer until it has opened with the right chunk size; an early
// return destroys it and leaves the members null.
ErrInfo AudioRoutingDriver::OpenPhysicalLocked() {
  ErrInfo result(kInit, __FILE__, __LINE__);
  // A reference of our own while the audio system creates the device.
  AudioSystemReference reference;
  IAudioSystemInternal* system = GetAudioSystem();
  const bool playback = settings_.PhysicalDeviceType == AudioDeviceType::Playback;
  const AudioDeviceRef ref = system->GetDefaultDevice(settings_.PhysicalDeviceType);
  std::unique_ptr<AudioDeviceInitSettings> init = system->CreateInitSettings(ref.DriverType);
  if (!init) return result.SetErrorText(L"Invalid driver type");
  std::unique_ptr<IAudioPlaybackDevice> playbackDevice;
  std::unique_ptr<IAudioCaptureDevice> captureDevice;
  IAudioDevice* device = nullptr;
  if (playback) {
    playbackDevice = system->CreatePlaybackDevice(ref.DriverType);
    device = playbackDevice.get();
  } else {
    captureDevice = system->CreateCaptureDevice(ref.DriverType);
    device = captureDevice.get();
  }
  if (!device) return result.SetErrorText(L"CreateAudioDevice failed");
  const uint32_t n = settings_.Channels;
  init->Name = settings_.PhysicalDeviceName;
  if (settings_.Tagged) {
    // The words per period stay the same in another shape: 8 channels of 480 frames at 48000 Hz
    // become 2 channels of 1920 frames at 192000 Hz, 3840 words either way. The total is 11520
    // frames, six chunks; BufferFrames plays no part.
    init->Format = AudioFormat(PCM32Fixed, settings_.SampleRate * 4, n / 4);
    init->ChunkFrames = settings_.PeriodFrames * 4;
    init->TotalFrames = settings_.PeriodFrames * 24;
  } else {
    init->Format = AudioFormat(PCM32Float, settings_.SampleRate, n);
    init->ChunkFrames = settings_.PeriodFrames;
    init->TotalFrames = settings_.BufferFrames;
  }
  init->Configured = true;
  if (ErrInfo opened = device->Init(*init); !opened.IsOk()) return opened;
  // The router works in whole periods, so a device that settled on another chunk size is closed
  // again.
  if (device->GetChunkFrames() != init->ChunkFrames) {
    device->Deinit();
    return result.SetErrorText(L"Invalid PeriodReqSizeSamples");
  }
  if (playback) {
    playbackDevice->SetDataCallback([this](uint8_t* data, uint32_t bytes) { return OnPlaybackData(data, bytes); });
    physicalPlayback_ = std::move(playbackDevice);
  } else {
    captureDevice->SetDataCallback([this](const uint8_t* data, uint32_t bytes) { OnCaptureData(data, bytes); });
    physicalCapture_ = std::move(captureDevice);
  }
  return result;
}

ErrInfo AudioRoutingDriver::StartLocked() {
  ErrInfo result(kStart, __FILE__, __LINE__);
  if (state_ != AudioDeviceState::Initialized) return result.SetErrorText(L"Cannot start: not initialized");
  ErrInfo started = loopbackClock_       ? loopbackClock_->Start()
                    : physicalPlayback_ ? physicalPlayback_->Start()
                    : physicalCapture_  ? physicalCapture_->Start()
                                        : ErrInfo();
  if (!started.IsOk()) return started;
  state_ = AudioDeviceState::Started;
  return result;
}

void AudioRoutingDriver::StopLocked() {
  if (state_ != AudioDeviceState::Started) return;
  // The driver counts as stopped whatever the clock's Stop returns.
  if (loopbackClock_) loopbackClock_->Stop().SetChecked();
  if (physicalPlayback_) physicalPlayback_->Stop();
  if (physicalCapture_) physicalCapture_->Stop();
  state_ = AudioDeviceState::Initialized;
}

void AudioRoutingDriver::DeinitLocked() {
  if (state_ == AudioDeviceState::Started) StopLocked();
  if (state_ != AudioDeviceState::Initialized) return;
  loopbackClock_.reset();
  if (physicalPlayback_) physicalPlayback_->Deinit();
  if (physicalCapture_) physicalCapture_->Deinit();
  physicalPlayback_.reset();
  physicalCapture_.reset();
  state_ = AudioDeviceState::Created;
}

void AudioRoutingDriver::Sync(Network::ISyncSource*, int64_t, uint32_t) {
  os::MutexLock lock(busMutex_);
  const uint32_t frames = settings_.PeriodFrames;
  const size_t samples = size_t(frames) * settings_.Channels;
  if (bus_.size() < samples) return;  // not opened
  // Samples the pull leaves untouched must reach the capture devices as silence, not as the
  // previous period.
  std::fill_n(bus_.begin(), samples, 0.0f);
  playbackRouter_.PullFromDevices(bus_.data(), frames);
  captureRouter_.PushToDevices(bus_.data(), frames);
}

// Frames are counted in bus channels in both modes: 15360 bytes are 3840 words, or 480 frames of 8
// channels, though a tagged device sees 1920 frames of 2.
uint32_t AudioRoutingDriver::OnPlaybackData(uint8_t* data, uint32_t bytes) {
  const uint32_t n = settings_.Channels;
  const uint32_t words = bytes / 4;
  if (n == 0) return bytes;
  const uint32_t frames = words / n;
  os::MutexLock lock(busMutex_);
  if (!settings_.Tagged) {
    auto* samples = reinterpret_cast<float*>(data);
    std::fill_n(samples, words, 0.0f);
    playbackRouter_.PullFromDevices(samples, frames);
    captureRouter_.PushToDevices(samples, frames);
    return bytes;
  }
  if (bus_.size() < words) bus_.resize(words);
  std::fill_n(bus_.begin(), words, 0.0f);
  const bool any = playbackRouter_.PullFromDevices(bus_.data(), frames);
  captureRouter_.PushToDevices(bus_.data(), frames);
  // With nothing delivered the words are plain zeros, tag bytes included.
  if (!any) {
    std::memset(data, 0, bytes);
    return bytes;
  }
  auto* out = reinterpret_cast<int32_t*>(data);
  // The tag is twice the channel. For 8 channels the mask is 14: tags run 0, 2 and so on to 14,
  // then (14 + 2) & 14 is 0 and the next frame begins.
  const uint32_t mask = 2 * n - 2;
  uint32_t tag = 0;
  uint32_t k = 0;
  // Unrolled by four; the tag runs over every word of the buffer.
  for (; k + 4 <= words; k += 4) {
    out[k] = TaggedWord(bus_[k], tag);
    tag = (tag + 2) & mask;
    out[k + 1] = TaggedWord(bus_[k + 1], tag);
    tag = (tag + 2) & mask;
    out[k + 2] = TaggedWord(bus_[k + 2], tag);
    tag = (tag + 2) & mask;
    out[k + 3] = TaggedWord(bus_[k + 3], tag);
    tag = (tag + 2) & mask;
  }
  for (; k < words; ++k) {
    out[k] = TaggedWord(bus_[k], tag);
    tag = (tag + 2) & mask;
  }
  return bytes;
}

void AudioRoutingDriver::OnCaptureData(const uint8_t* data, uint32_t bytes) {
  const uint32_t n = settings_.Channels;
  const uint32_t words = bytes / 4;
  if (n == 0) return;
  const uint32_t frames = words / n;
  os::MutexLock lock(busMutex_);
  if (!settings_.Tagged) {
    captureRouter_.PushToDevices(reinterpret_cast<const float*>(data), frames);
    return;
  }
  if (bus_.size() < words) bus_.resize(words);
  const auto* in = reinterpret_cast<const int32_t*>(data);
  for (uint32_t f = 0; f < frames; ++f) {
    float* frame = bus_.data() + size_t(f) * n;
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t w = in[size_t(f) * n + i];
      // The tag, not the position, picks the channel: 14 >> 1 is 7. The mask keeps the index
      // inside the frame whatever the low byte holds. The shift by 8 keeps the sign, so 0xC0000000
      // becomes -4194304 and then about -0.5.
      frame[(w >> 1) & (n - 1)] = static_cast<float>(w >> 8) * kTaggedScale;
    }
  }
  captureRouter_.PushToDevices(bus_.data(), frames);
}

}  // namespace media
