#pragma once
// The process-wide registry of sound devices: lists, searches, format checks, and the device and
// settings objects of each driver type.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audiodev/audio_device.h"
#include "audiodev/audio_device_init_settings.h"
#include "audiodev/audio_device_ref.h"
#include "audiodev/audio_routing_driver_settings.h"
#include "audiodev/dravlink_discovery.h"
#include "base/clock.h"
#include "media/audio_format.h"

namespace media {

class AudioDeviceDravlink;
class AudioRoutingDriver;

struct AudioSystemConfig {
  // One routing driver per record.
  std::vector<AudioRoutingDriverSettings> RoutingDrivers;
  SinGenInfo SinGen;
};

// How the network units are found and reached. The defaults search every active interface of the
// machine; tests name their own interfaces, port and clock.
struct DravlinkOptions {
  // A null clock: the audio system's (which also paces rediscovery).
  Dravlink::DiscoveryParams discovery;
  uint16_t controlPort = 0;  // the units' control port; 0: the model's (5000, or 8000)
};

constexpr uint32_t kAudioFormatNotFound = 0xFFFFFFFF;

class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;

  // Stores the configuration and creates one routing driver per record, whose virtual devices are
  // then listed and found as Router devices (drivers and names of earlier calls stay); always true.
  virtual bool ConfigureRouters(const AudioSystemConfig& config) = 0;
  // Fills list with the devices of the given driver types, each type once, in the given order.
  virtual void GetCaptureDevices(std::vector<AudioDeviceRef>& list,
                                 const std::vector<AudioDeviceDriverType>& types, bool refresh) = 0;
  virtual void GetPlaybackDevices(std::vector<AudioDeviceRef>& list,
                                  const std::vector<AudioDeviceDriverType>& types, bool refresh) = 0;
  // {"Default", type, Platform}.
  virtual AudioDeviceRef GetDefaultDevice(AudioDeviceType type) = 0;
  // {"null", type, NullDevice}.
  virtual AudioDeviceRef GetNullDevice(AudioDeviceType type) = 0;
  // Null for a driver type no family serves.
  virtual std::unique_ptr<IAudioCaptureDevice> CreateCaptureDevice(AudioDeviceDriverType type) = 0;
  virtual std::unique_ptr<IAudioPlaybackDevice> CreatePlaybackDevice(AudioDeviceDriverType type) = 0;
  // The stored entry of that exact name; {empty, type, NullDevice} when none matches.
  virtual AudioDeviceRef FindDevice(const std::wstring& name, AudioDeviceType type,
                                    const std::vector<AudioDeviceDriverType>& types, bool refresh) = 0;
  // Index of the first candidate the device accepts, or kAudioFormatNotFound.
  virtual uint32_t CheckFormat(const std::vector<AudioFormat>& candidates, const AudioDeviceRef& ref) = 0;
  // The discovery record of that name, present or not; null when the table has no such name.
  virtual std::shared_ptr<Dravlink::DeviceInfoEx> GetDravlinkDeviceInfo(const std::wstring& name) = 0;
  // The settings form the driver type needs; null above Internet.
  virtual std::unique_ptr<AudioDeviceInitSettings> CreateInitSettings(AudioDeviceDriverType type) = 0;
};

class IAudioSystemInternal : public IAudioSystem {
 public:
  // One use of a present unit: the device shared by its capture and playback objects, and its
  // record; both null for a name that is not present.
  virtual std::pair<std::shared_ptr<AudioDeviceDravlink>, std::shared_ptr<Dravlink::DeviceInfoEx>>
  AcquireDravlinkDevice(const std::wstring& name) = 0;
  // The last release drops the device, and with the last device in use the network managers.
  virtual void ReleaseDravlinkDevice(const std::wstring& name) = 0;
  // For the rediscoveries and devices that follow.
  virtual void SetDravlinkOptions(const DravlinkOptions& options) = 0;
  virtual std::shared_ptr<AudioRoutingDriver> GetRoutingDriver(const std::wstring& name) = 0;
  virtual const AudioSystemConfig& GetConfig() = 0;
  // The clock that paces the devices and drivers created afterwards (emulated devices, routing
  // drivers' loopback clocks); null returns to the system clock. It must outlive them.
  virtual void SetClock(cmn::Clock* clock) = 0;
  virtual cmn::Clock& GetClock() = 0;
};

// Users hold a reference around their use; the last release deletes the audio system.
void AcquireAudioSystem();
void ReleaseAudioSystem();
// Created on first use; call only while holding a reference.
IAudioSystemInternal* GetAudioSystem();

// One reference for the life of the object (a static one per source file that uses the system).
class AudioSystemReference {
 public:
  AudioSystemReference() { AcquireAudioSystem(); }
  ~AudioSystemReference() { ReleaseAudioSystem(); }
  AudioSystemReference(const AudioSystemReference&) = delete;
  AudioSystemReference& operator=(const AudioSystemReference&) = delete;
};

}  // namespace media
