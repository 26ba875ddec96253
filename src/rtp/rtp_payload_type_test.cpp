/*
 * Checks the payload type mapping in both directions against tables that spell out the expected
 * numbers. Formats are turned into types for protocol versions 0 to 6, the 16-bit search and the
 * legacy conversion are checked together with the layout lookups, and all 256 byte values are
 * tried as a type. The last test turns types back into formats. In the tables of expected types, 0
 * stands for no type.
 */
#include "rtp/rtp_payload_type.h"

#include <gtest/gtest.h>

#include "media/opus_parameters.h"
#include "rtp/rtp_io_info.h"

namespace Network {
namespace {

using media::AudioFormat;

TEST(RtpPayloadTypeTest, TypeForFormatAndVersion) {
  const AudioFormat s16Stereo48(media::PCM16Fixed, 48000, 2);
  const AudioFormat s16Stereo44(media::PCM16Fixed, 44100, 2);
  // Byte order plays no part in the choice: this format gets the same types as s16Stereo48.
  const AudioFormat s16MsbStereo48(media::PCM16FixedM, 48000, 2);
  const AudioFormat s24Stereo44(media::PCM24Fixed, 44100, 2);
  const AudioFormat s24Stereo48(media::PCM24Fixed, 48000, 2);
  const AudioFormat s24Mono48(media::PCM24Fixed, 48000, 1);
  const AudioFormat s24PlanarStereo48(media::PCM24FixedP, 48000, 2);
  const AudioFormat s16Mono16(media::PCM16Fixed, 16000, 1);
  const AudioFormat s16Mono32(media::PCM16Fixed, 32000, 1);
  const AudioFormat f32Stereo48(media::PCM32Float, 48000, 2);
  const AudioFormat opus(media::OPUS, 48000, 2, std::make_shared<media::OpusAudioCodecParameters>());
  const AudioFormat compressedPcm(media::CompressedPCM, 48000, 2);
  // A compressed codec with no number of its own: 80 at version 2, but 0 from version 3 on, where
  // compressed codecs are decided first.
  const AudioFormat g726(media::G726, 8000, 1);
  // The rate of 0 makes this format invalid, so even version 2, which answers 80 for the other
  // formats, must give 0.
  const AudioFormat invalid(media::PCM16Fixed, 0, 2);

  // Columns: Legacy, LegacyCorrection, MultiPcm, Compressed, CompressedPcm, CompressedLavx, 6.
  struct Row {
    const char* what;
    // A reference, so the formats above have to outlive the rows.
    const AudioFormat& format;
    uint8_t types[7];
  } rows[] = {
      {"s16 stereo 48k", s16Stereo48, {95, 95, 80, 80, 80, 80, 0}},
      {"s16 stereo 44.1k", s16Stereo44, {0, 0, 80, 80, 80, 80, 0}},
      {"s16 MSB-first stereo 48k", s16MsbStereo48, {95, 95, 80, 80, 80, 80, 0}},
      {"s24 stereo 44.1k", s24Stereo44, {74, 101, 80, 80, 80, 80, 0}},
      {"s24 stereo 48k", s24Stereo48, {72, 100, 80, 80, 80, 80, 0}},
      {"s24 mono", s24Mono48, {0, 0, 80, 80, 80, 80, 0}},
      {"s24 planar stereo", s24PlanarStereo48, {0, 0, 80, 80, 80, 80, 0}},
      {"s16 mono 16k", s16Mono16, {86, 107, 80, 80, 80, 80, 0}},
      {"s16 mono 32k", s16Mono32, {113, 113, 80, 80, 80, 80, 0}},
      {"float stereo", f32Stereo48, {0, 0, 80, 80, 80, 80, 0}},
      {"opus", opus, {0, 0, 80, 81, 81, 81, 0}},
      {"compressed pcm", compressedPcm, {0, 0, 80, 0, 82, 82, 0}},
      {"g726", g726, {0, 0, 80, 0, 0, 0, 0}},
      {"invalid", invalid, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    // The version is also the column index. Version 6 is one past the last accepted one and gives
    // 0 throughout.
    for (uint32_t version = 0; version <= 6; ++version) {
      EXPECT_EQ(GetRtpPayloadType(r.format, version), r.types[version]) << r.what << " version " << version;
      EXPECT_EQ(GetRtpPayloadType(r.format.Clone(), version), r.types[version]) << r.what;
    }
  }
  EXPECT_EQ(GetRtpPayloadType(std::shared_ptr<AudioFormat>(), RtpProtocolMultiPcm), 0);
}

TEST(RtpPayloadTypeTest, Pcm16TableAndLegacyForms) {
  // Five channels expect 0 at 16 kHz although type 102 carries them, because the search leaves out
  // 102 to 104.
  struct Row {
    uint32_t channels;
    uint8_t at16k, at32k, at48k;
  } rows[] = {
      {1, 107, 113, 110},  {2, 94, 0, 95},      {4, 96, 0, 97},      {6, 98, 0, 99},      {8, 117, 118, 119},
      {16, 105, 112, 109}, {17, 106, 111, 108}, {24, 120, 121, 122}, {32, 123, 124, 125}, {64, 90, 0, 91},
      {96, 114, 115, 116}, {128, 92, 0, 93},    {3, 0, 0, 0},        {5, 0, 0, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(GetRtpPcm16PayloadType(16000, r.channels), r.at16k) << r.channels;
    EXPECT_EQ(GetRtpPcm16PayloadType(32000, r.channels), r.at32k) << r.channels;
    EXPECT_EQ(GetRtpPcm16PayloadType(48000, r.channels), r.at48k) << r.channels;
    // The 44100 Hz rows of the catalogue are all 24-bit, so the 16-bit search finds none at that
    // rate.
    EXPECT_EQ(GetRtpPcm16PayloadType(44100, r.channels), 0) << r.channels;
    for (uint8_t t : {r.at16k, r.at32k, r.at48k}) {
      // 0 has no layout, so its lookups would not match the row.
      if (t == 0) continue;
      EXPECT_EQ(GetRtpPayloadChannels(t), r.channels);
      EXPECT_EQ(GetRtpPayloadSampleBytes(t), 2u);
    }
  }

  const uint8_t legacy[] = {72, 74, 84, 86, 88};
  const uint8_t modern[] = {100, 101, 106, 107, 108};
  // The arrays are paired by index: 84 and 106 belong together, as (106 - 64) * 2 = 84. Both
  // numbers of a pair must describe the same layout, since the lookups take either form without
  // converting it.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ToLegacyRtpPayloadType(modern[i]), legacy[i]);
    EXPECT_EQ(FromLegacyRtpPayloadType(legacy[i]), modern[i]);
    EXPECT_EQ(GetRtpPayloadSampleRate(legacy[i]), GetRtpPayloadSampleRate(modern[i]));
    EXPECT_EQ(GetRtpPayloadChannels(legacy[i]), GetRtpPayloadChannels(modern[i]));
  }
  // Outside the five pairs both conversions leave the number as it is, including 0 and the
  // unlisted 127.
  for (uint8_t t : {0, 80, 81, 95, 102, 127}) {
    EXPECT_EQ(ToLegacyRtpPayloadType(t), t);
    EXPECT_EQ(FromLegacyRtpPayloadType(t), t);
  }
}

TEST(RtpPayloadTypeTest, KnownSetAndLookups) {
  // The counter is an int because a uint8_t would wrap after 255 and never reach 256.
  for (int t = 0; t < 256; ++t) {
    const uint8_t type = static_cast<uint8_t>(t);
    const bool known =
        t == 72 || t == 74 || t == 80 || t == 81 || t == 84 || t == 86 || t == 88 || (t >= 90 && t <= 125);
    EXPECT_EQ(IsKnownRtpPayloadType(type), known) << t;
    // 80 and 81 are known but have no fixed layout, so their lookups give 0 like those of an
    // unknown type.
    const bool fixed = known && t != 80 && t != 81;
    const uint32_t bytes = (t == 72 || t == 74 || t == 100 || t == 101) ? 3 : fixed ? 2 : 0;
    EXPECT_EQ(GetRtpPayloadSampleBytes(type), bytes) << t;
    EXPECT_EQ(GetRtpPayloadChannels(type) != 0, fixed) << t;
    EXPECT_EQ(GetRtpPayloadSampleRate(type) != 0, fixed) << t;
  }
  // The lookups still describe 104, though the 16-bit search does not return it.
  EXPECT_EQ(GetRtpPayloadChannels(104), 13u);
  EXPECT_EQ(GetRtpPayloadSampleRate(104), 16000u);
}

TEST(RtpPayloadTypeTest, FormatFromPayloadType) {
  struct Row {
    uint8_t type;
    media::AudioCodecType codec;
    uint32_t rate, channels;
  } rows[] = {
      {101, media::PCM24Fixed, 44100, 2},
      {74, media::PCM24Fixed, 44100, 2},
      {72, media::PCM24Fixed, 48000, 2},
      {86, media::PCM16Fixed, 16000, 1},
      {113, media::PCM16Fixed, 32000, 1},
      {93, media::PCM16Fixed, 48000, 128},
      {103, media::PCM16Fixed, 16000, 9},
      {80, media::AudioCodecUndefined, 0, 0},
      {81, media::OPUS, 0, 0},
      {82, media::CompressedPCM, 0, 0},
  };
  for (const Row& r : rows) {
    const auto format = AudioFormatFromPayloadType(r.type);
    ASSERT_TRUE(format) << int{r.type};
    EXPECT_EQ(*format, AudioFormat(r.codec, r.rate, r.channels)) << int{r.type};
  }
  // The legacy and the modern number of one layout must give equal formats.
  EXPECT_EQ(*AudioFormatFromPayloadType(74), *AudioFormatFromPayloadType(101));
  // 83 gives no format although its neighbour 82 does, and 200 lies past the 128 entries of the
  // catalogue.
  for (uint8_t t : {0, 79, 83, 85, 89, 126, 127, 200}) EXPECT_FALSE(AudioFormatFromPayloadType(t)) << int{t};
}

}  // namespace
}  // namespace Network
