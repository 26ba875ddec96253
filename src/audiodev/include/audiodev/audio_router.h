#pragma once
// A router: the fixed channel map of a routing driver's virtual devices, the table of those that
// are registered and started, and the data pass between them and the bus.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "audiodev/audio_device_ref.h"
#include "audiodev/audio_routing_driver_settings.h"
#include "base/err_info.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace media {

class AudioPlaybackRoutingDevice;
class AudioCaptureRoutingDevice;

enum class RoutingDirection {
  DeviceToBus,  // a link's device channel is the source, its bus channel the destination
  BusToDevice,
};

// destination[f][dst] += source[f][src] x gain for every frame and link, links in list order.
// When any link does not fit the channel counts nothing is touched.
void MixRoutingLinks(float* destination, uint32_t destinationChannels, const float* source,
                     uint32_t sourceChannels, uint32_t frames, const std::vector<RoutingChannelLink>& links,
                     RoutingDirection direction);

// The channel map of router name R over a bus of channels: bypass, stereo pairs, mono channels,
// then the custom devices, each insertion replacing an entry of the same name.
std::map<std::wstring, RoutingDeviceInfo> BuildRoutingChannelMap(const std::wstring& routerName,
                                                                  uint32_t channels,
                                                                  const RouterChannelOptions& options);

// State reports go to the driver with the operation lock held and the table lock released, so the
// driver may open or close the bus meanwhile. The data pass holds the table lock throughout, client
// callbacks included; a client callback must not register, start, stop or remove a device.
template <class Device>
class AudioRouter {
 public:
  using StateCallback = std::function<ErrInfo(AudioDeviceState)>;
  static constexpr bool kPlayback = std::is_same_v<Device, AudioPlaybackRoutingDevice>;

  AudioRouter(const std::wstring& routerName, uint32_t channels, uint32_t sampleRate, uint32_t periodFrames,
              uint32_t bufferFrames, const RouterChannelOptions& options);
  AudioRouter(const AudioRouter&) = delete;
  AudioRouter& operator=(const AudioRouter&) = delete;

  // Set by the driver before any device registers.
  void SetStateCallback(StateCallback callback) EXCLUDES(opMutex_);

  // "Device not found" for a name outside the map.
  ErrInfo GetRoutingDeviceInfo(const std::wstring& name, RoutingDeviceInfo& info) const;
  // Every name of the map in order, as a device of this router's direction.
  void ForEachDeviceRef(const std::function<void(const AudioDeviceRef&)>& function) const;

  // The first registration reports Initialized; the first start Started; a failed report rolls the
  // change back and is returned.
  ErrInfo InitDevice(Device* device) EXCLUDES(opMutex_, tableMutex_);
  ErrInfo StartDevice(Device* device) EXCLUDES(opMutex_, tableMutex_);
  void StopDevice(Device* device) EXCLUDES(opMutex_, tableMutex_);
  void DeinitDevice(Device* device) EXCLUDES(opMutex_, tableMutex_);
  AudioDeviceState GetRouterState() const EXCLUDES(tableMutex_);

  // Mixes every started device's chunk into the (cleared) bus; false for a frame count other than
  // the period (nobody is called) or when no device delivered.
  // (A template so that only the playback router has it.)
  template <class D = Device>
  bool PullFromDevices(float* bus, uint32_t frames) EXCLUDES(tableMutex_);
  // Hands the bus to every started device; false for a frame count other than the period or when
  // no device took it.
  template <class D = Device>
  bool PushToDevices(const float* bus, uint32_t frames) EXCLUDES(tableMutex_);

  uint32_t GetChannels() const { return channels_; }
  uint32_t GetSampleRate() const { return sampleRate_; }
  uint32_t GetPeriodFrames() const { return periodFrames_; }
  uint32_t GetBufferFrames() const { return bufferFrames_; }

 private:
  AudioDeviceState StateLocked() const REQUIRES(tableMutex_);

  const std::map<std::wstring, RoutingDeviceInfo> channelMap_;  // immutable: read without a lock
  mutable os::Mutex tableMutex_;
  os::Mutex opMutex_ ACQUIRED_BEFORE(tableMutex_);
  const std::wstring routerName_;
  const uint32_t channels_;
  const uint32_t sampleRate_;
  const uint32_t periodFrames_;
  const uint32_t bufferFrames_;
  std::map<Device*, bool> table_ GUARDED_BY(tableMutex_);  // registered devices, started or not
  StateCallback stateCallback_ GUARDED_BY(opMutex_);
  std::vector<float> scratch_ GUARDED_BY(tableMutex_);  // one for every device, grown, never shrunk
};

using AudioPlaybackRouter = AudioRouter<AudioPlaybackRoutingDevice>;
using AudioCaptureRouter = AudioRouter<AudioCaptureRoutingDevice>;

extern template class AudioRouter<AudioPlaybackRoutingDevice>;
extern template class AudioRouter<AudioCaptureRoutingDevice>;
extern template bool AudioPlaybackRouter::PullFromDevices<AudioPlaybackRoutingDevice>(float*, uint32_t);
extern template bool AudioCaptureRouter::PushToDevices<AudioCaptureRoutingDevice>(const float*, uint32_t);

}  // namespace media
