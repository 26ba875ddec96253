#pragma once
// Settings of the capture-side audio processing (echo cancellation and its companions). Only the
// user-visible part travels as JSON; the owner fills the rest.
#include <cstdint>
#include <memory>
#include <string>

#include "media/audio_format.h"

namespace JSON {
class Value;
}
namespace os {
class BackgroundWorker;
}

namespace Media::AudioProcessing {

enum class AudioProcEngine : int32_t { None = 0, Bypass = 1, WebRTC3 = 2 };
enum class AudioProcMode : int32_t { Async = 0, Sync = 1 };
enum class NoiseSuppressionLevel : int32_t { Low = 0, Moderate = 1, High = 2, VeryHigh = 3 };

// Empty for a number outside the table.
std::wstring AudioProcEngineToString(AudioProcEngine engine);
std::wstring AudioProcModeToString(AudioProcMode mode);
std::wstring NoiseSuppressionLevelToString(NoiseSuppressionLevel level);
// Exact match; an unknown name gives WebRTC3, Sync and Low respectively.
AudioProcEngine AudioProcEngineFromString(const std::wstring& name);
AudioProcMode AudioProcModeFromString(const std::wstring& name);
NoiseSuppressionLevel NoiseSuppressionLevelFromString(const std::wstring& name);

struct AudioProcessorInfo {
  std::wstring name;  // appended to the engine's log and statistics name
  media::AudioFormat nearEndFormat;
  media::AudioFormat farEndFormat;
  media::AudioFormat outputFormat;
  int blockLengthMs = 10;
  int EchoDelay = 10;
  int ResetIntervalSeconds = 0;  // 0 = never
  bool HighPassFilterEnabled = false;
  bool EchoDetectorEnabled = true;
  bool EchoCancellerEnabled = true;
  bool EchoCancellerMobileMode = false;
  bool NoiseSuppressionEnabled = false;
  NoiseSuppressionLevel NoiseSuppressionLvl = NoiseSuppressionLevel::Low;
  bool GainControllerEnabled = false;
  bool TransientSuppressionEnabled = false;
  bool SilenceDetectorEnabled = true;
  int DetectionPeriodMs = 1000;
  std::shared_ptr<os::BackgroundWorker> worker;
  AudioProcMode mode = AudioProcMode::Async;
  bool skipWhenBusy = true;
  AudioProcEngine engine = AudioProcEngine::WebRTC3;

  AudioProcessorInfo() = default;
  AudioProcessorInfo(const AudioProcessorInfo& other) = default;
  // Copies the settings only; name, output format, block length, worker, mode, skip flag and
  // engine belong to the target's owner and stay.
  AudioProcessorInfo& operator=(const AudioProcessorInfo& other);

  void ToJson(JSON::Value& json) const;
  // Keeps the current value of every missing or mistyped member, except ResetIntervalSeconds,
  // which a missing key sets to 0. A value that is not an object throws JSON::Exception.
  bool FromJson(const JSON::Value& json);

  // Compares the formats and the settings, not the owner's fields.
  bool operator!=(const AudioProcessorInfo& other) const;
  bool operator==(const AudioProcessorInfo& other) const { return !(*this != other); }
};

}  // namespace Media::AudioProcessing
