/*
 * Tests the parameter factory and the JSON reader on top of it, across the codec classes. Each
 * table row pairs a codec type and a JSON text with a check that casts to the concrete class and
 * looks at its fields. The last test also collects the items that did not fit, because a fallback
 * value alone cannot always tell a rejected number from a wrapped one.
 */
#include "media/codec_parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json/parsing_builder.h"
#include "json/unfit_items.h"
#include "json/value.h"
#include "media/audio_codec_type.h"
#include "media/compressed_pcm_parameters.h"
#include "media/g726_parameters.h"
#include "media/mpeg_parameters.h"
#include "media/opus_parameters.h"

namespace media {
namespace {

TEST(CodecParametersTest, FactoryMakesOneClassPerCompressedType) {
  // The sweep takes each number in the range, not just the five types the factory knows, so an
  // object made for an unexpected type shows up as well.
  for (int32_t type = -1; type <= 31; ++type) {
    auto p = CreateCodecParameters(type);
    // Each term is a bool added as 0 or 1, and a null p short-circuits to 0. The sum counts how
    // many concrete classes the object claims to be, which has to be exactly one.
    const int kinds = (p && p->AsMp2()) + (p && p->AsMp3()) + (p && p->AsOpus()) +
                      (p && p->AsCompressedPcm()) + (p && p->AsG726());
    switch (type) {
      case MP2:
        EXPECT_NE(p->AsMp2(), nullptr);
        break;
      case MP3:
        EXPECT_NE(p->AsMp3(), nullptr);
        break;
      case OPUS:
        EXPECT_NE(p->AsOpus(), nullptr);
        break;
      case CompressedPCM:
        EXPECT_NE(p->AsCompressedPcm(), nullptr);
        break;
      case G726:
        EXPECT_NE(p->AsG726(), nullptr);
        break;
      default:
        EXPECT_EQ(p, nullptr) << type;
        // p is null here, so the checks after the switch must be skipped.
        continue;
    }
    EXPECT_EQ(kinds, 1) << type;
    // Clone is called through the base pointer, so this also shows that the copy keeps its
    // concrete type.
    EXPECT_TRUE(p->Clone()->IsEqual(*p)) << type;
  }
}

// What a peer names is read as given; no settings read as an empty object's, which differ from a
// new object's defaults; unreadable settings leave the defaults.
TEST(CodecParametersTest, ReadsTheSettingsAPeerNames) {
  struct Case {
    int32_t type;
    const wchar_t* json;  // null: none named
    std::function<void(const CodecParameters&)> check;
  } cases[] = {
      {OPUS, LR"({"Bitrate":"32000"})",
       [](const CodecParameters& p) {
         // The number is given as JSON text and still has to arrive as a number.
         EXPECT_EQ(p.AsOpus()->Bitrate, 32000);
         EXPECT_EQ(p.AsOpus()->FrameSize, OpusFrameDefault);
       }},
      {OPUS, nullptr,
       [](const CodecParameters& p) {
         EXPECT_EQ(p.AsOpus()->FrameSize, OpusFrameDefault);
         // Proves that the value above came from reading an empty object: a newly constructed
         // object holds a different frame size.
         EXPECT_NE(OpusAudioCodecParameters().FrameSize, OpusFrameDefault);
       }},
      {CompressedPCM, nullptr,
       [](const CodecParameters& p) { EXPECT_EQ(p.AsCompressedPcm()->FrameLengthMs, 1u); }},
      {CompressedPCM, LR"({"FrameLengthMs":10})",
       [](const CodecParameters& p) { EXPECT_EQ(p.AsCompressedPcm()->FrameLengthMs, 10u); }},
      {MP3, LR"({"BitRate":128,"Flags":[7]})",
       [](const CodecParameters& p) { EXPECT_EQ(p.AsMp3()->BitRate, 0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AudioCodecTypeToString(c.type) + L" " + (c.json ? c.json : L"(none)"));
    JSON::Value json;
    if (c.json) ASSERT_TRUE(JSON::ParseText(c.json, json));
    // Rows without a text pass a null pointer, not an empty value, to reach the reader's
    // no-settings path. The MP3 row names a BitRate of 128 yet expects 0, the result when a reader
    // throws and the object is made anew.
    const auto params = ReadCodecParameters(c.type, c.json ? &json : nullptr);
    ASSERT_TRUE(params);
    c.check(*params);
  }
  // An uncompressed type has no parameter class, so the result is null before any JSON is looked
  // at.
  EXPECT_EQ(ReadCodecParameters(PCM16Fixed, nullptr), nullptr);
}

// A number is read with its field's own width and sign: one that does not fit is not wrapped into
// another value but read as the default and noted, as is a text that is no number.
TEST(CodecParametersTest, NumbersThatDoNotFitTheirFieldAreNotedNotWrapped) {
  struct Case {
    int32_t type;
    const wchar_t* json;
    std::function<void(const CodecParameters&)> check;
    std::vector<std::wstring> noted;  // the keys of the items noted, in order
  } cases[] = {
      {CompressedPCM,
       LR"({"FrameLengthMs":-1,"MaxEncodedLength":-1})",
       [](const CodecParameters& p) {
         // Wrapped into 32 unsigned bits, -1 would become 4294967295, which the next row accepts
         // as a legitimate value when it is really named.
         EXPECT_EQ(p.AsCompressedPcm()->FrameLengthMs, 1u);
         // This is the reader's fallback; a newly constructed object starts with 1432.
         EXPECT_EQ(p.AsCompressedPcm()->MaxEncodedLength, 1472u);
       },
       {L"FrameLengthMs", L"MaxEncodedLength"}},
      {CompressedPCM,
       LR"({"FrameLengthMs":4294967295})",
       [](const CodecParameters& p) { EXPECT_EQ(p.AsCompressedPcm()->FrameLengthMs, 4294967295u); },
       {}},
      {OPUS,
       LR"({"Multistream":{"Streams":-1,"CoupledStreams":4294967296}})",
       [](const CodecParameters& p) {
         EXPECT_EQ(p.AsOpus()->Streams, 0u);
         // 4294967296 is 2 to the power 32 and would wrap to 0, the same as the default, so just
         // the noted key shows that it was rejected.
         EXPECT_EQ(p.AsOpus()->CoupledStreams, 0u);
       },
       {L"Streams", L"CoupledStreams"}},
      {OPUS,
       LR"({"Multistream":{"Streams":3,"ChannelMapping":[2,256,1]}})",
       [](const CodecParameters& p) {
         EXPECT_EQ(p.AsOpus()->Streams, 3u);
         // 256 does not fit a byte. Elements before it are kept, while it and the 1 after it are
         // dropped; the array is noted once, under its own key.
         EXPECT_EQ(p.AsOpus()->ChannelMapping, std::vector<uint8_t>{2});
       },
       {L"ChannelMapping"}},
      {OPUS,
       LR"({"Bitrate":"abc"})",
       [](const CodecParameters& p) { EXPECT_EQ(p.AsOpus()->Bitrate, kOpusBitrateAuto); },
       {L"Bitrate"}},
      {OPUS,
       LR"({"Bitrate":"99999999999"})",
       [](const CodecParameters& p) { EXPECT_EQ(p.AsOpus()->Bitrate, kOpusBitrateAuto); },
       {L"Bitrate"}},
      {OPUS,
       LR"({"Bitrate":"64000","MaxEncodedLength":0})",
       [](const CodecParameters& p) { EXPECT_EQ(p.AsOpus()->Bitrate, 64000); },
       {}},
      // A name that names nothing runs its own setting's default; the settings beside it stand.
      {OPUS,
       LR"({"Application":"Bogus","Bitrate":"64000","Complexity":5})",
       [](const CodecParameters& p) {
         EXPECT_EQ(p.AsOpus()->Application, OpusAppVoip);
         // The text beside the unknown name is still read, so one bad setting does not reset its
         // neighbours.
         EXPECT_EQ(p.AsOpus()->Bitrate, 64000);
         EXPECT_EQ(p.AsOpus()->Complexity, 5);
       },
       {L"Application"}},
      {OPUS,
       LR"({"FrameSize":"Bogus","Bandwidth":7,"Complexity":5})",
       [](const CodecParameters& p) {
         EXPECT_EQ(p.AsOpus()->FrameSize, OpusFrameDefault);
         // A number where a name is expected counts as unfit, just like an unknown name.
         EXPECT_EQ(p.AsOpus()->Bandwidth, OpusBandFull);
         EXPECT_EQ(p.AsOpus()->Complexity, 5);
       },
       {L"FrameSize", L"Bandwidth"}},
      {CompressedPCM,
       LR"({"PcmCodecType":"Bogus","FrameLengthMs":20})",
       [](const CodecParameters& p) {
         // The fallback comes from value_or in FromJson, and the frame length next to it is kept.
         EXPECT_EQ(p.AsCompressedPcm()->PcmCodecType, PCM16Fixed);
         EXPECT_EQ(p.AsCompressedPcm()->FrameLengthMs, 20u);
       },
       {L"PcmCodecType"}},
      {G726,
       LR"({"Bitrate":"64Kbit_s","Encoding":"Alow"})",
       [](const CodecParameters& p) {
         // A rate that G.726 does not offer falls back to 24 kbit/s, while the encoding named
         // beside it stands.
         EXPECT_EQ(p.AsG726()->Bitrate, G726Rate24k);
         EXPECT_EQ(p.AsG726()->Encoding, G726EncAlow);
       },
       {L"Bitrate"}},
      // Missing names are no unknown names.
      {MP2,
       LR"({"Layer":"MP2","BitRate":65536,"PaddingBytes":65536})",
       [](const CodecParameters& p) {
         EXPECT_EQ(p.AsMp2()->BitRate, 65536u);
         // 65536 fits BitRate but is one above what PaddingBytes holds. Wrapping would give 0 as
         // well, so the noted key is the real evidence.
         EXPECT_EQ(p.AsMp2()->PaddingBytes, 0u);
       },
       {L"PaddingBytes"}},
      {MP3,
       LR"({"Layer":"MP3","PaddingBytes":65535,"Mode":"JointStereo"})",
       [](const CodecParameters& p) {
         // The largest value that fits is taken as it is, and nothing is noted.
         EXPECT_EQ(p.AsMp3()->PaddingBytes, 65535u);
         EXPECT_EQ(p.AsMp3()->Mode, MpegJointStereo);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AudioCodecTypeToString(c.type) + L" " + c.json);
    JSON::Value json;
    // The text itself must parse: these rows are about well-formed JSON whose values do not fit.
    ASSERT_TRUE(JSON::ParseText(c.json, json));
    JSON::UnfitItems unfit;
    std::shared_ptr<CodecParameters> params;
    {
      // The collector has to be alive while the parameters are read. The block ends it before the
      // list is examined, which is why params is declared outside.
      JSON::UnfitItems::Collect collect(unfit);
      params = ReadCodecParameters(c.type, &json);
    }
    ASSERT_TRUE(params);
    c.check(*params);
    std::vector<std::wstring> noted;
    for (const JSON::UnfitItem& item : unfit.Items()) {
      noted.push_back(item.key);
      // ReadCodecParameters holds an OwnDefaults scope around FromJson, and each item is expected
      // to carry that mark.
      EXPECT_TRUE(item.ownDefault);  // whoever reads keeps the other settings
    }
    // Compares order as well as content, and an empty list requires that nothing was noted.
    EXPECT_EQ(noted, c.noted);
  }
}

}  // namespace
}  // namespace media
