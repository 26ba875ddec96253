/*
 * Checks the video format tables and the VideoFormat class against literal values. The first test
 * covers names, type ranges and layouts, the second runs sizes through the plane computation, and
 * the last two cover the text form, JSON, cloning and validity. The lookups need the library
 * tables to be in place before a test body runs, as no test sets them up itself.
 */
#include "media/video_format.h"

#include <gtest/gtest.h>

#include "media/opus_parameters.h"
#include "testing/json_text.h"

namespace media {
namespace {

using media_test::Json;
using media_test::Text;

TEST(VideoFormatTest, Vocabularies) {
  // 18 is one past the last codec and gives an empty string, not "Undefined", which is the name of
  // 0.
  EXPECT_EQ(VideoCodecTypeToString(18), L"");
  EXPECT_EQ(VideoCodecTypeToString(H264AVC), L"H264AVC");
  // Names match by exact case, so the lower-case form falls back to 0.
  EXPECT_EQ(VideoCodecTypeFromString(L"h264avc"), 0);
  EXPECT_EQ(VideoCodecTypeFromString(L"H264AVC"), H264AVC);
  // Each codec name must map back to its own number; a name used twice in the table would break
  // this for one of the two.
  for (uint32_t t = 0; t <= 17; ++t)
    EXPECT_EQ(VideoCodecTypeFromString(VideoCodecTypeToString(t)), static_cast<int>(t));
  EXPECT_EQ(VideoColorSpaceFromString(L"BT_709"), BT_709);
  EXPECT_EQ(VideoColorSpaceToString(8), L"");
  EXPECT_EQ(ChromaSubsamplingToString(Chroma411), L"4:1:1");
  EXPECT_EQ(VideoPlaneLayoutToString(PlaneTwoLines), L"TwoLines");
  // The rows sit on the edges of the ranges: 4 and 5 divide RGB from YUV, 12 and 13 divide raw
  // from compressed. 0 and 0xFFFFFFFF check that the unsigned subtraction lets neither end slip
  // in.
  struct Case {
    uint32_t type;
    bool valid, raw, rgb, yuv, compressed;
  } cases[] = {{0, 0, 0, 0, 0, 0},  {1, 1, 1, 1, 0, 0},  {4, 1, 1, 1, 0, 0},
               {5, 1, 1, 0, 1, 0},  {12, 1, 1, 0, 1, 0}, {13, 1, 0, 0, 0, 1},
               {17, 1, 0, 0, 0, 1}, {18, 0, 0, 0, 0, 0}, {0xFFFFFFFF, 0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsVideoCodecValid(c.type), c.valid) << c.type;
    EXPECT_EQ(IsVideoCodecRaw(c.type), c.raw) << c.type;
    EXPECT_EQ(IsVideoCodecRgb(c.type), c.rgb) << c.type;
    EXPECT_EQ(IsVideoCodecYuv(c.type), c.yuv) << c.type;
    EXPECT_EQ(IsVideoCodecCompressed(c.type), c.compressed) << c.type;
  }
  // NV21 stores Cr before Cb, so Cb, the second component, has offset 1 in the shared chroma
  // plane.
  const VideoPixelLayout& nv21 = GetVideoPixelLayout(YUV420NV21);
  EXPECT_EQ(nv21.planeCount, 2u);
  EXPECT_EQ(nv21.planes[1].kind, static_cast<uint32_t>(CompCbCr));
  EXPECT_EQ(nv21.components[1].offset, 1u);
  // A compressed type and an unknown number both land on the empty layout row.
  EXPECT_EQ(GetVideoPixelLayout(H264AVC).planeCount, 0u);
  EXPECT_EQ(GetVideoPixelLayout(99).planeCount, 0u);
}

TEST(VideoFormatTest, Planes) {
  // outW and outH are the sizes after rounding. They equal the input for compressed, zero and too
  // large sizes, where no planes are made.
  struct Case {
    VideoCodecType type;
    uint32_t w, h, outW, outH;
    std::vector<std::vector<uint64_t>> planes;  // width, height, line, bytes
    uint64_t frameBytes;
  } cases[] = {
      {YUV420P,
       1279,
       719,
       1280,
       720,
       {{1280, 720, 1280, 921600}, {640, 360, 640, 230400}, {640, 360, 640, 230400}},
       1382400},
      {YUV420NV12, 1280, 720, 1280, 720, {{1280, 720, 1280, 921600}, {640, 360, 1280, 460800}}, 1382400},
      {YUYV422, 641, 480, 642, 480, {{321, 480, 1284, 616320}}, 616320},
      {BGR24, 640, 480, 640, 480, {{640, 480, 1920, 921600}}, 921600},
      {YUV420P, 1, 1, 2, 2, {{2, 2, 2, 4}, {1, 1, 1, 1}, {1, 1, 1, 1}}, 6},
      {YUV410P, 5, 3, 8, 4, {{8, 4, 8, 32}, {2, 2, 2, 4}, {2, 2, 2, 4}}, 40},
      {H264AVC, 1279, 719, 1279, 719, {}, 0},
      {YUV420P, 0, 719, 0, 719, {}, 0},
      {YUV420P, 0xFFFFFFFF, 2, 0xFFFFFFFF, 2, {}, 0},
  };
  for (const Case& c : cases) {
    VideoFormat f(c.type, c.w, c.h, {1, 25});
    EXPECT_EQ(f.GetWidth(), c.outW);
    EXPECT_EQ(f.GetHeight(), c.outH);
    // An assertion that ends the test here, since the loop below would otherwise ask for planes
    // that the format does not have.
    ASSERT_EQ(f.GetPlaneCount(), c.planes.size()) << c.type;
    for (size_t i = 0; i < c.planes.size(); ++i) {
      const VideoPlane& p = f.GetPlane(static_cast<uint32_t>(i));
      // The order must match the planes column: width, height, line bytes, plane bytes. For
      // YUYV422 the width counts two-pixel units, so 642 pixels show as 321.
      EXPECT_EQ((std::vector<uint64_t>{p.width, p.height, p.lineBytes, p.planeBytes}), c.planes[i])
          << c.type << " " << i;
    }
    EXPECT_EQ(f.GetFrameBytes(), c.frameBytes);
  }
}

// Covers the three forms of the rate: a zero term is invalid, numerator 1 prints the denominator
// whole, and other values print two significant digits. The Opus parameters stand in for any
// parameters object, to show that their text follows a colon.
TEST(VideoFormatTest, TextForm) {
  struct Case {
    VideoFormat format;
    const wchar_t* text;
  } cases[] = {
      {{YUV420P, 1280, 720, {1, 25}, BT_709},
       L"YUV420P 1280x720 25Hz YUV raster 4:2:0 BT_709 Planar 3planes 3components "},
      {{BGR24, 640, 480, {0, 0}}, L"BGR24 640x480 *invalid* FPS RGB raster 1planes 3components "},
      {{H264AVC, 1920, 1080, {1001, 30000}}, L"H264AVC 1920x1080 30.Hz "},
      {{H264AVC, 1920, 1080, {2, 15}}, L"H264AVC 1920x1080 7.5Hz "},
      {{H264AVC, 1920, 1080, {2, 1}}, L"H264AVC 1920x1080 0.50Hz "},
      {{H264AVC, 1920, 1080, {2, 240}}, L"H264AVC 1920x1080 1.2e+02Hz "},
      {{MPEG2, 720, 576, {1, 25}, 0, std::make_shared<OpusAudioCodecParameters>()},
       L"MPEG2 720x576 25Hz : App=Voip, BandW=Full, Frame=10ms, Loss=0%, Dtx=Off, Bitrate=Auto, Buffer=1472, "
       L"Complexity=9"},
      {{18, 720, 576, {1, 25}}, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.format.ToString(), c.text);
}

TEST(VideoFormatTest, JsonAndClone) {
  auto pars = std::make_shared<OpusAudioCodecParameters>();
  // The odd size is rounded to 1280x720 on construction, and this rounded size is what goes into
  // the JSON.
  VideoFormat f(YUV420P, 1279, 719, {1001, 30000}, BT_601, pars);
  JSON::Value json;
  f.ToJson(json);
  EXPECT_EQ(json[L"FrameRate"].ToString(), L"[1001,30000]");
  EXPECT_EQ(json[L"ColorsSp"].GetWString(), L"BT_601");
  EXPECT_NE(json.FindItem(L"CodecPars"), nullptr);
  EXPECT_EQ(json.FindItem(L"MediaType"), nullptr);
  VideoFormat back;
  EXPECT_TRUE(back.FromJson(json));
  EXPECT_EQ(back.GetWidth(), 1280u);
  EXPECT_EQ(back.GetFrameRate(), (cmn::Rational{1001, 30000}));
  EXPECT_EQ(back.GetColorSpace(), BT_601);
  // The parameters were written under CodecPars, yet reading leaves them out.
  EXPECT_EQ(back.GetCodecParameters(), nullptr);
  EXPECT_EQ(back.GetFrameBytes(), f.GetFrameBytes());
  EXPECT_TRUE(back.IsValid());
  EXPECT_TRUE(back.IsRaw());

  // Starts from a filled format, to prove that reading an empty object clears the old codec, rate
  // and planes.
  VideoFormat empty(YUV420P, 2, 2, {1, 1});
  EXPECT_TRUE(empty.FromJson(Json(L"{}")));
  EXPECT_EQ(empty.GetCodecType(), VideoCodecUndefined);
  EXPECT_EQ(empty.GetFrameRate().denominator, 0u);
  EXPECT_EQ(empty.GetPlaneCount(), 0u);
  EXPECT_FALSE(empty.IsValid());
  // A three-element rate and a negative width are read as zero without an exception.
  EXPECT_TRUE(empty.FromJson(Json(L"{\"CodecType\":\"H264AVC\",\"FrameRate\":[1,2,3],\"Width\":-5}")));
  EXPECT_EQ(empty.GetFrameRate().numerator, 0u);
  EXPECT_EQ(empty.GetWidth(), 0u);
  EXPECT_THROW(empty.FromJson(Json(L"[]")), JSON::Exception);
  // 5000000000 does not fit in 32 bits, and unlike a wrong element count this throws.
  EXPECT_THROW(empty.FromJson(Json(L"{\"FrameRate\":[1,5000000000]}")), JSON::Exception);

  auto clone = f.Clone();
  // The clone shares the same parameters object; the comparison is between pointers, not contents.
  EXPECT_EQ(clone->GetCodecParameters(), pars);
  EXPECT_EQ(clone->GetFrameBytes(), f.GetFrameBytes());
  EXPECT_EQ(clone->AsVideoFormat(), clone.get());
  EXPECT_EQ(clone->AsAudioFormat(), nullptr);
  EXPECT_EQ(clone->GetMediaType(), MediaType::Video);
  // A zero numerator in the frame rate is enough to make a format invalid.
  EXPECT_FALSE(VideoFormat(H264AVC, 2, 2, {0, 25}).IsValid());
  EXPECT_TRUE(VideoFormat(H264AVC, 2, 2, {1, 25}).IsCompressed());
}

}  // namespace
}  // namespace media
