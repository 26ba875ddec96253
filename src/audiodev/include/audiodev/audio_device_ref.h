#pragma once
// The device vocabulary (state, direction, driver type) and the reference by which a device is
// listed, chosen, stored and compared.
#include <cstdint>
#include <string>

namespace JSON {
class Value;
}

namespace media {

enum class AudioDeviceState : uint8_t {
  Created = 0,
  Initialized = 1,
  Started = 2,
  Draining = 3,
  Recovery = 4
};
enum class AudioDeviceType : uint8_t { Undefined = 0, Capture = 1, Playback = 2 };
enum class AudioDeviceDriverType : uint8_t {
  Platform = 0,
  ASIO = 1,
  Dravlink = 2,
  Router = 3,
  NullDevice = 4,
  Emulation = 5,
  Internet = 6,
};

// Empty text for a value outside the table.
std::wstring AudioDeviceStateToString(AudioDeviceState state);
std::wstring AudioDeviceTypeToString(AudioDeviceType type);
std::wstring AudioDriverTypeToString(AudioDeviceDriverType type);
// Exact match; a name outside the table gives the default and writes an error line to the log.
AudioDeviceState AudioDeviceStateFromString(const std::wstring& name);
AudioDeviceType AudioDeviceTypeFromString(const std::wstring& name);
AudioDeviceDriverType AudioDriverTypeFromString(const std::wstring& name, AudioDeviceDriverType def);

struct AudioDeviceRef {
  std::wstring Name;
  AudioDeviceType Type = AudioDeviceType::Undefined;
  AudioDeviceDriverType DriverType = AudioDeviceDriverType::Platform;

  bool operator==(const AudioDeviceRef& other) const {
    return Type == other.Type && Name == other.Name && DriverType == other.DriverType;
  }
  bool operator!=(const AudioDeviceRef& other) const { return !(*this == other); }

  void ToJson(JSON::Value& json) const;
  // Always true; missing or unknown values read as defaults (with their log lines).
  bool FromJson(const JSON::Value& json);
};

}  // namespace media
