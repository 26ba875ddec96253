/*
 * Gives names, pixel layouts and buffer sizes to video formats. Init steps registered at start-up
 * build the name tables and the layout rows, and later lookups read them through atomic pointers
 * and a fixed array. A VideoFormat takes its codec and size from the constructor or from JSON,
 * then ComputePlanes picks the layout row, rounds the size up and derives the plane sizes. The
 * text and JSON forms use the same name tables, so they need the init steps to have run.
 */
#include "media/video_format.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <sstream>

#include "json/rational_json.h"
#include "json/value.h"
#include "media/library_init.h"
#include "name_table.h"
#include "yuv_matrices.h"

namespace media {

namespace {

const impl::LibraryInitTerm g_libraryRef;

// These start as null before any dynamic initialisation, so a lookup made ahead of the init steps
// sees a null pointer and takes its fallback.
std::atomic<impl::NameTable*> g_colorSpaceNames{nullptr};
std::atomic<impl::NameTable*> g_codecNames{nullptr};
std::atomic<impl::NameTable*> g_chromaNames{nullptr};
std::atomic<impl::NameTable*> g_componentNames{nullptr};
std::atomic<impl::NameTable*> g_arrangementNames{nullptr};

// The initialiser is run for its side effect of registering the steps. The chain stops at the
// first registration that returns false, so the order here matters.
const bool g_registered =
    RegisterLibraryStep(LibraryStep::VideoColorSpaceTable, &InitVideoColorSpaceTable,
                        &TermVideoColorSpaceTable) &&
    RegisterLibraryStep(LibraryStep::VideoCodecTypeTable, &InitVideoCodecTypeTable,
                        &TermVideoCodecTypeTable) &&
    RegisterLibraryStep(LibraryStep::VideoLayoutTables, &InitVideoLayoutTables, &TermVideoLayoutTables);

// Indexed by codec type. Row 0 stays empty and answers for types without a raw layout; rows 1 to
// 12 are filled by InitVideoLayoutTables.
VideoPixelLayout g_layouts[13];

// The counts come from the list lengths and the copies are not bounds-checked, so the lists must
// fit the arrays in VideoPixelLayout. The callers here pass at most three planes and four
// components.
VideoPixelLayout MakeLayout(uint32_t chroma, uint32_t arrangement,
                            std::initializer_list<VideoPlaneDesc> planes,
                            std::initializer_list<VideoComponentDesc> components) {
  VideoPixelLayout l;
  l.chroma = chroma;
  l.arrangement = arrangement;
  l.planeCount = static_cast<uint32_t>(planes.size());
  l.componentCount = static_cast<uint32_t>(components.size());
  uint32_t i = 0;
  for (const auto& p : planes) l.planes[i++] = p;
  i = 0;
  for (const auto& c : components) l.components[i++] = c;
  return l;
}

// The fallback covers just a missing table. A value that the table lacks is answered by NameTable
// itself, which the tests expect to be an empty string for codec 18.
const std::wstring& Lookup(const std::atomic<impl::NameTable*>& table, uint32_t value,
                           const std::wstring& fallback) {
  const impl::NameTable* names = table.load();
  return names ? names->ToString(value) : fallback;
}

// A missing table and an unknown name both give 0, which is Undefined in the two tables searched
// this way.
int32_t Find(const std::atomic<impl::NameTable*>& table, const std::wstring& name) {
  const impl::NameTable* names = table.load();
  return names ? static_cast<int32_t>(names->FromString(name).value_or(0)) : 0;
}

const std::wstring& Undefined() {
  static const std::wstring text = L"Undefined";
  return text;
}

// Divisors 0 and 1 return the value as it is, which also avoids a division by zero. The sum is 32
// bits wide: ComputePlanes passes multiples of the largest divisor, so the worst case for divisor
// 4 is 0xFFFFFFFC + 3, which still fits.
uint32_t DivideUp(uint32_t value, uint32_t divisor) {
  return divisor <= 1 ? value : (value + divisor - 1) / divisor;
}

}  // namespace

// One unsigned compare checks both ends of the range: type 0 wraps to 0xFFFFFFFF and fails, 17
// gives 16 and passes. The four checks below work the same way, so their parameter must stay
// unsigned.
bool IsVideoCodecValid(uint32_t t) { return t - 1 <= 16; }
bool IsVideoCodecRaw(uint32_t t) { return t - 1 <= 11; }
bool IsVideoCodecRgb(uint32_t t) { return t - 1 <= 3; }
// Accepts 5 to 12: type 4 wraps to 0xFFFFFFFF, 12 gives 7 and 13 gives 8.
bool IsVideoCodecYuv(uint32_t t) { return t - 5 <= 7; }
bool IsVideoCodecCompressed(uint32_t t) { return t - 13 <= 4; }

void InitVideoColorSpaceTable() {
  // Swapping first and deleting the old table afterwards lets the step run again without a leak.
  // Strings obtained from the old table must not be used after that.
  delete g_colorSpaceNames.exchange(new impl::NameTable{{0, L"Undefined"},
                                                        {1, L"RGB"},
                                                        {2, L"BT_601"},
                                                        {3, L"BT_709"},
                                                        {4, L"BT_2020"},
                                                        {5, L"FCC"},
                                                        {6, L"SMPTE240"},
                                                        {7, L"JPEG"}});
  impl::InitYuvRgbMatrices();
}

void TermVideoColorSpaceTable() {
  impl::TermYuvRgbMatrices();
  delete g_colorSpaceNames.exchange(nullptr);
}

void InitVideoCodecTypeTable() {
  // The numbers must match VideoCodecType, because lookups cast straight between the two. The
  // names are also what ToJson writes and FromJson reads, so changing one makes stored JSON read
  // as Undefined.
  delete g_codecNames.exchange(new impl::NameTable{{0, L"Undefined"},
                                                   {1, L"BGR24"},
                                                   {2, L"RGB24"},
                                                   {3, L"BGRA32"},
                                                   {4, L"RGBA32"},
                                                   {5, L"YUV444P"},
                                                   {6, L"YUYV422"},
                                                   {7, L"YUV422P"},
                                                   {8, L"YUV420P"},
                                                   {9, L"YUV411P"},
                                                   {10, L"YUV410P"},
                                                   {11, L"YUV420NV12"},
                                                   {12, L"YUV420NV21"},
                                                   {13, L"MPEG2"},
                                                   {14, L"MPEG4P2"},
                                                   {15, L"H264AVC"},
                                                   {16, L"H265HEVC"},
                                                   {17, L"VC_OTHER"}});
}

void TermVideoCodecTypeTable() { delete g_codecNames.exchange(nullptr); }

void InitVideoLayoutTables() {
  delete g_chromaNames.exchange(new impl::NameTable{
      {0, L"Undefined"}, {1, L"4:4:4"}, {2, L"4:2:2"}, {3, L"4:2:0"}, {4, L"4:1:1"}, {5, L"4:1:0"}});
  delete g_componentNames.exchange(new impl::NameTable{{0, L"Unused"},
                                                       {1, L"A"},
                                                       {2, L"Y"},
                                                       {3, L"Cb"},
                                                       {4, L"Cr"},
                                                       {5, L"CbCr"},
                                                       {6, L"YCbCrY"},
                                                       {7, L"R"},
                                                       {8, L"G"},
                                                       {9, L"B"},
                                                       {10, L"RGB"},
                                                       {11, L"RGBA"}});
  delete g_arrangementNames.exchange(
      new impl::NameTable{{0, L"Unused"}, {1, L"Single"}, {2, L"TwoLines"}, {3, L"Planar"}});
  // The fields are component, plane index, offset within the unit, and a last value that is 1
  // except for the packed YUYV component.
  const VideoComponentDesc yuv[] = {{CompY, 0, 0, 1}, {CompCb, 1, 0, 1}, {CompCr, 2, 0, 1}};
  // Luma keeps the full size, while both chroma planes are divided by h across and v down, with
  // one byte per sample.
  auto planar = [&](uint32_t chroma, uint32_t h, uint32_t v) {
    return MakeLayout(chroma, PlanePlanar, {{CompY, 1, 1, 1, 1}, {CompCb, 1, h, v, 1}, {CompCr, 1, h, v, 1}},
                      {yuv[0], yuv[1], yuv[2]});
  };
  // Clearing the rows first keeps row 0 empty and makes a repeated init start from the same state.
  for (auto& row : g_layouts) row = VideoPixelLayout{};
  // One plane of 3-byte pixels with B at offset 0 and R at offset 2; the next row has the same
  // plane with R and B exchanged.
  g_layouts[1] = MakeLayout(0, PlaneSingle, {{CompRGB, 3, 1, 1, 1}},
                            {{CompB, 0, 0, 1}, {CompG, 0, 1, 1}, {CompR, 0, 2, 1}});
  g_layouts[2] = MakeLayout(0, PlaneSingle, {{CompRGB, 3, 1, 1, 1}},
                            {{CompR, 0, 0, 1}, {CompG, 0, 1, 1}, {CompB, 0, 2, 1}});
  g_layouts[3] = MakeLayout(0, PlaneSingle, {{CompRGB, 4, 1, 1, 1}},
                            {{CompB, 0, 0, 1}, {CompG, 0, 1, 1}, {CompR, 0, 2, 1}, {CompA, 0, 3, 1}});
  g_layouts[4] = MakeLayout(0, PlaneSingle, {{CompRGB, 4, 1, 1, 1}},
                            {{CompR, 0, 0, 1}, {CompG, 0, 1, 1}, {CompB, 0, 2, 1}, {CompA, 0, 3, 1}});
  g_layouts[5] = planar(Chroma444, 1, 1);
  // The unit is 4 bytes and covers two pixels, hence divisor 2. A width of 642 gives 321 units and
  // a line of 1284 bytes.
  g_layouts[6] = MakeLayout(Chroma422, PlaneSingle, {{CompYCbCrY, 4, 2, 1, 1}}, {{CompYCbCrY, 0, 0, 4}});
  g_layouts[7] = planar(Chroma422, 2, 1);
  g_layouts[8] = planar(Chroma420, 2, 2);
  g_layouts[9] = planar(Chroma411, 4, 1);
  g_layouts[10] = planar(Chroma410, 4, 2);
  // The second plane holds two-byte CbCr pairs at half size both ways, so 1280x720 gives 640x360
  // pairs and lines of 1280 bytes. Cb comes first here; the next row differs just in having Cr
  // first.
  g_layouts[11] = MakeLayout(Chroma420, PlanePlanar, {{CompY, 1, 1, 1, 1}, {CompCbCr, 2, 2, 2, 1}},
                             {{CompY, 0, 0, 1}, {CompCb, 1, 0, 1}, {CompCr, 1, 1, 1}});
  g_layouts[12] = MakeLayout(Chroma420, PlanePlanar, {{CompY, 1, 1, 1, 1}, {CompCbCr, 2, 2, 2, 1}},
                             {{CompY, 0, 0, 1}, {CompCb, 1, 1, 1}, {CompCr, 1, 0, 1}});
}

// Frees the names but leaves g_layouts filled, so layout queries still give the same rows
// afterwards.
void TermVideoLayoutTables() {
  delete g_arrangementNames.exchange(nullptr);
  delete g_componentNames.exchange(nullptr);
  delete g_chromaNames.exchange(nullptr);
}

// Compressed and unknown types get the empty row 0, so callers see a plane count of 0 and need no
// null check.
const VideoPixelLayout& GetVideoPixelLayout(uint32_t codecType) {
  return g_layouts[codecType > 12 ? 0 : codecType];
}

const std::wstring& VideoCodecTypeToString(uint32_t type) { return Lookup(g_codecNames, type, Undefined()); }
const std::wstring& VideoColorSpaceToString(uint32_t space) {
  return Lookup(g_colorSpaceNames, space, Undefined());
}
const std::wstring& ChromaSubsamplingToString(uint32_t chroma) {
  return Lookup(g_chromaNames, chroma, Undefined());
}
const std::wstring& VideoPlaneLayoutToString(uint32_t layout) {
  static const std::wstring unused = L"Unused";
  return Lookup(g_arrangementNames, layout, unused);
}
VideoCodecType VideoCodecTypeFromString(const std::wstring& name) {
  return static_cast<VideoCodecType>(Find(g_codecNames, name));
}
VideoColorSpace VideoColorSpaceFromString(const std::wstring& name) {
  return static_cast<VideoColorSpace>(Find(g_colorSpaceNames, name));
}

// The frame rate is a frame duration in seconds, so {1, 25} means 25 frames per second. Codec and
// colour space are cast unchecked, and ComputePlanes may enlarge the width and height given here.
VideoFormat::VideoFormat(int32_t codecType, uint32_t width, uint32_t height, cmn::Rational frameRate,
                         int32_t colorSpace, std::shared_ptr<CodecParameters> parameters)
    : MediaFormat(MediaType::Video),
      codecType_(static_cast<VideoCodecType>(codecType)),
      frameRate_(frameRate),
      width_(width),
      height_(height),
      colorSpace_(static_cast<VideoColorSpace>(colorSpace)),
      parameters_(std::move(parameters)) {
  ComputePlanes();
}

// Needs the codec and size to be set already. For YUV420P at 1279x719 the size becomes 1280x720,
// the planes take 921600, 230400 and 230400 bytes, and the frame 1382400.
void VideoFormat::ComputePlanes() {
  // Cleared before the early returns, so that a format without planes does not keep values from an
  // earlier call.
  frameBytes_ = 0;
  planeCount_ = 0;
  planes_ = {};
  if (!IsVideo() || !IsVideoCodecRaw(codecType_) || width_ == 0 || height_ == 0) return;
  const VideoPixelLayout& layout = GetVideoPixelLayout(codecType_);
  const uint32_t count = layout.planeCount > 4 ? 4 : layout.planeCount;
  if (count == 0) return;
  // Rounding to the largest divisors makes the chroma planes cover the whole picture. With 4:1:0,
  // whose divisors are 4 and 2, a size of 5x3 becomes 8x4.
  uint32_t hmax = 1, vmax = 1;
  for (uint32_t i = 0; i < count; ++i) {
    hmax = std::max(hmax, layout.planes[i].hDivisor);
    vmax = std::max(vmax, layout.planes[i].vDivisor);
  }
  // A size that cannot be rounded up within 32 bits has no planes.
  const uint64_t width = (uint64_t{width_} + hmax - 1) / hmax * hmax;
  const uint64_t height = (uint64_t{height_} + vmax - 1) / vmax * vmax;
  // The check comes before the members are written, so a refused size keeps its original value:
  // 0xFFFFFFFF with divisor 2 would round to 0x100000000.
  if (width > UINT32_MAX || height > UINT32_MAX) return;
  width_ = static_cast<uint32_t>(width);
  height_ = static_cast<uint32_t>(height);
  planeCount_ = count;
  for (uint32_t i = 0; i < count; ++i) {
    const VideoPlaneDesc& desc = layout.planes[i];
    VideoPlane& plane = planes_[i];
    plane.width = DivideUp(width_, desc.hDivisor);
    // Widened before multiplying, since a 32-bit width times 3 or 4 bytes can exceed 32 bits.
    uint64_t line = uint64_t{plane.width} * desc.bytesPerUnit;
    // The rows built above use alignment 1, which adds no padding. An alignment of 16 would take a
    // line of 1284 bytes to 1296.
    if (desc.alignment > 1) line = (line + desc.alignment - 1) / desc.alignment * desc.alignment;
    plane.lineBytes = line;
    plane.height = DivideUp(height_, desc.vDivisor);
    plane.planeBytes = line * plane.height;
    frameBytes_ += plane.planeBytes;
  }
}

// An invalid codec gives an empty string. The trailing spaces are part of the text that the tests
// compare.
std::wstring VideoFormat::ToString() const {
  if (!IsVideoCodecValid(codecType_)) return {};
  std::wostringstream out;
  out << VideoCodecTypeToString(codecType_) << L" " << width_ << L"x" << height_ << L" ";
  if (frameRate_.numerator == 0 || frameRate_.denominator == 0) {
    out << L"*invalid* FPS ";
  } else if (frameRate_.numerator == 1) {
    out << frameRate_.denominator << L"Hz ";
  } else {
    wchar_t text[32];
    // Two significant digits, with # keeping the decimal point: 30000/1001 prints as "30." and
    // 240/2 as "1.2e+02".
    std::swprintf(text, 32, L"%#.2g", static_cast<double>(frameRate_.denominator) / frameRate_.numerator);
    out << text << L"Hz ";
  }
  const VideoPixelLayout& layout = GetVideoPixelLayout(codecType_);
  if (IsVideoCodecRgb(codecType_)) {
    out << L"RGB raster " << layout.planeCount << L"planes " << layout.componentCount << L"components ";
  } else if (IsVideoCodecYuv(codecType_)) {
    out << L"YUV raster " << ChromaSubsamplingToString(layout.chroma) << L" "
        << VideoColorSpaceToString(colorSpace_) << L" " << VideoPlaneLayoutToString(layout.arrangement)
        << L" " << layout.planeCount << L"planes " << layout.componentCount << L"components ";
  } else if (parameters_) {
    // Just compressed codecs get here, since a valid type is RGB, YUV or compressed. Raw formats
    // leave their parameters out of the text.
    const std::wstring text = parameters_->ToString();
    if (!text.empty()) out << L": " << text;
  }
  return out.str();
}

// Writes the size after rounding, so a reader computes the same planes again. The media type is
// not written.
void VideoFormat::ToJson(JSON::Value& json) const {
  json.MakeObject();
  json[L"CodecType"] = VideoCodecTypeToString(codecType_);
  cmn::RationalToJson(frameRate_, json[L"FrameRate"]);
  json[L"Width"] = width_;
  json[L"Height"] = height_;
  json[L"ColorsSp"] = VideoColorSpaceToString(colorSpace_);
  if (parameters_) {
    JSON::Value& pars = json[L"CodecPars"];
    pars.MakeObject();
    parameters_->ToJson(pars);
  }
}

// Missing items become Undefined or zero and the result is still true, so the caller has to check
// IsValid. The tests expect a JSON::Exception for a top-level array or a rate number beyond 32
// bits.
bool VideoFormat::FromJson(const JSON::Value& json) {
  codecType_ = VideoCodecTypeFromString(json.GetWStringOr(L"CodecType", L"Undefined"));
  frameRate_ = {};
  if (const JSON::Value* rate = json.FindItem(L"FrameRate")) {
    // Read into a temporary, so that a refused rate such as [1,2,3] leaves the frame rate at zero.
    cmn::Rational read;
    if (cmn::RationalFromJson(read, *rate)) frameRate_ = read;
  }
  width_ = json.GetUInt32Or(L"Width", 0);
  height_ = json.GetUInt32Or(L"Height", 0);
  colorSpace_ = VideoColorSpaceFromString(json.GetWStringOr(L"ColorsSp", L"Undefined"));
  // CodecPars is not read back, so a format that went through JSON has no parameters.
  parameters_.reset();
  // Has to follow the codec and size reads, because it derives the planes from them and may round
  // the size.
  ComputePlanes();
  return true;
}

}  // namespace media
