#pragma once
// How a device is opened: the base settings and the forms that add the fields of one driver family.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "media/audio_format.h"

namespace media {

// An inclusive range of zero-based device channels.
struct AudioChannelRange {
  uint32_t First = 0;
  uint32_t Last = 0;
};

// The test tone of the emulated capture device.
struct SinGenInfo {
  uint32_t Frequency = 1000;
  double GainDb = 0.0;
};

// The fields one driver family adds to the base settings. A new family adds its struct here and to
// AudioDeviceInitFamily; the families without fields of their own (Platform, Router, NullDevice,
// Internet) leave the variant empty.
struct AudioDeviceInitSettingsASIO {
  std::vector<AudioChannelRange> Channels;
};

struct AudioDeviceInitSettingsDravlink {
  uint16_t LocalPort = 0;  // 0: chosen automatically
  uint16_t RtpPort = 0;    // 0: derived from the control port
  std::vector<AudioChannelRange> Channels;
};

struct AudioDeviceInitSettingsEmulation {
  SinGenInfo SinGen;
};

using AudioDeviceInitFamily = std::variant<std::monostate, AudioDeviceInitSettingsASIO,
                                           AudioDeviceInitSettingsDravlink, AudioDeviceInitSettingsEmulation>;

struct AudioDeviceInitSettings {
  // The family's own fields, or null when the settings are of another family (or none): devices
  // reach the extra fields this way, never by a type check of the settings object.
  template <class Family>
  const Family* As() const {
    return std::get_if<Family>(&Extra);
  }
  template <class Family>
  Family* As() {
    return std::get_if<Family>(&Extra);
  }

  std::wstring Name;
  AudioFormat Format;
  uint32_t TotalFrames = 0;
  uint32_t ChunkFrames = 0;
  // Set by callers when they hand the settings over; no device acts on it.
  bool Configured = false;
  bool RealTimePriority = true;
  AudioDeviceInitFamily Extra;
};

}  // namespace media
