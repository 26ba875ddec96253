/*
 * Converts MPEG audio codec settings to JSON and back, and to a one-line text. Header fields
 * travel as names, looked up in tables that sit on the heap behind one atomic pointer. A
 * registered library step creates and deletes those tables; while the pointer is null, the name
 * functions return fixed fallbacks instead. The layer belongs to the parameter class, so reading
 * JSON only compares it.
 */
#include "media/mpeg_parameters.h"

#include <atomic>
#include <optional>
#include <sstream>
#include <string_view>

#include "json/unfit_items.h"
#include "json/value.h"
#include "media/library_init.h"
#include "name_table.h"

namespace media {

namespace {
// Keeps the media library initialised from static initialisation to static destruction.
const media::impl::LibraryInitTerm g_libraryRef;
}  // namespace

namespace {

struct MpegNames {
  impl::NameTable version{{0, L"Undefined"}, {1, L"V1"}, {2, L"V2"}, {3, L"V25"}};
  impl::NameTable layer{{0, L"Undefined"}, {1, L"MP1"}, {2, L"MP2"}, {3, L"MP3"}};
  impl::NameTable mode{{0, L"Stereo"}, {1, L"JointStereo"}, {2, L"DualChannel"}, {3, L"SingleChannel"}};
  // Rows are single bits. A combination such as 3 has no name, so callers must split a flag word
  // and look up one bit at a time.
  impl::NameTable flags{{1, L"Copyright"}, {2, L"Original"}, {4, L"CrcProtected"}, {8, L"Private"}};
  impl::NameTable emphasis{{0, L"None"}, {1, L"50/15_ms"}, {2, L"Reserved_2"}, {3, L"CCITT_J.17"}};
};

// Owns the tables. Lookups use the raw pointer without holding it alive, so neither the Init nor
// the Term step may run beside them.
std::atomic<MpegNames*> g_names{nullptr};
// The variable exists so that the registration runs during static initialisation.
const bool g_registered =
    RegisterLibraryStep(LibraryStep::MpegHeaderNames, &InitMpegHeaderNames, &TermMpegHeaderNames);

// The member pointer lets one function serve all five tables. The fallback covers missing tables
// only: with them loaded, an unknown number gives an empty text, so version 7 reads as "" and not
// as "Undefined".
std::wstring ToName(impl::NameTable MpegNames::*table, uint32_t value, const wchar_t* fallback) {
  const MpegNames* names = g_names.load();
  if (!names) return fallback;
  return (names->*table).ToString(value);
}

uint32_t FromName(impl::NameTable MpegNames::*table, const std::wstring& name) {
  const MpegNames* names = g_names.load();
  if (!names) return 0;
  // For flags 0 can only mean an unknown name, as no row has it; in the other tables it is also a
  // real value.
  return static_cast<uint32_t>((names->*table).FromString(name).value_or(0));
}

// A 16-bit field's number; one the field cannot hold is noted and reads as `def`.
uint16_t UInt16Or(const JSON::Value& json, std::wstring_view key, uint16_t def) {
  // A value that is not an object counts as lacking the key.
  const JSON::Value* item = json.GetType() == JSON::ValueType::Object ? json.FindItem(key) : nullptr;
  if (!item) return def;
  try {
    return item->GetUInt16();
  } catch (const JSON::Exception&) {
    JSON::NoteUnfitItem(key, *item, JSON::kTakesUInt16);
    return def;
  }
}

// The number of the name under `key`; 0 without one, and for a name the table does not know.
uint32_t FromNameOf(const JSON::Value& json, std::wstring_view key,
                    uint32_t (*fromName)(const std::wstring&)) {
  const std::optional<std::wstring> name = json.GetOptionalWString(key);
  return name ? fromName(*name) : 0;
}

}  // namespace

// The exchange hands back the previous tables, so a repeated Init frees the old set, and Term on a
// null pointer deletes nothing.
void InitMpegHeaderNames() { delete g_names.exchange(new MpegNames); }
void TermMpegHeaderNames() { delete g_names.exchange(nullptr); }

std::wstring MpegVersionToString(uint32_t value) { return ToName(&MpegNames::version, value, L"Undefined"); }
std::wstring MpegLayerToString(uint32_t value) { return ToName(&MpegNames::layer, value, L"Undefined"); }
std::wstring MpegModeToString(uint32_t value) { return ToName(&MpegNames::mode, value, L"Stereo"); }
std::wstring MpegEmphasisToString(uint32_t value) { return ToName(&MpegNames::emphasis, value, L"None"); }
std::wstring MpegFlagToString(uint32_t value) { return ToName(&MpegNames::flags, value, L""); }
uint32_t MpegVersionFromString(const std::wstring& name) { return FromName(&MpegNames::version, name); }
uint32_t MpegLayerFromString(const std::wstring& name) { return FromName(&MpegNames::layer, name); }
uint32_t MpegModeFromString(const std::wstring& name) { return FromName(&MpegNames::mode, name); }
uint32_t MpegEmphasisFromString(const std::wstring& name) { return FromName(&MpegNames::emphasis, name); }
uint32_t MpegFlagFromString(const std::wstring& name) { return FromName(&MpegNames::flags, name); }

uint32_t Mpeg1SamplesPerFrame(uint32_t layer, uint32_t sampleRate) {
  // Only the low byte selects the layer: 259 is 0x103 and counts as layer 3.
  switch (layer & 0xFF) {
    case 1:
      return 384;
    case 2:
      return 1152;
    case 3:
      return sampleRate < 32000 ? 576 : 1152;
    default:
      return 0;
  }
}

void MpegAudioCodecParametersBase::ToJson(JSON::Value& json) const {
  json[L"BitRate"] = BitRate;
  json[L"PaddingBytes"] = static_cast<unsigned int>(PaddingBytes);
  json[L"Version"] = MpegVersionToString(Version);
  json[L"Layer"] = MpegLayerToString(Layer);
  json[L"Mode"] = MpegModeToString(Mode);
  json[L"Emphasis"] = MpegEmphasisToString(Emphasis);
  // The item is left out when no flag is set, and FromJson reads its absence as zero flags.
  if (Flags != 0) {
    JSON::Value& flags = json[L"Flags"];
    flags.MakeArray();
    size_t index = 0;
    // Bits outside these four are not written; a value of 16 gives an empty list.
    for (uint16_t bit : {1, 2, 4, 8})
      if (Flags & bit) flags[index++] = MpegFlagToString(bit);
  }
}

bool MpegAudioCodecParametersBase::FromJson(const JSON::Value& json) {
  // A wrong or absent layer only turns the result false; the other fields are still read.
  bool ok = json.GetWStringOr(L"Layer", L"") == MpegLayerToString(Layer);
  BitRate = json.GetUInt32Or(L"BitRate", 0);
  PaddingBytes = UInt16Or(json, L"PaddingBytes", 0);
  // An unknown version, mode or emphasis becomes 0 and does not affect the result.
  Version = static_cast<uint8_t>(FromNameOf(json, L"Version", MpegVersionFromString));
  Mode = static_cast<uint8_t>(FromNameOf(json, L"Mode", MpegModeFromString));
  Emphasis = static_cast<uint8_t>(FromNameOf(json, L"Emphasis", MpegEmphasisFromString));
  // Cleared first so that no earlier bit survives, whichever way the method returns.
  Flags = 0;
  const JSON::Value* flags = json.FindItem(L"Flags");
  if (!flags) return ok;
  if (flags->GetType() != JSON::ValueType::Array) return false;
  for (size_t i = 0; i < flags->ArraySize(); ++i) {
    // An element that is not text throws JSON::Exception, and by then the fields above have
    // already been replaced.
    const uint32_t bit = MpegFlagFromString((*flags)[i].GetWString());
    if (bit == 0)
      ok = false;
    else
      Flags = static_cast<uint16_t>(Flags | bit);
  }
  return ok;
}

std::wstring MpegAudioCodecParametersBase::ToString() const {
  std::wostringstream out;
  out << L"MPEG " << MpegVersionToString(Version) << L" Layer" << unsigned{Layer} << L" " << BitRate
      << L"Kbps " << MpegModeToString(Mode);
  if (PaddingBytes == 0)
    out << L" no padding";
  else
    out << L" padding " << PaddingBytes;
  if (Emphasis == 0)
    out << L" no emphasis";
  else
    out << L" emphasis " << MpegEmphasisToString(Emphasis);
  if (Flags != 0) {
    out << L" flags[ ";
    // Flags 5 visits 1, 2 and 4 and stops at 8. The test for zero ends the loop when bit 15 is
    // set, because the next shift drops the bit out of 16 bits and 0 would stay below Flags for
    // good.
    for (uint16_t bit = 1; bit != 0 && bit <= Flags; bit = static_cast<uint16_t>(bit << 1))
      if (Flags & bit) out << MpegFlagToString(bit) << L" ";
    out << L"]";
  }
  return out.str();
}

// Naming the concrete class keeps the layer's type when the copy is made through a base pointer.
std::shared_ptr<CodecParameters> Mp2AudioCodecParameters::Clone() const {
  return std::make_shared<Mp2AudioCodecParameters>(*this);
}
std::shared_ptr<CodecParameters> Mp3AudioCodecParameters::Clone() const {
  return std::make_shared<Mp3AudioCodecParameters>(*this);
}

}  // namespace media
