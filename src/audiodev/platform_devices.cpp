/*
 * Lists the wave and ASIO audio devices, finds which sample format a wave device will open with,
 * and creates the capture and playback objects for a driver type. A wave device id is a position
 * in the list the wave backend returns, and -1 stands for the default device. That list is fetched
 * anew on each lookup, so an id holds only as long as the list does not change. Probing ties the
 * pieces together: name to id, id to open name, format to wave header, then a trial open.
 */
#include "audiodev/platform_devices.h"

#include "audio_capture_device_asio.h"
#include "audio_capture_device_winmm.h"
#include "audio_playback_device_asio.h"
#include "audio_playback_device_winmm.h"
#include "audiodev/audio_device_asio.h"
#include "base/process_log.h"
#include "base/string_utils.h"
#include "platform/asio_driver_loader.h"
#include "json/value.h"

namespace media {

namespace {

// Appends to the list without clearing it. The default entry goes in ahead of the backend's
// devices, so an entry's position here is one more than its wave id even when the list started
// empty.
void ListWave(AudioDeviceType type, std::vector<AudioDeviceRef>& list) {
  list.push_back({GetDefaultDeviceName(type), type, AudioDeviceDriverType::Platform});
  for (std::wstring& name : GetWaveBackend()->ListDevices(type))
    list.push_back({std::move(name), type, AudioDeviceDriverType::Platform});
}

// Both directions list the same drivers.
void ListAsio(AudioDeviceType type, std::vector<AudioDeviceRef>& list) {
  for (const std::string& name : platform::ListAsioDrivers(GetAsioDriverFolder()))
    list.push_back({cmn::Utf8ToWide(name), type, AudioDeviceDriverType::ASIO});
}

// An id past the end of the current list yields a fixed text and the error code is dropped: with
// two devices, id 2 is already out of range. Negative ids are handled first, so the cast to size_t
// cannot turn one into a huge index.
std::wstring ErrorTextFor(AudioDeviceType type, int32_t id, int code) {
  const bool in = type == AudioDeviceType::Capture;
  std::shared_ptr<IWaveBackend> backend = GetWaveBackend();
  std::wstring name;
  if (id < 0) {
    name = L"default";
  } else {
    std::vector<std::wstring> names = backend->ListDevices(type);
    if (static_cast<size_t>(id) >= names.size())
      return in ? L"Bad device ID (for 'waveInGetDevCaps')" : L"Bad device ID (for 'waveOutGetDevCaps')";
    name = names[id];
  }
  return L"Device: '" + name + L"'; Error: " + backend->ErrorText(code);
}

// Without a process log the text is dropped.
void LogLevel0(const std::wstring& text) {
  if (std::shared_ptr<cmn::IProcessLog> log = cmn::GetProcessLog()) log->Write(0, text);
}

std::wstring FormatJson(const AudioFormat& format) {
  JSON::Value json;
  format.ToJson(json);
  return json.ToString();
}

}  // namespace

void ListWinmmCaptureDevices(std::vector<AudioDeviceRef>& list) { ListWave(AudioDeviceType::Capture, list); }
void ListWinmmPlaybackDevices(std::vector<AudioDeviceRef>& list) {
  ListWave(AudioDeviceType::Playback, list);
}
void ListAsioCaptureDevices(std::vector<AudioDeviceRef>& list) { ListAsio(AudioDeviceType::Capture, list); }
void ListAsioPlaybackDevices(std::vector<AudioDeviceRef>& list) { ListAsio(AudioDeviceType::Playback, list); }

std::wstring GetDefaultDeviceName(AudioDeviceType) { return L"Default"; }

// Names are compared exactly and the first match wins, so of two devices with the same name the
// lower id is returned. An unlisted name gives -1, which WinmmDeviceOpenName turns into the
// default device.
int32_t FindWinmmDeviceId(const AudioDeviceRef& ref) {
  if (ref.Type != AudioDeviceType::Capture && ref.Type != AudioDeviceType::Playback) return -1;
  std::vector<std::wstring> names = GetWaveBackend()->ListDevices(ref.Type);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == ref.Name) return static_cast<int32_t>(i);
  return -1;
}

std::wstring WinmmDeviceOpenName(AudioDeviceType type, int32_t id) {
  if (id < 0) return L"default";
  std::vector<std::wstring> names = GetWaveBackend()->ListDevices(type);
  // The list may have become shorter since the id was found; an id past its end then falls back to
  // the default device.
  return static_cast<size_t>(id) < names.size() ? names[id] : L"default";
}

std::wstring WaveInErrorText(int32_t id, int code) {
  return ErrorTextFor(AudioDeviceType::Capture, id, code);
}
std::wstring WaveOutErrorText(int32_t id, int code) {
  return ErrorTextFor(AudioDeviceType::Playback, id, code);
}

// Returns nothing for a format that is not PCM. For 2 channels of 16 bits at 44100 Hz the block is
// 2 * 16 / 8 = 4 bytes and the rate 4 * 44100 = 176400 bytes per second.
std::optional<WaveFormat> MakeWaveFormat(const AudioFormat& format) {
  if (!format.IsPcm()) return std::nullopt;
  const AudioCodecType type = format.GetCodecType();
  const SampleTypeInfo& info = GetSampleTypeInfo(type);
  WaveFormat wave;
  switch (type) {
    case PCM16Fixed:
    case PCM16FixedP:
    case PCM24Fixed:
    case PCM24FixedP:
    case PCM32Fixed:
    case PCM32FixedP:
      wave.formatTag = kWaveFormatPcm;
      break;
    case PCM32Float:
    case PCM32FloatP:
    case PCM64Float:
    case PCM64FloatP:
      wave.formatTag = kWaveFormatFloat;
      break;
    default:
      wave.formatTag = 0;  // 8-bit unsigned and big-endian types: no driver opens them
      break;
  }
  wave.channels = static_cast<uint16_t>(format.GetNumChans());
  wave.samplesPerSec = format.GetSampleFreq();
  wave.bitsPerSample = static_cast<uint16_t>(info.bitsPerSample);
  wave.blockAlign = static_cast<uint16_t>(wave.channels * wave.bitsPerSample / 8);
  // Needs blockAlign from the line before; the cast makes the multiplication run in 32 unsigned
  // bits.
  wave.avgBytesPerSec = static_cast<uint32_t>(wave.blockAlign) * wave.samplesPerSec;
  return wave;
}

// Returns the index of the first candidate that opens, so callers should put the preferred format
// first. 0xFFFFFFFF means that none opened, that the list was empty or that the reference is not a
// wave device.
uint32_t ProbeWinmmFormat(const AudioDeviceRef& ref, const std::vector<AudioFormat>& candidates) {
  if ((ref.Type != AudioDeviceType::Capture && ref.Type != AudioDeviceType::Playback) ||
      ref.DriverType != AudioDeviceDriverType::Platform)
    return 0xFFFFFFFF;
  const int32_t id = FindWinmmDeviceId(ref);
  // Resolved once before the loop, so each candidate is tried on the same device name.
  const std::wstring openName = WinmmDeviceOpenName(ref.Type, id);
  std::shared_ptr<IWaveBackend> backend = GetWaveBackend();
  // A device that refuses some formats and opens with a later one is working as it should: the
  // refusals are one informative line then, and one error line only when no format opens.
  std::wstring refused;
  size_t refusals = 0;
  auto refuse = [&](const AudioFormat& format, const std::wstring& why) {
    refused += L"\nTried format: " + FormatJson(format) + L"\n" + why;
    ++refusals;
  };
  const std::wstring device = L"Device '" + ref.Name + L"'";
  for (size_t i = 0; i < candidates.size(); ++i) {
    std::optional<WaveFormat> wave = MakeWaveFormat(candidates[i]);
    if (!wave) {
      // Not a wave format at all: skipped rather than thrown.
      refuse(candidates[i], L"It is not PCM");
      continue;
    }
    std::unique_ptr<IWaveStream> stream;
    const int rc = backend->Open(ref.Type, openName, *wave, nullptr, stream);
    if (rc == 0) {
      // The stream served only as a trial and is closed before the index is returned. If the third
      // candidate is the first to open, the result is 2 and one line lists both refusals.
      stream->Close();
      if (refusals != 0) {
        if (std::shared_ptr<cmn::IProcessLog> log = cmn::GetProcessLog())
          log->Write(2, device + L" opens with format " + FormatJson(candidates[i]) + L" after refusing " +
                            std::to_wstring(refusals) + L":" + refused);
      }
      return static_cast<uint32_t>(i);
    }
    refuse(candidates[i], L"Got error code: " + std::to_wstring(rc) + L", description: " +
                              ErrorTextFor(ref.Type, id, rc));
  }
  // With no candidates nothing was refused, so nothing is logged.
  if (refusals != 0) LogLevel0(device + L" opens with none of " + std::to_wstring(refusals) + L" formats:" + refused);
  return 0xFFFFFFFF;
}

// The caller owns the new device; a driver type other than these two gives null.
std::unique_ptr<IAudioCaptureDevice> CreatePlatformCaptureDevice(AudioDeviceDriverType type) {
  if (type == AudioDeviceDriverType::Platform) return std::make_unique<AudioCaptureDeviceWinmm>();
  if (type == AudioDeviceDriverType::ASIO) return std::make_unique<AudioCaptureDeviceAsio>();
  return nullptr;
}

std::unique_ptr<IAudioPlaybackDevice> CreatePlatformPlaybackDevice(AudioDeviceDriverType type) {
  if (type == AudioDeviceDriverType::Platform) return std::make_unique<AudioPlaybackDeviceWinmm>();
  if (type == AudioDeviceDriverType::ASIO) return std::make_unique<AudioPlaybackDeviceAsio>();
  return nullptr;
}

}  // namespace media
