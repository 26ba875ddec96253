/*
 * Answers questions about numeric audio codec types: their class, sample layout and names. The
 * class checks work on number ranges alone, while the sample and name lookups read tables that
 * InitAudioCodecTypeTables fills as a registered library step. Before that, lookups give
 * undefined, empty or zero results instead of failing. TermAudioCodecTypeTables frees just the
 * names.
 */
#include "media/audio_codec_type.h"

#include <atomic>

#include "media/library_init.h"
#include "name_table.h"

namespace media {

namespace {
// Keeps the media library initialised from static initialisation to static destruction.
const media::impl::LibraryInitTerm g_libraryRef;
}  // namespace

namespace {

// Owns the table: Init allocates it and Term deletes it. The atomic covers the pointer alone, so
// neither may run while a lookup still reads the old table.
std::atomic<impl::NameTable*> g_codecNames{nullptr};
// Zero until the first initialisation fills it; stays filled afterwards.
SampleTypeInfo g_sampleTypes[kSampleTypeInfoRows];

const bool g_registered = RegisterLibraryStep(LibraryStep::AudioCodecTypeTables, &InitAudioCodecTypeTables,
                                              &TermAudioCodecTypeTables);

// The row index is the type number. Columns are bits, bytes, float, planar and a flag set for the
// types whose names end in M. Rows must stay distinct, because the reverse lookup returns the
// first match.
constexpr SampleTypeInfo kSampleTypes[kSampleTypeInfoRows] = {
    {0, 0, false, false, false},  {8, 1, false, false, false},  {8, 1, false, true, false},
    {16, 2, false, false, false}, {16, 2, false, false, true},  {16, 2, false, true, false},
    {16, 2, false, true, true},   {24, 3, false, false, false}, {24, 3, false, false, true},
    {24, 3, false, true, false},  {24, 3, false, true, true},   {32, 4, false, false, false},
    {32, 4, false, false, true},  {32, 4, false, true, false},  {32, 4, false, true, true},
    {32, 4, true, false, false},  {32, 4, true, false, true},   {32, 4, true, true, false},
    {32, 4, true, true, true},    {64, 8, true, false, false},  {64, 8, true, false, true},
    {64, 8, true, true, false},   {64, 8, true, true, true},
};

}  // namespace

void InitAudioCodecTypeTables() {
  // Deleting what the exchange returns lets a repeated call replace the names without a leak.
  delete g_codecNames.exchange(new impl::NameTable{
      {0, L"Undefined"},      {1, L"PCM8FixedU"},   {2, L"PCM8FixedUP"},   {3, L"PCM16Fixed"},
      {4, L"PCM16FixedM"},    {5, L"PCM16FixedP"},  {6, L"PCM16FixedPM"},  {7, L"PCM24Fixed"},
      {8, L"PCM24FixedM"},    {9, L"PCM24FixedP"},  {10, L"PCM24FixedPM"}, {11, L"PCM32Fixed"},
      {12, L"PCM32FixedM"},   {13, L"PCM32FixedP"}, {14, L"PCM32FixedPM"}, {15, L"PCM32Float"},
      {16, L"PCM32FloatM"},   {17, L"PCM32FloatP"}, {18, L"PCM32FloatPM"}, {19, L"PCM64Float"},
      {20, L"PCM64FloatM"},   {21, L"PCM64FloatP"}, {22, L"PCM64FloatPM"}, {23, L"MP2"},
      {24, L"MP3"},           {25, L"AAC"},         {26, L"AC3"},          {27, L"OPUS"},
      {28, L"CompressedPCM"}, {29, L"G726"},        {30, L"AC_OTHER"},
  });
  for (int i = 0; i < kSampleTypeInfoRows; ++i) g_sampleTypes[i] = kSampleTypes[i];
}

void TermAudioCodecTypeTables() { delete g_codecNames.exchange(nullptr); }

bool IsPcmAudioCodecType(int32_t type) { return type >= 1 && type <= 22; }
bool IsFloatAudioCodecType(int32_t type) { return type >= 15 && type <= 22; }
bool IsCompressedAudioCodecType(int32_t type) { return type >= 23 && type <= 30; }
// Planar PCM types are the even ones from 2 and 5.., laid out in pairs after PCM8.
bool IsPlanarAudioCodecType(int32_t type) {
  if (type == 2) return true;
  if (type < 5 || type > 22) return false;
  // From 5 on, two planar types alternate with two interleaved ones: 9 gives 4 % 4 = 0, planar,
  // and 7 gives 2, not planar. The range check above matters, since 3 would give -2 and pass as
  // planar.
  return ((type - 5) % 4) < 2;
}
bool IsInterleavedAudioCodecType(int32_t type) {
  return IsPcmAudioCodecType(type) && !IsPlanarAudioCodecType(type);
}
bool IsValidAudioCodecType(int32_t type) { return type >= 1 && type <= 30; }

const SampleTypeInfo& GetSampleTypeInfo(int32_t type) {
  if (type < 0 || type >= kSampleTypeInfoRows) return g_sampleTypes[0];
  return g_sampleTypes[type];
}

AudioCodecType AudioCodecTypeFromSampleType(const SampleTypeInfo& info) {
  // Without this, an all-zero info would match the unfilled row 1 and come back as type 1.
  if (info.bitsPerSample == 0) return AudioCodecUndefined;  // also before the table is filled
  for (int32_t t = 1; t < kSampleTypeInfoRows; ++t)
    if (g_sampleTypes[t] == info) return static_cast<AudioCodecType>(t);
  return AudioCodecUndefined;
}

// Samples of the listed integer types fit the 24-bit significand of a 32-bit float, which 32-bit
// integers don't. Anything not listed, even a planar or undefined type, gets PCM64Float.
AudioCodecType GetProcessingFloatType(int32_t type) {
  switch (type) {
    case PCM8FixedU:
    case PCM16Fixed:
    case PCM24Fixed:
    case PCM32Float:
      return PCM32Float;
    default:
      return PCM64Float;
  }
}

std::wstring AudioCodecTypeToString(int32_t type) {
  const impl::NameTable* names = g_codecNames.load();
  if (!names) return L"Undefined";
  return names->ToString(type);
}

// Turns a failed lookup into AudioCodecUndefined; callers that must notice the failure need
// TryAudioCodecTypeFromString.
AudioCodecType AudioCodecTypeFromString(const std::wstring& name) {
  return TryAudioCodecTypeFromString(name).value_or(AudioCodecUndefined);
}

std::optional<AudioCodecType> TryAudioCodecTypeFromString(const std::wstring& name, std::wstring_view key) {
  const impl::NameTable* names = g_codecNames.load();
  if (!names) return std::nullopt;
  const std::optional<int64_t> number = names->FromString(name, key);
  if (!number) return std::nullopt;
  return static_cast<AudioCodecType>(*number);
}

}  // namespace media
