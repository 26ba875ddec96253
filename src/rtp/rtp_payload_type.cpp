/*
 * Maps between RTP payload type numbers and audio formats. kCatalogue, built at compile time,
 * gives sample size, channels and rate for the types with a fixed layout; the getters, the
 * known-type check and the search for a 16-bit type read it. GetRtpPayloadType goes from a format
 * and protocol version to a number, with 0 meaning none, and AudioFormatFromPayloadType goes back.
 * Five layouts also have a legacy number, converted by a pair of functions.
 */
#include "rtp/rtp_payload_type.h"

#include <array>

#include "media/library_init.h"
#include "rtp/rtp_io_info.h"

namespace Network {

namespace {
const media::impl::LibraryInitTerm g_libraryRef;

// All zeros marks a type without a fixed layout; bytes is the field tested for that.
struct Layout {
  uint8_t bytes = 0;
  uint8_t channels = 0;
  uint32_t rate = 0;
};

constexpr std::array<Layout, 128> MakeCatalogue() {
  std::array<Layout, 128> t{};
  struct Row {
    uint8_t type, bytes, channels;
    uint32_t rate;
  };
  constexpr Row kRows[] = {
      {72, 3, 2, 48000},   {74, 3, 2, 44100},   {84, 2, 17, 16000},  {86, 2, 1, 16000},   {88, 2, 17, 48000},
      {90, 2, 64, 16000},  {91, 2, 64, 48000},  {92, 2, 128, 16000}, {93, 2, 128, 48000}, {94, 2, 2, 16000},
      {95, 2, 2, 48000},   {96, 2, 4, 16000},   {97, 2, 4, 48000},   {98, 2, 6, 16000},   {99, 2, 6, 48000},
      {100, 3, 2, 48000},  {101, 3, 2, 44100},  {102, 2, 5, 16000},  {103, 2, 9, 16000},  {104, 2, 13, 16000},
      {105, 2, 16, 16000}, {106, 2, 17, 16000}, {107, 2, 1, 16000},  {108, 2, 17, 48000}, {109, 2, 16, 48000},
      {110, 2, 1, 48000},  {111, 2, 17, 32000}, {112, 2, 16, 32000}, {113, 2, 1, 32000},  {114, 2, 96, 16000},
      {115, 2, 96, 32000}, {116, 2, 96, 48000}, {117, 2, 8, 16000},  {118, 2, 8, 32000},  {119, 2, 8, 48000},
      {120, 2, 24, 16000}, {121, 2, 24, 32000}, {122, 2, 24, 48000}, {123, 2, 32, 16000}, {124, 2, 32, 32000},
      {125, 2, 32, 48000},
  };
  // The type is the index, so a row of 128 or more would make the compile-time evaluation fail;
  // types without a row keep their zeros.
  for (const Row& r : kRows) t[r.type] = Layout{r.bytes, r.channels, r.rate};
  return t;
}

constexpr std::array<Layout, 128> kCatalogue = MakeCatalogue();

const Layout& LayoutOf(uint8_t type) {
  // Types from 128 up lie outside the table and get this empty entry; it is static because a
  // reference to it is returned.
  static constexpr Layout kNone{};
  return type < kCatalogue.size() ? kCatalogue[type] : kNone;
}

}  // namespace

uint8_t GetRtpPcm16PayloadType(uint32_t rate, uint32_t channels) {
  // Only the modern 16-bit types; 102..104 are understood on receipt but never chosen.
  for (uint8_t type = 90; type <= 125; ++type) {
    // 48000 Hz with 2 channels finds 95; 16000 Hz with 5 channels finds nothing, although 102 has
    // that layout.
    if (type >= 100 && type <= 104) continue;
    const Layout& l = kCatalogue[type];
    if (l.bytes == 2 && l.channels == channels && l.rate == rate) return type;
  }
  return 0;
}

uint8_t ToLegacyRtpPayloadType(uint8_t type) {
  switch (type) {
    case 100:
    case 101:
    case 106:
    case 107:
    case 108:
      // 100 becomes (100 - 64) * 2 = 72 and 107 becomes 86. The formula suits the listed cases
      // alone: 95 would turn into 62, which has no layout.
      return static_cast<uint8_t>((type - 64) * 2);
    default:
      return type;
  }
}

uint8_t FromLegacyRtpPayloadType(uint8_t type) {
  switch (type) {
    case 72:
    case 74:
    case 84:
    case 86:
    case 88:
      // Undoes the formula above; the five numbers are even, so the halving loses nothing.
      return static_cast<uint8_t>(type / 2 + 64);
    default:
      return type;
  }
}

bool IsKnownRtpPayloadType(uint8_t type) { return type == 80 || type == 81 || LayoutOf(type).bytes != 0; }

uint32_t GetRtpPayloadSampleBytes(uint8_t type) { return LayoutOf(type).bytes; }
uint32_t GetRtpPayloadChannels(uint8_t type) { return LayoutOf(type).channels; }
uint32_t GetRtpPayloadSampleRate(uint8_t type) { return LayoutOf(type).rate; }

uint8_t GetRtpPayloadType(const media::AudioFormat& format, uint32_t version) {
  if (!format.IsValid() || version > RtpProtocolCompressedLavx) return 0;
  const media::AudioCodecType codec = format.GetCodecType();
  // Has to come before the version test below, which would otherwise answer 80 for OPUS as well. A
  // compressed codec under an older version falls through.
  if (media::IsCompressedAudioCodecType(codec) && version >= RtpProtocolCompressed) {
    if (codec == media::OPUS) return 81;
    if (codec == media::CompressedPCM && version >= RtpProtocolCompressedPcm) return 82;
    return 0;
  }
  if (version >= RtpProtocolMultiPcm) return 80;

  const media::SampleTypeInfo& info = media::GetSampleTypeInfo(codec);
  const bool legacy = version == RtpProtocolLegacy;
  // 24-bit audio has types for interleaved stereo at two rates; other rates end here with 0.
  if (info.bytesPerSample == 3 && !info.isPlanar && format.GetNumChans() == 2) {
    if (format.GetSampleFreq() == 44100) return legacy ? 74 : 101;
    if (format.GetSampleFreq() == 48000) return legacy ? 72 : 100;
    return 0;
  }
  if (info.bytesPerSample == 2 && !info.isFloat && !info.isPlanar) {
    const uint8_t type = GetRtpPcm16PayloadType(format.GetSampleFreq(), format.GetNumChans());
    // A type of 0 passes through the conversion unchanged, so no match stays 0.
    return legacy ? ToLegacyRtpPayloadType(type) : type;
  }
  return 0;
}

uint8_t GetRtpPayloadType(const std::shared_ptr<media::AudioFormat>& format, uint32_t version) {
  return format ? GetRtpPayloadType(*format, version) : 0;
}

// Types 80, 81 and 82 say nothing about rate or channels, so the returned format does not carry
// them. A type without a layout gives nullptr, which callers must check for.
std::shared_ptr<media::AudioFormat> AudioFormatFromPayloadType(uint8_t type) {
  type = FromLegacyRtpPayloadType(type);
  switch (type) {
    case 80:
      return std::make_shared<media::AudioFormat>();
    case 81:
      return std::make_shared<media::AudioFormat>(media::OPUS, 0, 0);
    case 82:
      return std::make_shared<media::AudioFormat>(media::CompressedPCM, 0, 0);
    default:
      break;
  }
  const Layout& l = LayoutOf(type);
  if (l.bytes == 0) return nullptr;
  return std::make_shared<media::AudioFormat>(l.bytes == 3 ? media::PCM24Fixed : media::PCM16Fixed, l.rate,
                                              l.channels);
}

}  // namespace Network
