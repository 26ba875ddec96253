#pragma once
// The audio codec type vocabulary, its sample descriptor table and the predicates on bare types.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace media {

enum AudioCodecType : int32_t {
  AudioCodecUndefined = 0,
  PCM8FixedU = 1,
  PCM8FixedUP = 2,
  PCM16Fixed = 3,
  PCM16FixedM = 4,
  PCM16FixedP = 5,
  PCM16FixedPM = 6,
  PCM24Fixed = 7,
  PCM24FixedM = 8,
  PCM24FixedP = 9,
  PCM24FixedPM = 10,
  PCM32Fixed = 11,
  PCM32FixedM = 12,
  PCM32FixedP = 13,
  PCM32FixedPM = 14,
  PCM32Float = 15,
  PCM32FloatM = 16,
  PCM32FloatP = 17,
  PCM32FloatPM = 18,
  PCM64Float = 19,
  PCM64FloatM = 20,
  PCM64FloatP = 21,
  PCM64FloatPM = 22,
  MP2 = 23,
  MP3 = 24,
  AAC = 25,
  AC3 = 26,
  OPUS = 27,
  CompressedPCM = 28,
  G726 = 29,
  AC_OTHER = 30,
};

struct SampleTypeInfo {
  int32_t bitsPerSample = 0;
  int32_t bytesPerSample = 0;
  bool isFloat = false;
  bool isPlanar = false;
  bool isMsbFirst = false;

  bool operator==(const SampleTypeInfo&) const = default;
};

constexpr int kSampleTypeInfoRows = 23;

bool IsPcmAudioCodecType(int32_t type);
bool IsFloatAudioCodecType(int32_t type);
bool IsCompressedAudioCodecType(int32_t type);
bool IsInterleavedAudioCodecType(int32_t type);
bool IsPlanarAudioCodecType(int32_t type);
bool IsValidAudioCodecType(int32_t type);

// Row 0 for any type outside 0..22; all zero until the library was first initialised.
const SampleTypeInfo& GetSampleTypeInfo(int32_t type);
// The first PCM type whose row equals the descriptor; 0 when none does.
AudioCodecType AudioCodecTypeFromSampleType(const SampleTypeInfo& info);
// The float type samples of a type are processed in.
AudioCodecType GetProcessingFloatType(int32_t type);

// Empty for a number without a name; "Undefined" while the library is not initialised.
std::wstring AudioCodecTypeToString(int32_t type);
// Exact match; 0 for any other text and while the library is not initialised.
AudioCodecType AudioCodecTypeFromString(const std::wstring& name);
// Exact match; nothing for any other text (noted under `key`, JSON::NoteUnknownName) and while the
// library is not initialised.
std::optional<AudioCodecType> TryAudioCodecTypeFromString(const std::wstring& name,
                                                          std::wstring_view key = {});

void InitAudioCodecTypeTables();
void TermAudioCodecTypeTables();

}  // namespace media
