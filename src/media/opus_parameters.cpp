/*
 * Holds the behaviour of the Opus encoder settings: defaults, checks, JSON and text. Names for
 * application, bandwidth and frame size come from three constant tables. FromJson starts from the
 * defaults, puts a default in place of an unusable name or bit rate, and returns true on each of
 * its paths. Whether the result suits a channel count is a separate question, which IsValid
 * answers.
 */
#include "media/opus_parameters.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <sstream>

#include "json/unfit_items.h"
#include "json/value.h"
#include "media/library_init.h"
#include "media/audio_format.h"
#include "name_table.h"

namespace media {

namespace {
// Keeps the media library initialised from static initialisation to static destruction.
const media::impl::LibraryInitTerm g_libraryRef;
}  // namespace

namespace {

// A local static is built on the first call, so static initialisers in other files can use the
// table in whatever order they run.
const impl::NameTable& ApplicationNames() {
  static const impl::NameTable table{{2048, L"Voip"}, {2049, L"Audio"}, {2051, L"RestrictedDelay"}};
  return table;
}
const impl::NameTable& BandwidthNames() {
  static const impl::NameTable table{
      {1101, L"Narrow"}, {1102, L"Medium"}, {1103, L"Wide"}, {1104, L"Super"}, {1105, L"Full"}};
  return table;
}
const impl::NameTable& FrameSizeNames() {
  static const impl::NameTable table{{5000, L"Default"}, {5001, L"2_5"}, {5002, L"5"},  {5003, L"10"},
                                     {5004, L"20"},      {5005, L"40"},  {5006, L"60"}, {5007, L"80"},
                                     {5008, L"100"},     {5009, L"120"}};
  return table;
}
// The tables are built before main, so no lookup races their construction.
const bool g_built = (ApplicationNames(), BandwidthNames(), FrameSizeNames(), true);

// 0 stands for an unknown name, as none of the three tables has a row for it. FromJson uses Read
// instead, which takes a default.
int32_t Lookup(const impl::NameTable& table, const std::wstring& name) {
  return static_cast<int32_t>(table.FromString(name).value_or(0));
}

constexpr const wchar_t* kTakesBitrate = L"\"Auto\", \"Max\" or a whole number of bit/s";

// A decimal text read the way the standard string-to-int conversion reads it (leading white space
// and a sign, up to the first non-digit); a text without digits or past 32 bits gives none.
std::optional<int32_t> ParseBitrate(const std::wstring& text) {
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  // wcstol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  const long value = std::wcstol(begin, &end, 10);
  // The explicit bounds matter where long has 64 bits; with 32 bits, ERANGE catches the overflow.
  // "64000abc" gives 64000, while "abc" and "3000000000" give nothing.
  if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::wstring OpusApplicationToString(int32_t value) { return ApplicationNames().ToString(value); }
int32_t OpusApplicationFromString(const std::wstring& name) { return Lookup(ApplicationNames(), name); }
std::wstring OpusBandwidthToString(int32_t value) { return BandwidthNames().ToString(value); }
int32_t OpusBandwidthFromString(const std::wstring& name) { return Lookup(BandwidthNames(), name); }
std::wstring OpusFrameSizeToString(int32_t value) { return FrameSizeNames().ToString(value); }
int32_t OpusFrameSizeFromString(const std::wstring& name) { return Lookup(FrameSizeNames(), name); }

// Codes without a duration of their own, OpusFrameDefault among them, give -1.
int32_t OpusFrameSizeToMicroseconds(int32_t frameSize) {
  switch (frameSize) {
    case OpusFrame2_5:
      return 2500;
    case OpusFrame5:
      return 5000;
    case OpusFrame10:
      return 10000;
    case OpusFrame20:
      return 20000;
    case OpusFrame40:
      return 40000;
    case OpusFrame60:
      return 60000;
    case OpusFrame80:
      return 80000;
    case OpusFrame100:
      return 100000;
    case OpusFrame120:
      return 120000;
    default:
      return -1;
  }
}

// The two special values are written as the words that FromJson looks for before it tries a
// number.
std::wstring OpusBitrateToString(int32_t bitrate) {
  if (bitrate == kOpusBitrateAuto) return L"Auto";
  if (bitrate == kOpusBitrateMax) return L"Max";
  return std::to_wstring(bitrate);
}

void OpusAudioCodecParameters::SetDefaults() {
  // Saved across the reset, because a buffer limit set by the caller must outlast a return to the
  // defaults.
  const uint32_t maxEncoded = MaxEncodedLength;
  // Assigning through the data base class replaces the settings and leaves the rest of the object
  // alone.
  static_cast<OpusAudioCodecParametersData&>(*this) = OpusAudioCodecParametersData{};
  MaxEncodedLength = maxEncoded;
}

int32_t OpusAudioCodecParameters::FrameSizeToMicroseconds() const {
  return OpusFrameSizeToMicroseconds(FrameSize);
}

// Differs from FrameSizeToMicroseconds for OpusFrameDefault only: it takes the frame size of a
// freshly built data object in its place.
int32_t OpusAudioCodecParameters::EncoderFrameSizeToMicroseconds() const {
  return OpusFrameSizeToMicroseconds(FrameSize == OpusFrameDefault ? OpusAudioCodecParametersData{}.FrameSize
                                                                   : FrameSize);
}

bool OpusAudioCodecParameters::IsValidForChannels(uint32_t channels) const {
  // An automatic bit rate skips the range check.
  if (Bitrate != kOpusBitrateAuto && (Bitrate < 6000 || Bitrate > 510000)) return false;
  if (Complexity < 0 || Complexity > 10) return false;
  // Up to two channels need no stream layout, so the multistream fields are not looked at.
  if (channels <= 2) return true;
  if (Streams == 0 || Streams < CoupledStreams || channels > 254) return false;
  if (ChannelMapping.size() != channels) return false;
  // A coupled stream carries two channels and any other stream one, so 4 streams with 2 coupled
  // give 6 decoded channels. The sum is taken in 64 bits so that huge counts cannot wrap round to
  // a small number and pass the limit.
  const uint64_t count = uint64_t{Streams} + CoupledStreams;
  if (count > 254) return false;
  bool used[256] = {};
  for (uint8_t entry : ChannelMapping) {
    if (entry == 255) continue;
    // Entries must lie below the count and may not repeat: with a count of 6, the mapping 0, 4, 1,
    // 2, 3, 5 passes, and a second 4 fails.
    if (entry >= count || used[entry]) return false;
    used[entry] = true;
  }
  // Catches decoded channels that no output refers to, which can happen when some entries are 255.
  for (uint64_t i = 0; i < count; ++i)
    if (!used[i]) return false;
  return true;
}

bool OpusAudioCodecParameters::IsEqual(const CodecParameters& other) const {
  // The cast only serves to call AsOpus on a const object; the result is read and not changed. It
  // is null for settings of another codec.
  const OpusAudioCodecParameters* o = const_cast<CodecParameters&>(other).AsOpus();
  if (!o) return false;
  return Application == o->Application && Complexity == o->Complexity && Streams == o->Streams &&
         CoupledStreams == o->CoupledStreams && ChannelMapping == o->ChannelMapping &&
         PacketsLossPercents == o->PacketsLossPercents && FEC == o->FEC && DTX == o->DTX &&
         FrameSize == o->FrameSize && Bitrate == o->Bitrate && Bandwidth == o->Bandwidth && VBR == o->VBR &&
         VbrConstraint == o->VbrConstraint && MaxEncodedLength == o->MaxEncodedLength;
}

bool OpusAudioCodecParameters::IsValid(const AudioFormat& format) const {
  // Only the channel count of the format is looked at, not its sample rate.
  return IsValidForChannels(format.GetNumChans());
}

std::shared_ptr<CodecParameters> OpusAudioCodecParameters::Clone() const {
  return std::make_shared<OpusAudioCodecParameters>(*this);
}

void OpusAudioCodecParameters::ToJson(JSON::Value& json) const {
  json[L"Application"] = OpusApplicationToString(Application);
  json[L"FrameSize"] = OpusFrameSizeToString(FrameSize);
  json[L"Bandwidth"] = OpusBandwidthToString(Bandwidth);
  json[L"Complexity"] = Complexity;
  json[L"FEC"] = FEC;
  json[L"DTX"] = DTX;
  json[L"Bitrate"] = OpusBitrateToString(Bitrate);
  json[L"VBR"] = VBR;
  json[L"VbrConstraint"] = VbrConstraint;
  json[L"PacketsLossPercents"] = PacketsLossPercents;
  json[L"MaxEncodedLength"] = MaxEncodedLength;
  // Written for every channel count, including one and two, where the checks ignore it.
  JSON::Value& multi = json[L"Multistream"];
  multi[L"Streams"] = Streams;
  multi[L"CoupledStreams"] = CoupledStreams;
  JSON::Value& mapping = multi[L"ChannelMapping"];
  // Made an array before the loop so that an empty mapping is still written as a list, the type
  // FromJson expects.
  mapping.MakeArray();
  for (size_t i = 0; i < ChannelMapping.size(); ++i)
    mapping[i] = static_cast<unsigned int>(ChannelMapping[i]);
}

bool OpusAudioCodecParameters::FromJson(const JSON::Value& json) {
  // Also replaces the mapping of an earlier read, to which the loop at the end would otherwise
  // append.
  SetDefaults();
  // A name that names nothing runs its setting's default, as an absent one does.
  Application = int32_t(ApplicationNames().Read(json, L"Application", OpusAppVoip));
  FrameSize = int32_t(FrameSizeNames().Read(json, L"FrameSize", OpusFrameDefault));
  Bandwidth = int32_t(BandwidthNames().Read(json, L"Bandwidth", OpusBandFull));
  Complexity = json.GetInt32Or(L"Complexity", 9);
  FEC = json.GetBoolOr(L"FEC", false);
  DTX = json.GetBoolOr(L"DTX", true);
  const std::wstring bitrate = json.GetWStringOr(L"Bitrate", L"Auto");
  if (bitrate == L"Auto") {
    Bitrate = kOpusBitrateAuto;
  } else if (bitrate == L"Max") {
    Bitrate = kOpusBitrateMax;
  } else if (const std::optional<int32_t> parsed = ParseBitrate(bitrate)) {
    // The range is not checked here: "100" is stored as 100 and refused later by
    // IsValidForChannels.
    Bitrate = *parsed;
  } else {
    // A text without a number in it, or one past 32 bits: the default, noted for whoever reads.
    Bitrate = kOpusBitrateAuto;
    if (const JSON::Value* item = json.FindItem(L"Bitrate"))
      JSON::NoteUnfitItem(L"Bitrate", *item, kTakesBitrate);
  }
  VBR = json.GetBoolOr(L"VBR", false);
  VbrConstraint = json.GetBoolOr(L"VbrConstraint", false);
  PacketsLossPercents = json.GetInt32Or(L"PacketsLossPercents", 0);
  // SetDefaults keeps the old length, so it is this line that brings 1472 back when the key is
  // absent.
  MaxEncodedLength = json.GetUInt32Or(L"MaxEncodedLength", 1472);
  // Without "Multistream" (one or two channels need none) its fields keep their defaults.
  const JSON::Value* multi =
      json.GetType() == JSON::ValueType::Object ? json.FindItem(L"Multistream") : nullptr;
  if (!multi) return true;
  // A "Multistream" item without a stream count gives 0, which IsValidForChannels refuses above
  // two channels.
  Streams = multi->GetUInt32Or(L"Streams", 0);
  CoupledStreams = multi->GetUInt32Or(L"CoupledStreams", 0);
  // The elements up to the first that is no channel index (0 to 255), which is noted.
  const JSON::Value* mapping =
      multi->GetType() == JSON::ValueType::Object ? multi->FindItem(L"ChannelMapping") : nullptr;
  if (!mapping) return true;
  if (mapping->GetType() != JSON::ValueType::Array) {
    JSON::NoteUnfitItem(L"ChannelMapping", *mapping, L"a list of channel indexes");
    return true;
  }
  // Reading stops at a bad entry because skipping it would move the later ones to the wrong
  // channels: 0, 1, 300, 2 keeps 0 and 1. The short mapping then fails the size check for more
  // than two channels.
  for (size_t i = 0; i < mapping->ArraySize(); ++i) {
    const JSON::Value& entry = (*mapping)[i];
    const bool index =
        entry.GetType() == JSON::ValueType::Integer && entry.GetInt64() >= 0 && entry.GetInt64() <= 255;
    if (!index) {
      JSON::NoteUnfitItem(L"ChannelMapping", entry, L"a whole number from 0 to 255");
      break;
    }
    ChannelMapping.push_back(static_cast<uint8_t>(entry.GetInt64()));
  }
  return true;
}

// A summary only: FEC, VBR, its constraint and the stream layout are left out, so equal texts do
// not mean equal settings.
std::wstring OpusAudioCodecParameters::ToString() const {
  std::wostringstream out;
  out << L"App=" << OpusApplicationToString(Application) << L", BandW=" << OpusBandwidthToString(Bandwidth)
      << L", Frame=" << OpusFrameSizeToString(FrameSize) << L"ms, Loss=" << PacketsLossPercents << L"%, Dtx="
      << (DTX ? L"On" : L"Off") << L", Bitrate=" << OpusBitrateToString(Bitrate) << L", Buffer="
      << MaxEncodedLength << L", Complexity=" << Complexity;
  return out.str();
}

}  // namespace media
