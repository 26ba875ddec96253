/*
 * Holds the settings of the G.726 codec and translates them between numeric codes, display names
 * and bit rates. Three name tables serve both the string functions and the JSON methods, so the
 * two share one spelling. The string functions turn an unknown name into 0, while FromJson falls
 * back to the setting's default. A bit rate code without a rate yields 0 bps, which IsByteAligned
 * treats as not aligned.
 */
#include "media/g726_parameters.h"

#include <sstream>

#include "json/value.h"
#include "media/library_init.h"
#include "media/audio_codec_type.h"
#include "name_table.h"

namespace media {

namespace {
// Keeps the media library initialised from static initialisation to static destruction.
const media::impl::LibraryInitTerm g_libraryRef;
}  // namespace

namespace {

const impl::NameTable& BitrateNames() {
  static const impl::NameTable table{{2, L"16Kbit_s"}, {3, L"24Kbit_s"}, {4, L"32Kbit_s"}, {5, L"40Kbit_s"}};
  return table;
}
const impl::NameTable& EncodingNames() {
  static const impl::NameTable table{{0, L"Undefined"}, {1, L"Linear"}, {2, L"Ulaw"}, {3, L"Alow"}};
  return table;
}
const impl::NameTable& PackingNames() {
  static const impl::NameTable table{{0, L"Undefined"}, {1, L"Left (MSB)"}, {2, L"Right"}};
  return table;
}
// Calls all three functions during static initialisation, so the tables are built by then and not
// at some later first lookup.
const bool g_built = (BitrateNames(), EncodingNames(), PackingNames(), true);

// The fallback 0 is Undefined for encoding and packing, and no entry at all for bit rates.
uint32_t Lookup(const impl::NameTable& table, const std::wstring& name) {
  return static_cast<uint32_t>(table.FromString(name).value_or(0));
}

}  // namespace

uint32_t G726BitrateToBps(uint32_t code) {
  switch (code) {
    case G726Rate16k:
      return 16000;
    case G726Rate24k:
      return 24000;
    case G726Rate32k:
      return 32000;
    case G726Rate40k:
      return 40000;
    default:
      return 0;
  }
}

std::wstring G726BitrateToString(uint32_t code) { return BitrateNames().ToString(code); }
uint32_t G726BitrateFromString(const std::wstring& name) { return Lookup(BitrateNames(), name); }
std::wstring G726EncodingToString(uint32_t code) { return EncodingNames().ToString(code); }
uint32_t G726EncodingFromString(const std::wstring& name) { return Lookup(EncodingNames(), name); }
std::wstring G726PackingToString(uint32_t code) { return PackingNames().ToString(code); }
uint32_t G726PackingFromString(const std::wstring& name) { return Lookup(PackingNames(), name); }

G726AudioCodecParameters::G726AudioCodecParameters() {
  if (G726BitrateToBps(Bitrate) != 0) FrameSizeSamples = kG726DefaultFrameSizeSamples;
}

uint32_t G726AudioCodecParameters::EncoderFrameSizeSamples() const {
  return FrameSizeSamples != 0 ? FrameSizeSamples : kG726DefaultFrameSizeSamples;
}

uint32_t G726AudioCodecParameters::GetBitrateBps() const { return G726BitrateToBps(Bitrate); }

bool G726AudioCodecParameters::IsByteAligned(uint32_t samples) const {
  const uint32_t bps = GetBitrateBps();
  if (bps == 0) return false;
  // At 8000 samples a second, bps / 1000 / 8 is the bits per sample: 24000 gives 3, so 8 samples
  // make 24 bits and pass, 4 make 12 and fail. The product is 64-bit so a large count cannot
  // overflow.
  const uint64_t bits = uint64_t{bps / 1000 / 8} * samples;
  return bits % 8 == 0;
}

std::shared_ptr<CodecParameters> G726AudioCodecParameters::Clone() const {
  return std::make_shared<G726AudioCodecParameters>(*this);
}

void G726AudioCodecParameters::ToJson(JSON::Value& json) const {
  json[L"Packing"] = G726PackingToString(Packing);
  json[L"Encoding"] = G726EncodingToString(Encoding);
  json[L"Bitrate"] = G726BitrateToString(Bitrate);
  json[L"FrameSizeSamples"] = FrameSizeSamples;
}

bool G726AudioCodecParameters::FromJson(const JSON::Value& json) {
  // A name that names nothing runs its setting's default, as an absent one does.
  Packing = uint32_t(PackingNames().Read(json, L"Packing", G726PackLeft));
  Encoding = uint32_t(EncodingNames().Read(json, L"Encoding", G726EncLinear));
  Bitrate = uint32_t(BitrateNames().Read(json, L"Bitrate", G726Rate24k));
  // An absent size becomes 0, not the constructor's default; EncoderFrameSizeSamples then supplies
  // the default.
  FrameSizeSamples = json.GetUInt32Or(L"FrameSizeSamples", 0);
  return true;
}

std::wstring G726AudioCodecParameters::ToString() const {
  std::wostringstream out;
  // Eight samples last 1 ms at 8000 Hz, so 2736 prints as 342ms; a remainder is dropped.
  out << AudioCodecTypeToString(G726) << L"/" << GetBitrateBps() / 1000 << L"Kbps/"
      << G726PackingToString(Packing) << L"/" << G726EncodingToString(Encoding) << L"/Frame="
      << FrameSizeSamples / 8 << L"ms";
  return out.str();
}

}  // namespace media
