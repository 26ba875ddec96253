#pragma once
// The configuration of one routing driver: its bus, its physical device and the channel maps of
// its two routers.
#include <cstdint>
#include <string>
#include <vector>

#include "audiodev/audio_device_ref.h"

namespace media {

// One link of a virtual device: a sample crosses from one channel to the other, times gain.
struct RoutingChannelLink {
  uint32_t DeviceChannel = 0;  // 0-based within the virtual device's frames
  uint32_t BusChannel = 0;     // 0-based within the bus frames
  float Gain = 1.0f;
};

// One virtual device of a channel map.
struct RoutingDeviceInfo {
  std::wstring Name;
  std::vector<RoutingChannelLink> Links;  // applied in list order
  int32_t Channels = 0;                   // of the virtual device's own frames
};

// Which virtual devices a router generates, plus custom ones copied unchanged.
struct RouterChannelOptions {
  bool Bypass = false;
  bool Mono = false;
  bool Stereo = false;
  std::vector<RoutingDeviceInfo> Custom;
};

struct AudioRoutingDriverSettings {
  uint32_t Channels = 0;      // bus channels; 0 is refused at opening, as are the next three
  uint32_t SampleRate = 0;
  uint32_t PeriodFrames = 0;  // frames per data pass
  uint32_t BufferFrames = 0;  // the physical device's total buffer
  // Undefined: no physical device (a loopback clock); Playback: a physical playback device; any
  // other value: a physical capture device.
  AudioDeviceType PhysicalDeviceType = AudioDeviceType::Undefined;
  RouterChannelOptions PlaybackOptions;
  RouterChannelOptions CaptureOptions;
  std::wstring PhysicalDeviceName;
  std::wstring RouterName;  // prefix of every virtual device name
  // The bus travels as 24-bit words tagged with their channel, a quarter of the channels at four
  // times the rate; the channel count must be a power of two of at least 4.
  bool Tagged = false;
};

}  // namespace media
