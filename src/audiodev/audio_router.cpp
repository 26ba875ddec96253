/*
 * Mixes several routing devices into one multi-channel float bus, or deals one bus out to them,
 * period by period. A map built in the constructor links device channels to bus channels; a
 * separate table holds the registered devices and whether each is started. The router's state
 * follows from that table and is reported through a callback when it changes. opMutex_ serialises
 * registration, starts and stops with their reports, while tableMutex_ guards the table and is
 * held for a whole audio pass. Where both are needed, opMutex_ is taken first.
 */
#include "audiodev/audio_router.h"

#include <algorithm>

#include "audiodev/audio_routing_device.h"
#include "base/string_format.h"

namespace media {

// Adds onto the destination instead of overwriting it. One link outside either channel count drops
// the entire list, and the check runs before any sample is written, so no half-applied mix is left
// behind.
void MixRoutingLinks(float* destination, uint32_t destinationChannels, const float* source,
                     uint32_t sourceChannels, uint32_t frames, const std::vector<RoutingChannelLink>& links,
                     RoutingDirection direction) {
  const bool toBus = direction == RoutingDirection::DeviceToBus;
  for (const RoutingChannelLink& link : links) {
    const uint32_t from = toBus ? link.DeviceChannel : link.BusChannel;
    const uint32_t to = toBus ? link.BusChannel : link.DeviceChannel;
    if (from >= sourceChannels || to >= destinationChannels) return;
  }
  // Link by link over all frames: each destination sample still receives its links in list order,
  // and every link becomes one strided loop.
  for (const RoutingChannelLink& link : links) {
    const uint32_t from = toBus ? link.DeviceChannel : link.BusChannel;
    const uint32_t to = toBus ? link.BusChannel : link.DeviceChannel;
    const float gain = link.Gain;
    const float* s = source + from;
    float* d = destination + to;
    // With 2 source and 4 destination channels, a link from channel 1 to channel 3 reads samples
    // 1, 3, 5 and adds them to samples 3, 7, 11.
    for (uint32_t f = 0; f < frames; ++f, s += sourceChannels, d += destinationChannels) *d += *s * gain;
  }
}

std::map<std::wstring, RoutingDeviceInfo> BuildRoutingChannelMap(const std::wstring& routerName,
                                                                  uint32_t channels,
                                                                  const RouterChannelOptions& options) {
  std::map<std::wstring, RoutingDeviceInfo> map;
  auto put = [&](RoutingDeviceInfo info) { map.insert_or_assign(info.Name, std::move(info)); };
  const wchar_t* r = routerName.c_str();
  if (options.Bypass) {
    RoutingDeviceInfo info{StringFormat(L"%ls:bypass", r), {}, static_cast<int32_t>(channels)};
    for (uint32_t i = 0; i < channels; ++i) info.Links.push_back({i, i, 1.0f});
    put(std::move(info));
  }
  if (options.Stereo) {
    // Names count channels from 1, links from 0. With 5 channels k is 1 and 3: k = 3 links device
    // channels 0 and 1 to bus channels 2 and 3, and the fifth channel gets no stereo device.
    for (uint32_t k = 1; k + 1 <= channels; k += 2)
      put({StringFormat(L"%ls:stereo(%02u:%02u)", r, k, k + 1), {{0, k - 1, 1.0f}, {1, k, 1.0f}}, 2});
  }
  if (options.Mono) {
    for (uint32_t k = 1; k <= channels; ++k) put({StringFormat(L"%ls:mono(%02u)", r, k), {{0, k - 1, 1.0f}}, 1});
  }
  // Custom entries go in last, because put replaces an entry of the same name and the custom one
  // has to win.
  for (const RoutingDeviceInfo& custom : options.Custom) put(custom);
  return map;
}

// The channel map is not changed after this, which is why the lookups below read it without a
// lock.
template <class Device>
AudioRouter<Device>::AudioRouter(const std::wstring& routerName, uint32_t channels, uint32_t sampleRate,
                                 uint32_t periodFrames, uint32_t bufferFrames, const RouterChannelOptions& options)
    : channelMap_(BuildRoutingChannelMap(routerName, channels, options)),
      routerName_(routerName),
      channels_(channels),
      sampleRate_(sampleRate),
      periodFrames_(periodFrames),
      bufferFrames_(bufferFrames) {}

template <class Device>
void AudioRouter<Device>::SetStateCallback(StateCallback callback) {
  os::MutexLock lock(opMutex_);
  stateCallback_ = std::move(callback);
}

template <class Device>
ErrInfo AudioRouter<Device>::GetRoutingDeviceInfo(const std::wstring& name, RoutingDeviceInfo& info) const {
  ErrInfo result = ERR_INFO_HERE("media::AudioRouter::GetRoutingDeviceInfo");
  auto it = channelMap_.find(name);
  if (it == channelMap_.end()) return result.SetErrorText(L"Device not found");
  info = it->second;
  return result;
}

template <class Device>
void AudioRouter<Device>::ForEachDeviceRef(const std::function<void(const AudioDeviceRef&)>& function) const {
  const AudioDeviceType type = kPlayback ? AudioDeviceType::Playback : AudioDeviceType::Capture;
  for (const auto& [name, info] : channelMap_) function({name, type, AudioDeviceDriverType::Router});
}

// The caller must hold tableMutex_. A single started device makes the whole router Started.
template <class Device>
AudioDeviceState AudioRouter<Device>::StateLocked() const {
  if (table_.empty()) return AudioDeviceState::Created;
  for (const auto& [device, started] : table_)
    if (started) return AudioDeviceState::Started;
  return AudioDeviceState::Initialized;
}

template <class Device>
AudioDeviceState AudioRouter<Device>::GetRouterState() const {
  os::MutexLock lock(tableMutex_);
  return StateLocked();
}

// A device already in the table is a success without a report. The step from an empty table is
// reported, and if the callback refuses it, the device is taken out again and the state is back at
// Created.
template <class Device>
ErrInfo AudioRouter<Device>::InitDevice(Device* device) {
  ErrInfo result = ERR_INFO_HERE("media::AudioRouter::InitDevice");
  os::MutexLock op(opMutex_);
  {
    os::MutexLock table(tableMutex_);
    const AudioDeviceState before = StateLocked();
    if (!table_.try_emplace(device, false).second) return result;
    if (before != AudioDeviceState::Created) return result;
  }
  // tableMutex_ is released here so that passes and GetRouterState can run during the report.
  // opMutex_ stays held, so no other device can come or go before a rollback.
  ErrInfo reported = stateCallback_ ? stateCallback_(AudioDeviceState::Initialized) : ErrInfo();
  if (reported.IsOk()) return result;
  os::MutexLock table(tableMutex_);
  table_.clear();  // it held only this device
  return reported;
}

template <class Device>
ErrInfo AudioRouter<Device>::StartDevice(Device* device) {
  ErrInfo result = ERR_INFO_HERE("media::AudioRouter::StartDevice");
  os::MutexLock op(opMutex_);
  {
    os::MutexLock table(tableMutex_);
    const AudioDeviceState before = StateLocked();
    auto it = table_.find(device);
    if (it == table_.end()) return result.SetErrorText(L"Device not found");
    if (it->second) return result;
    // Set before the report, so a pass that runs during the callback already finds the device
    // started. A refusal clears the flag but leaves the device registered.
    it->second = true;
    if (before == AudioDeviceState::Started) return result;
  }
  ErrInfo reported = stateCallback_ ? stateCallback_(AudioDeviceState::Started) : ErrInfo();
  if (reported.IsOk()) return result;
  os::MutexLock table(tableMutex_);
  if (auto it = table_.find(device); it != table_.end()) it->second = false;
  return reported;
}

// With two started devices, stopping the first leaves the state Started and reports nothing;
// stopping the second reports Initialized. Taking tableMutex_ also waits for a pass in progress.
template <class Device>
void AudioRouter<Device>::StopDevice(Device* device) {
  os::MutexLock op(opMutex_);
  AudioDeviceState before, after;
  {
    os::MutexLock table(tableMutex_);
    auto it = table_.find(device);
    if (it == table_.end() || !it->second) return;
    before = StateLocked();
    it->second = false;
    after = StateLocked();
  }
  if (before != after && stateCallback_) stateCallback_(after).SetChecked();
}

// Removing the sole device while it is started goes from Started to Created in one report.
template <class Device>
void AudioRouter<Device>::DeinitDevice(Device* device) {
  os::MutexLock op(opMutex_);
  AudioDeviceState before, after;
  {
    os::MutexLock table(tableMutex_);
    auto it = table_.find(device);
    if (it == table_.end()) return;
    before = StateLocked();
    table_.erase(it);
    after = StateLocked();
  }
  if (before != after && stateCallback_) stateCallback_(after).SetChecked();
}

// The bus is not cleared here; devices are added to what it holds. False means nothing was mixed:
// the frame count was not the period, or no started device delivered a frame.
template <class Device>
template <class D>
bool AudioRouter<Device>::PullFromDevices(float* bus, uint32_t frames) {
  static_assert(std::is_same_v<D, AudioPlaybackRoutingDevice>);
  if (frames != periodFrames_) return false;
  bool any = false;
  os::MutexLock lock(tableMutex_);
  for (const auto& [device, started] : table_) {
    if (!started) continue;
    const RoutingDeviceInfo& info = device->GetRoutingInfo();
    const size_t need = size_t(frames) * static_cast<uint32_t>(std::max(info.Channels, 0));
    if (scratch_.size() < need) scratch_.resize(need);
    // A client that reports more than it was asked for delivered the frames asked.
    const uint32_t got = std::min(device->PullChunk(scratch_.data(), frames), frames);
    if (got == 0) continue;
    // Mixes got frames, not the full period: beyond them scratch_ can still hold samples of an
    // earlier device, which would end up in the bus.
    MixRoutingLinks(bus, channels_, scratch_.data(), static_cast<uint32_t>(info.Channels), got, info.Links,
                    RoutingDirection::DeviceToBus);
    any = true;
  }
  return any;
}

template <class Device>
template <class D>
bool AudioRouter<Device>::PushToDevices(const float* bus, uint32_t frames) {
  static_assert(std::is_same_v<D, AudioCaptureRoutingDevice>);
  if (frames != periodFrames_) return false;
  bool any = false;
  os::MutexLock lock(tableMutex_);
  if (scratch_.size() < size_t(frames) * channels_) scratch_.resize(size_t(frames) * channels_);
  for (const auto& [device, started] : table_) {
    if (!started) continue;
    const RoutingDeviceInfo& info = device->GetRoutingInfo();
    const uint32_t channels = static_cast<uint32_t>(std::max(info.Channels, 0));
    const size_t need = size_t(frames) * channels;
    if (scratch_.size() < need) scratch_.resize(need);
    // Mixing adds, so what the previous device left has to go first. Channels without a link then
    // stay silent.
    std::fill_n(scratch_.begin(), need, 0.0f);
    MixRoutingLinks(scratch_.data(), channels, bus, channels_, frames, info.Links, RoutingDirection::BusToDevice);
    if (device->PushChunk(scratch_.data(), frames)) any = true;
  }
  return any;
}

template class AudioRouter<AudioPlaybackRoutingDevice>;
template class AudioRouter<AudioCaptureRoutingDevice>;
// Instantiating a class explicitly does not cover its member templates, so each pass function is
// named here, for the one device type its static_assert accepts.
template bool AudioPlaybackRouter::PullFromDevices<AudioPlaybackRoutingDevice>(float*, uint32_t);
template bool AudioCaptureRouter::PushToDevices<AudioCaptureRoutingDevice>(const float*, uint32_t);

}  // namespace media
