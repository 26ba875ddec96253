/*
 * Converts the settings of an audio processor to and from JSON, copies and compares them, and maps
 * its enumerations to names. Each group of settings is a JSON object of its own, which the readers
 * look up once and then query key by key. Reading works as an update: what the document leaves out
 * keeps its current value, apart from the reset interval. Copying, comparing and JSON each cover a
 * different set of fields, so a new field has to be considered in all of them.
 */
#include "media/audio_processor_info.h"

#include "json/value.h"
#include "media/library_init.h"
#include "name_table.h"

namespace Media::AudioProcessing {

namespace {
// Keeps the media library initialised from static initialisation to static destruction.
const media::impl::LibraryInitTerm g_libraryRef;
}  // namespace

namespace {

const media::impl::NameTable& EngineNames() {
  static const media::impl::NameTable table{{0, L"None"}, {1, L"Bypass"}, {2, L"WebRTC3"}};
  return table;
}
const media::impl::NameTable& ModeNames() {
  static const media::impl::NameTable table{{0, L"Async"}, {1, L"Sync"}};
  return table;
}
const media::impl::NameTable& LevelNames() {
  static const media::impl::NameTable table{{0, L"Low"}, {1, L"Moderate"}, {2, L"High"}, {3, L"VeryHigh"}};
  return table;
}
// Runs the three functions during static initialisation, so the tables exist before main instead
// of being built by the first lookup.
const bool g_built = (EngineNames(), ModeNames(), LevelNames(), true);

// The sub-object of a key, or null when missing; a present value that is not an object throws.
const JSON::Value* Section(const JSON::Value& json, const wchar_t* key) {
  // Throwing on a wrong type separates a malformed section from an absent one, which the readers
  // below skip.
  const JSON::Value* section = json.FindItem(key);
  if (section && section->GetType() != JSON::ValueType::Object)
    throw JSON::Exception("access object{} item for non-object object");
  return section;
}

// A null section, or a value that GetBoolOr cannot use, leaves the setting as it was, because the
// current value is passed as the default.
void ReadBool(const JSON::Value* section, const wchar_t* key, bool& value) {
  if (section) value = section->GetBoolOr(key, value);
}
void ReadInt(const JSON::Value* section, const wchar_t* key, int& value) {
  if (section) value = section->GetInt32Or(key, value);
}

}  // namespace

std::wstring AudioProcEngineToString(AudioProcEngine engine) {
  return EngineNames().ToString(static_cast<int32_t>(engine));
}
std::wstring AudioProcModeToString(AudioProcMode mode) {
  return ModeNames().ToString(static_cast<int32_t>(mode));
}
std::wstring NoiseSuppressionLevelToString(NoiseSuppressionLevel level) {
  return LevelNames().ToString(static_cast<int32_t>(level));
}
AudioProcEngine AudioProcEngineFromString(const std::wstring& name) {
  // Unknown names become 2, WebRTC3. The fallbacks differ by enumeration: 1, Sync, for the mode
  // and 0, Low, for the noise suppression level.
  return static_cast<AudioProcEngine>(EngineNames().FromString(name).value_or(2));
}
AudioProcMode AudioProcModeFromString(const std::wstring& name) {
  return static_cast<AudioProcMode>(ModeNames().FromString(name).value_or(1));
}
NoiseSuppressionLevel NoiseSuppressionLevelFromString(const std::wstring& name) {
  return static_cast<NoiseSuppressionLevel>(LevelNames().FromString(name).value_or(0));
}

// Copies the processing settings with the near-end and far-end formats. The name, output format,
// engine, mode and block length are left alone, so the target keeps its own.
AudioProcessorInfo& AudioProcessorInfo::operator=(const AudioProcessorInfo& other) {
  if (this == &other) return *this;
  nearEndFormat = other.nearEndFormat;
  farEndFormat = other.farEndFormat;
  EchoDelay = other.EchoDelay;
  ResetIntervalSeconds = other.ResetIntervalSeconds;
  HighPassFilterEnabled = other.HighPassFilterEnabled;
  EchoDetectorEnabled = other.EchoDetectorEnabled;
  EchoCancellerEnabled = other.EchoCancellerEnabled;
  EchoCancellerMobileMode = other.EchoCancellerMobileMode;
  NoiseSuppressionEnabled = other.NoiseSuppressionEnabled;
  NoiseSuppressionLvl = other.NoiseSuppressionLvl;
  GainControllerEnabled = other.GainControllerEnabled;
  TransientSuppressionEnabled = other.TransientSuppressionEnabled;
  SilenceDetectorEnabled = other.SilenceDetectorEnabled;
  DetectionPeriodMs = other.DetectionPeriodMs;
  return *this;
}

// Writes just the processing settings; the formats, name, engine, mode and block length do not
// appear in the document. The level is stored by name, which FromJson looks up again.
void AudioProcessorInfo::ToJson(JSON::Value& json) const {
  json[L"HighPassFilter"][L"Enabled"] = HighPassFilterEnabled;
  JSON::Value& aec = json[L"EchoCanceller"];
  aec[L"Enabled"] = EchoCancellerEnabled;
  aec[L"MobileMode"] = EchoCancellerMobileMode;
  aec[L"EchoDelay"] = EchoDelay;
  json[L"EchoDetector"][L"Enabled"] = EchoDetectorEnabled;
  JSON::Value& ns = json[L"NoiseSuppression"];
  ns[L"Enabled"] = NoiseSuppressionEnabled;
  ns[L"Level"] = NoiseSuppressionLevelToString(NoiseSuppressionLvl);
  json[L"GainController"][L"Enabled"] = GainControllerEnabled;
  json[L"TransientSuppression"][L"Enabled"] = TransientSuppressionEnabled;
  JSON::Value& sd = json[L"SilenceDetector"];
  sd[L"Enabled"] = SilenceDetectorEnabled;
  sd[L"DetectionPeriodMs"] = DetectionPeriodMs;
  json[L"ResetIntervalSeconds"] = ResetIntervalSeconds;
}

// Sections are applied one after another, so when a later one throws, the settings read before it
// have already changed. With "EchoDetector" set to true, for example, the high-pass filter and
// echo canceller sections are in effect by the time of the exception.
bool AudioProcessorInfo::FromJson(const JSON::Value& json) {
  ReadBool(Section(json, L"HighPassFilter"), L"Enabled", HighPassFilterEnabled);
  const JSON::Value* aec = Section(json, L"EchoCanceller");
  ReadBool(aec, L"Enabled", EchoCancellerEnabled);
  ReadBool(aec, L"MobileMode", EchoCancellerMobileMode);
  ReadInt(aec, L"EchoDelay", EchoDelay);
  ReadBool(Section(json, L"EchoDetector"), L"Enabled", EchoDetectorEnabled);
  if (const JSON::Value* ns = Section(json, L"NoiseSuppression")) {
    ReadBool(ns, L"Enabled", NoiseSuppressionEnabled);
    // A missing level falls back to the name of the current one and so stays as it is, while an
    // unknown name such as "Loud" turns into Low.
    NoiseSuppressionLvl = NoiseSuppressionLevelFromString(
        ns->GetWStringOr(L"Level", NoiseSuppressionLevelToString(NoiseSuppressionLvl)));
  }
  ReadBool(Section(json, L"GainController"), L"Enabled", GainControllerEnabled);
  ReadBool(Section(json, L"TransientSuppression"), L"Enabled", TransientSuppressionEnabled);
  const JSON::Value* sd = Section(json, L"SilenceDetector");
  ReadBool(sd, L"Enabled", SilenceDetectorEnabled);
  ReadInt(sd, L"DetectionPeriodMs", DetectionPeriodMs);
  // Unlike the other settings, a missing interval becomes 0 rather than keeping its value.
  ResetIntervalSeconds = json.GetInt32Or(L"ResetIntervalSeconds", 0);
  return true;
}

// Includes the output format, which assignment does not copy, so a freshly assigned object can
// still differ from its source. The name, engine, mode and block length are not compared.
bool AudioProcessorInfo::operator!=(const AudioProcessorInfo& o) const {
  return nearEndFormat != o.nearEndFormat || farEndFormat != o.farEndFormat ||
         outputFormat != o.outputFormat || HighPassFilterEnabled != o.HighPassFilterEnabled ||
         EchoDetectorEnabled != o.EchoDetectorEnabled || EchoCancellerEnabled != o.EchoCancellerEnabled ||
         EchoCancellerMobileMode != o.EchoCancellerMobileMode ||
         NoiseSuppressionEnabled != o.NoiseSuppressionEnabled ||
         NoiseSuppressionLvl != o.NoiseSuppressionLvl || GainControllerEnabled != o.GainControllerEnabled ||
         TransientSuppressionEnabled != o.TransientSuppressionEnabled ||
         SilenceDetectorEnabled != o.SilenceDetectorEnabled || EchoDelay != o.EchoDelay ||
         ResetIntervalSeconds != o.ResetIntervalSeconds || DetectionPeriodMs != o.DetectionPeriodMs;
}

}  // namespace Media::AudioProcessing
