/*
 * Builds, updates, parses and classifies WAVE headers held as raw bytes. BuildWaveHeader and
 * SetWaveDataFrames handle the fixed 44-byte layout of the writers, while ParseWaveHeader accepts
 * more format chunks and walks the chunks after them to find the data. The format chunk must come
 * first, because the classifying functions read its fields at fixed offsets from the start of the
 * file.
 */
#include "mediafile/wave_header.h"

#include <cstring>

#include "base/file_system.h"

namespace {

constexpr uint8_t kGuidTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The extensible sub-format is the standard base GUID with first field 1 or 3.
bool HasStandardSubFormat(const WaveHeader& h) {
  // The format payload starts at 20 and the GUID 24 bytes into it, hence 44.
  const uint32_t first = h.U32(44);
  return (first == 1 || first == 3) && h.U16(48) == 0x0000 && h.U16(50) == 0x0010 &&
         std::memcmp(h.bytes + 52, kGuidTail, sizeof kGuidTail) == 0;
}

}  // namespace

bool WaveHeader::HasId(uint32_t offset, const char id[4]) const {
  return std::memcmp(bytes + offset, id, 4) == 0;
}

// total is the size of the whole file and must be at least 44, or the sizes wrap; 44 gives a RIFF
// size of 36 and no data.
WaveHeader& BuildWaveHeader(WaveHeader& h, uint32_t total, uint16_t channels, uint32_t sampleRate,
                            uint16_t bytesPerSample, uint16_t formatTag) {
  std::memcpy(h.bytes, "RIFF", 4);
  h.SetU32(4, total - 8);
  std::memcpy(h.bytes + 8, "WAVE", 4);
  std::memcpy(h.bytes + 12, "fmt ", 4);
  h.SetU32(16, 16);
  h.SetU16(20, formatTag);
  h.SetU16(22, channels);
  h.SetU32(24, sampleRate);
  // Channels times bytes must fit 16 bits, and the byte rate builds on the result: 2 * 3 = 6, and
  // 6 * 44100 = 264600.
  const uint16_t blockAlign = static_cast<uint16_t>(static_cast<uint32_t>(channels) * bytesPerSample);
  h.SetU32(28, static_cast<uint32_t>(blockAlign) * sampleRate);
  h.SetU16(32, blockAlign);
  h.SetU16(34, static_cast<uint16_t>(bytesPerSample * 8));
  std::memcpy(h.bytes + 36, "data", 4);
  h.SetU32(40, total - 44);
  return h;
}

// Fits only the 44-byte layout, and the data size plus 36 must fit 32 bits. 1000 frames of 4 bytes
// give 4000 and 4036.
void SetWaveDataFrames(WaveHeader& h, uint32_t frames) {
  const uint32_t data = frames * h.BlockAlign();
  h.SetU32(40, data);
  h.SetU32(4, data + 36);
}

// On failure the data offset and size are zero, though the header bytes may have changed. On
// success the file stands at the first data byte.
bool ParseWaveHeader(WaveHeader& h, fs::IFile* file) {
  h.dataOffset = 0;
  h.dataSize = 0;
  if (!file) return false;
  uint64_t fileSize = 0;
  if (!file->GetSize(&fileSize) || fileSize == 0) return false;
  if (!file->Seek(0, 0)) return false;
  // Fields beyond the end of a short file then read as zero.
  std::memset(h.bytes, 0, sizeof h.bytes);
  uint32_t n = 0;
  if (!file->Read(h.bytes, WaveHeader::kReadSize, &n)) return false;
  if (n < 12 || !h.HasId(0, "RIFF") || !h.HasId(8, "WAVE")) return false;

  uint32_t r = h.RiffSize();
  // Allows for a RIFF size that leaves out the final pad byte: 39 in a file of 48 bytes becomes
  // 40, which is 48 - 8.
  if ((r & 1) && !(fileSize & 1)) ++r;
  const uint64_t s = fileSize - 8;
  if (r > s) return false;
  // Up to 16 bytes may follow the form: with a RIFF size of 40, a file of 64 bytes passes and one
  // of 65 does not.
  if (static_cast<uint32_t>(r + 16) < s) return false;

  if (n < 20 || !h.HasId(12, "fmt ")) return false;
  if (n < 36) return false;
  const uint32_t f = h.FormatChunkSize();
  switch (h.FormatTag()) {
    case kWaveTagPcm:
    case kWaveTagFloat:
      if (!(f == 16 || (f == 18 && h.U16(36) == 0))) return false;
      break;
    case kWaveTagMpeg:
    case kWaveTagExtensible:
      // The bytes read must cover the whole format chunk: 20 + 40 = 60 here, 20 + 30 = 50 below.
      if (f != 40 || n < 60) return false;
      break;
    case kWaveTagMpegLayer3:
      if (f != 30 || n < 50) return false;
      break;
    default:
      return false;
  }

  uint64_t p = static_cast<uint64_t>(f) + 20;
  for (;;) {
    // Chunks start at even offsets: a 5-byte chunk at 36 ends at 49, so the next is read at 50.
    // Each round moves on by at least 8, so a file without data ends in a short read.
    if (p & 1) ++p;
    if (p > static_cast<uint64_t>(INT64_MAX) || !file->Seek(static_cast<int64_t>(p), 0)) return false;
    uint8_t chunk[8];
    uint32_t got = 0;
    if (!file->Read(chunk, sizeof chunk, &got) || got < sizeof chunk) return false;
    const uint32_t size = static_cast<uint32_t>(chunk[4]) | (static_cast<uint32_t>(chunk[5]) << 8) |
                          (static_cast<uint32_t>(chunk[6]) << 16) | (static_cast<uint32_t>(chunk[7]) << 24);
    if (std::memcmp(chunk, "data", 4) == 0) {
      h.dataOffset = p + 8;
      // Kept as declared, even when the file holds fewer bytes, so readers must not take it as the
      // amount present.
      h.dataSize = size;
      return true;
    }
    p += 8 + static_cast<uint64_t>(size);
  }
}

WaveFormatKind GetWaveFormatKind(const WaveHeader& h) {
  switch (h.FormatTag()) {
    case kWaveTagPcm:
    case kWaveTagFloat:
      return WaveFormatKind::Pcm;
    case kWaveTagMpeg:
      return h.U16(38) == 4 ? WaveFormatKind::MpegLayer3 : WaveFormatKind::Mpeg;
    case kWaveTagMpegLayer3:
      return WaveFormatKind::MpegLayer3;
    case kWaveTagExtensible:
      return HasStandardSubFormat(h) ? WaveFormatKind::Pcm : WaveFormatKind::Unsupported;
    default:
      return WaveFormatKind::Unsupported;
  }
}

// For an extensible header only the first GUID field is looked at; GetWaveFormatKind checks the
// rest.
bool IsWaveFloatFormat(const WaveHeader& h) {
  return h.FormatTag() == kWaveTagFloat || (h.FormatTag() == kWaveTagExtensible && h.U32(44) == 3);
}

uint16_t GetWaveBitsPerSample(const WaveHeader& h) { return h.U16(34); }
uint16_t GetWaveNumChannels(const WaveHeader& h) { return h.U16(22); }

// Worked out from bits and channels, not from the stored block size: 24-bit stereo gives 3 * 2 =
// 6.
uint32_t GetWaveFrameBytes(const WaveHeader& h) {
  return static_cast<uint32_t>((GetWaveBitsPerSample(h) + 7) / 8) * GetWaveNumChannels(h);
}
