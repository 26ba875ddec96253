#pragma once
// The platform (wave) devices as the audio system sees them: enumeration, the device id of a name,
// error texts, the wave format of an audio format and the format probe.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audiodev/audio_device.h"
#include "audiodev/audio_device_ref.h"
#include "audiodev/wave_backend.h"
#include "media/audio_format.h"

namespace media {

// "Default" first, then one entry per wave device of that direction, in id order.
void ListWinmmCaptureDevices(std::vector<AudioDeviceRef>& list);
void ListWinmmPlaybackDevices(std::vector<AudioDeviceRef>& list);
// One entry per plug-in driver file (GetAsioDriverFolder), the same for both directions.
void ListAsioCaptureDevices(std::vector<AudioDeviceRef>& list);
void ListAsioPlaybackDevices(std::vector<AudioDeviceRef>& list);
std::wstring GetDefaultDeviceName(AudioDeviceType type);

// Index of the first device of the reference's direction with exactly that name; -1 (the
// default device) for no match or another direction.
int32_t FindWinmmDeviceId(const AudioDeviceRef& ref);
// The name a device id opens: "default" for -1.
std::wstring WinmmDeviceOpenName(AudioDeviceType type, int32_t id);
std::wstring WaveInErrorText(int32_t id, int code);
std::wstring WaveOutErrorText(int32_t id, int code);

// Empty for a format that is not PCM.
std::optional<WaveFormat> MakeWaveFormat(const AudioFormat& format);

// Index of the first candidate the device really opens with, or 0xFFFFFFFF. Every refused
// candidate writes one line to the log.
uint32_t ProbeWinmmFormat(const AudioDeviceRef& ref, const std::vector<AudioFormat>& candidates);

// Platform gives the wave device, ASIO the plug-in device; every other driver type null.
std::unique_ptr<IAudioCaptureDevice> CreatePlatformCaptureDevice(AudioDeviceDriverType type);
std::unique_ptr<IAudioPlaybackDevice> CreatePlatformPlaybackDevice(AudioDeviceDriverType type);

}  // namespace media
