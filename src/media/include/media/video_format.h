#pragma once
// Video format: raw picture layout or compressed codec, picture size, frame duration, colour
// space and optional codec parameters; raw formats derive their plane geometry and frame size.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/rational.h"
#include "media/codec_parameters.h"
#include "media/media_format.h"

namespace media {

enum VideoCodecType : int32_t {
  VideoCodecUndefined = 0,
  BGR24 = 1,
  RGB24 = 2,
  BGRA32 = 3,
  RGBA32 = 4,
  YUV444P = 5,
  YUYV422 = 6,
  YUV422P = 7,
  YUV420P = 8,
  YUV411P = 9,
  YUV410P = 10,
  YUV420NV12 = 11,
  YUV420NV21 = 12,
  MPEG2 = 13,
  MPEG4P2 = 14,
  H264AVC = 15,
  H265HEVC = 16,
  VC_OTHER = 17,
};

enum VideoColorSpace : int32_t {
  ColorSpaceUndefined = 0,
  ColorSpaceRGB = 1,
  BT_601 = 2,
  BT_709 = 3,
  BT_2020 = 4,
  FCC = 5,
  SMPTE240 = 6,
  JPEG = 7,
};

enum ChromaSubsampling : uint32_t {
  ChromaUndefined = 0,
  Chroma444 = 1,
  Chroma422 = 2,
  Chroma420 = 3,
  Chroma411 = 4,
  Chroma410 = 5
};

enum VideoComponent : uint32_t {
  CompUnused = 0,
  CompA = 1,
  CompY = 2,
  CompCb = 3,
  CompCr = 4,
  CompCbCr = 5,
  CompYCbCrY = 6,
  CompR = 7,
  CompG = 8,
  CompB = 9,
  CompRGB = 10,
  CompRGBA = 11,
};

enum VideoPlaneLayout : uint32_t { PlaneUnused = 0, PlaneSingle = 1, PlaneTwoLines = 2, PlanePlanar = 3 };

bool IsVideoCodecValid(uint32_t type);
bool IsVideoCodecRaw(uint32_t type);
bool IsVideoCodecRgb(uint32_t type);
bool IsVideoCodecYuv(uint32_t type);
bool IsVideoCodecCompressed(uint32_t type);

struct VideoPlaneDesc {
  uint32_t kind = 0;
  uint32_t bytesPerUnit = 0;
  uint32_t hDivisor = 0;
  uint32_t vDivisor = 0;
  uint32_t alignment = 0;
};

struct VideoComponentDesc {
  uint32_t kind = 0;
  uint32_t plane = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct VideoPixelLayout {
  uint32_t chroma = 0;
  uint32_t arrangement = 0;
  uint32_t planeCount = 0;
  uint32_t componentCount = 0;
  VideoPlaneDesc planes[4] = {};
  VideoComponentDesc components[4] = {};
};

// Row 0 (all zero) for any type above 12.
const VideoPixelLayout& GetVideoPixelLayout(uint32_t codecType);

// Empty for a number without a name; "Undefined" ("Unused" for the arrangement) without tables.
const std::wstring& VideoCodecTypeToString(uint32_t type);
const std::wstring& VideoColorSpaceToString(uint32_t space);
const std::wstring& ChromaSubsamplingToString(uint32_t chroma);
const std::wstring& VideoPlaneLayoutToString(uint32_t layout);
// Exact match; 0 for any other text and without tables.
VideoCodecType VideoCodecTypeFromString(const std::wstring& name);
VideoColorSpace VideoColorSpaceFromString(const std::wstring& name);

void InitVideoColorSpaceTable();
void TermVideoColorSpaceTable();
void InitVideoCodecTypeTable();
void TermVideoCodecTypeTable();
void InitVideoLayoutTables();
void TermVideoLayoutTables();

struct VideoPlane {
  uint32_t width = 0;  // units
  uint32_t height = 0;
  uint64_t lineBytes = 0;
  uint64_t planeBytes = 0;
};

class VideoFormat : public MediaFormat {
 public:
  VideoFormat() : MediaFormat(MediaType::Video) {}
  VideoFormat(int32_t codecType, uint32_t width, uint32_t height, cmn::Rational frameRate,
              int32_t colorSpace = ColorSpaceUndefined,
              std::shared_ptr<CodecParameters> parameters = nullptr);
  VideoFormat(const VideoFormat&) = default;
  VideoFormat& operator=(const VideoFormat&) = default;
  ~VideoFormat() override { parameters_.reset(); }

  // Every field copied; the codec parameters are shared, not cloned.
  std::shared_ptr<VideoFormat> Clone() const { return std::make_shared<VideoFormat>(*this); }

  void ToJson(JSON::Value& json) const override;
  // Always true; codec parameters are not read back. A non-object value throws JSON::Exception.
  bool FromJson(const JSON::Value& json) override;
  VideoFormat* AsVideoFormat() override { return this; }
  const VideoFormat* AsVideoFormat() const override { return this; }

  // Rounds the size up to the subsampling divisors and derives the planes of a raw format.
  void ComputePlanes();
  std::wstring ToString() const;

  VideoCodecType GetCodecType() const { return codecType_; }
  cmn::Rational GetFrameRate() const { return frameRate_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  VideoColorSpace GetColorSpace() const { return colorSpace_; }
  std::shared_ptr<CodecParameters> GetCodecParameters() const { return parameters_; }
  uint64_t GetFrameBytes() const { return frameBytes_; }
  uint32_t GetPlaneCount() const { return planeCount_; }
  const VideoPlane& GetPlane(uint32_t i) const { return planes_[i & 3]; }

  bool IsCompressed() const { return IsVideo() && IsVideoCodecCompressed(codecType_); }
  bool IsRaw() const { return IsVideo() && IsVideoCodecRaw(codecType_); }
  bool IsValid() const {
    return IsVideo() && IsVideoCodecValid(codecType_) && width_ && height_ && frameRate_.numerator &&
           frameRate_.denominator;
  }

 private:
  bool IsVideo() const { return mediaType_ == MediaType::Video; }

  VideoCodecType codecType_ = VideoCodecUndefined;
  cmn::Rational frameRate_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  VideoColorSpace colorSpace_ = ColorSpaceUndefined;
  std::shared_ptr<CodecParameters> parameters_;
  uint64_t frameBytes_ = 0;
  std::array<VideoPlane, 4> planes_{};
  uint32_t planeCount_ = 0;
};

}  // namespace media
