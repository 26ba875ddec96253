#pragma once
// How a device is opened: the base settings and the forms that add the fields of one driver family.
#include <cstdint>
#include <string>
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

class AudioDeviceInitSettingsASIO;
class AudioDeviceInitSettingsDravlink;
class AudioDeviceInitSettingsEmulation;

class AudioDeviceInitSettings {
 public:
  virtual ~AudioDeviceInitSettings() = default;

  // Views of the derived forms; null unless the object is of that form.
  virtual const AudioDeviceInitSettingsASIO* AsASIO() const { return nullptr; }
  virtual AudioDeviceInitSettingsASIO* AsASIO() { return nullptr; }
  virtual const AudioDeviceInitSettingsDravlink* AsDravlink() const { return nullptr; }
  virtual AudioDeviceInitSettingsDravlink* AsDravlink() { return nullptr; }
  virtual const AudioDeviceInitSettingsEmulation* AsEmulation() const { return nullptr; }
  virtual AudioDeviceInitSettingsEmulation* AsEmulation() { return nullptr; }

  std::wstring Name;
  AudioFormat Format;
  uint32_t TotalFrames = 0;
  uint32_t ChunkFrames = 0;
  // Set by callers when they hand the settings over; no device acts on it.
  bool Configured = false;
  bool RealTimePriority = true;
};

class AudioDeviceInitSettingsASIO : public AudioDeviceInitSettings {
 public:
  const AudioDeviceInitSettingsASIO* AsASIO() const override { return this; }
  AudioDeviceInitSettingsASIO* AsASIO() override { return this; }

  std::vector<AudioChannelRange> Channels;
};

class AudioDeviceInitSettingsDravlink : public AudioDeviceInitSettings {
 public:
  const AudioDeviceInitSettingsDravlink* AsDravlink() const override { return this; }
  AudioDeviceInitSettingsDravlink* AsDravlink() override { return this; }

  uint16_t LocalPort = 0;  // 0: chosen automatically
  uint16_t RtpPort = 0;    // 0: derived from the control port
  std::vector<AudioChannelRange> Channels;
};

class AudioDeviceInitSettingsEmulation : public AudioDeviceInitSettings {
 public:
  const AudioDeviceInitSettingsEmulation* AsEmulation() const override { return this; }
  AudioDeviceInitSettingsEmulation* AsEmulation() override { return this; }

  SinGenInfo SinGen;
};

}  // namespace media
