/*
 * Builds small media files as byte strings and opens them for the tests. A format function returns
 * a chunk body, WaveBytes joins it with data from Pcm16Tone or EncodeMpeg, and WriteFile stores
 * the result for OpenRead or OpenMediaFile. Failed encoding, opening or commands come back as an
 * empty string, null or false, so callers have to check.
 */
#include "mediafile_testing/media_file_kit.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "base/string_utils.h"
#include "media/library_init.h"
#include "media/mpeg_encoder.h"
#include "media/mpeg_encoder_params.h"
#include "mediafile/media_file_factory.h"

namespace mediafile_testing {

// The braces list two characters, so zero bytes are kept as part of the string.
std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16)); }

namespace {

std::string Common(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits) {
  return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) + Le16(bits);
}

}  // namespace

std::string PcmFmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return Common(tag, channels, rate, static_cast<uint16_t>(channels * ((bits + 7) / 8)), bits);
}

std::string ExtensibleFmt(uint16_t channels, uint32_t rate, uint16_t containerBits, uint16_t validBits,
                          uint32_t subFormat) {
  // The bytes begin with zero, so the length 12 is passed explicitly below; a plain conversion to
  // a string would stop at once.
  static const char kTail[] = "\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
  return Common(0xFFFE, channels, rate, static_cast<uint16_t>(channels * containerBits / 8), containerBits) +
         Le16(22) + Le16(validBits) + Le32(channels == 1 ? 4 : 3) + Le32(subFormat) + std::string(kTail, 12);
}

std::string MpegFmt(uint16_t channels, uint32_t rate, uint16_t headLayer) {
  // cbSize 22: head layer, bit rate, mode, mode extension, emphasis, flags, two time stamps.
  return Common(0x50, channels, rate, 1, 0) + Le16(22) + Le16(headLayer) + Le32(128000) +
         Le16(channels == 1 ? 8 : 1) + Le16(0) + Le16(1) + Le16(0x10) + Le32(0) + Le32(0);
}

std::string MpegLayer3Fmt(uint16_t channels, uint32_t rate) {
  // cbSize 12: id, flags, block size, frames per block, codec delay.
  return Common(0x55, channels, rate, 1, 0) + Le16(12) + Le16(1) + Le32(2) + Le16(418) + Le16(1) + Le16(1393);
}

std::string WaveBytes(const std::string& fmtBody, const std::string& data, int64_t declaredData) {
  std::string fmt = "fmt " + Le32(static_cast<uint32_t>(fmtBody.size())) + fmtBody;
  // Chunks start at even offsets. The pad byte is added after the size was written, so the size
  // field does not count it.
  if (fmt.size() & 1) fmt.push_back('\0');
  const uint32_t declared = declaredData < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(declaredData);
  // With a 16-byte format body the samples begin at byte 44 of the file: 12 + 8 + 16 + 8. Tests
  // that cut or rewind files rely on this.
  std::string body = "WAVE" + fmt + "data" + Le32(declared) + data;
  if (data.size() & 1) body.push_back('\0');
  // This size counts the bytes really present, even when declaredData makes the data chunk claim
  // more.
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

std::string Pcm16Tone(uint32_t frames, uint16_t channels, uint32_t rate, double hz) {
  std::string out;
  // Widening frames first makes the product a size_t and keeps it from wrapping at 32 bits.
  out.reserve(size_t{frames} * channels * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    const double s = 10000.0 * std::sin(2 * M_PI * hz * i / rate);
    for (uint16_t c = 0; c < channels; ++c) out += Le16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s) + c)));
  }
  return out;
}

std::string EncodeMpeg(int layer, int rate, int channels, int kbps, int frames, double hz) {
  // Declared before the encoder, so it is destroyed after it.
  media::impl::LibraryInitTerm library;
  MpegEncoderParams p(layer);
  p.InputSampleRate = rate;
  p.Mode = channels == 1 ? 3 : 0;
  p.Bitrate = kbps;
  p.Flags = MpegEncoderParams::kCbr;
  std::unique_ptr<MPEG::Encoder> e(MPEG::Encoder::Create(p));
  if (!e) return {};
  const int spf = layer == 3 && rate < 32000 ? 576 : 1152;
  const size_t total = static_cast<size_t>(spf) * frames;
  std::string out;
  std::vector<int16_t> pcm(1024 * channels);
  std::vector<uint8_t> buf;
  for (size_t done = 0; done < total;) {
    // Input goes in blocks of 1024 whatever the frame size, and the last block may be shorter: 20
    // frames of 1152 are 23040 samples, 22 full blocks and one of 512.
    const size_t n = std::min<size_t>(1024, total - done);
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        pcm[i * channels + c] = static_cast<int16_t>(std::lround(10000.0 * std::sin(2 * M_PI * hz * (done + i) / rate)));
    buf.resize(e->GetMaxOutputBytes(n));
    size_t written = 0;
    if (e->EncodeInt16Interleaved(pcm.data(), n, buf.data(), buf.size(), &written) != MPEG::kCodeOk) return {};
    out.append(reinterpret_cast<const char*>(buf.data()), written);
    done += n;
  }
  // The encoder can still hold samples after the last block, so the stream is complete only once
  // Flush has added its output.
  buf.resize(e->GetMaxOutputBytes(4096));
  size_t written = 0;
  e->Flush(buf.data(), buf.size(), &written);
  out.append(reinterpret_cast<const char*>(buf.data()), written);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed before the function returns and
  // can be reopened at once.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<fs::IFile> OpenRead(const std::string& path) {
  return std::unique_ptr<fs::IFile>(fs::FSRef()->OpenFile(cmn::Utf8ToWide(path).c_str(), fs::OpenRead, 0));
}

std::shared_ptr<media::IMediaFile> OpenMediaFile(const std::string& path) {
  media::impl::LibraryInitTerm library;
  const media::MediaFileFactory* factory = media::GetMediaFileFactory();
  if (!factory) return nullptr;
  std::unique_ptr<fs::IFile> file = OpenRead(path);
  uint64_t size = 0;
  if (!file || !file->GetSize(&size)) return nullptr;
  for (media::MediaFileCreator create : factory->GetCreators()) {
    // Creators get the pointer itself and may take the file over. Once one has done so without
    // returning a reader, nothing is left to offer the next.
    if (!file) break;
    if (auto f = create(file, cmn::Utf8ToWide(path), size)) return f;
  }
  return nullptr;
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace mediafile_testing
