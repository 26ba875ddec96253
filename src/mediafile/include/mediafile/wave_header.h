#pragma once
// The RIFF WAVE header: the 44 bytes the writers put at the start of a file, and the reader's
// validation of a file's header with the walk to its "data" chunk. Numbers are little-endian.
#include <cstdint>

namespace fs {
class IFile;
}

// The first 60 bytes of a WAVE file as they lie in it; the writer uses the first 44. The data
// offset and size are set by ParseWaveHeader.
struct WaveHeader {
  static constexpr uint32_t kWriterSize = 44;
  static constexpr uint32_t kReadSize = 60;
  uint8_t bytes[kReadSize] = {};
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;

  uint16_t U16(uint32_t offset) const {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  }
  uint32_t U32(uint32_t offset) const {
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
  }
  void SetU16(uint32_t offset, uint16_t v) {
    bytes[offset] = static_cast<uint8_t>(v);
    bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
  }
  void SetU32(uint32_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Four ASCII bytes at the offset equal the identifier.
  bool HasId(uint32_t offset, const char id[4]) const;

  uint32_t RiffSize() const { return U32(4); }
  uint32_t FormatChunkSize() const { return U32(16); }
  uint16_t FormatTag() const { return U16(20); }
  uint32_t SampleRate() const { return U32(24); }
  uint32_t ByteRate() const { return U32(28); }
  uint16_t BlockAlign() const { return U16(32); }
  uint32_t WriterDataSize() const { return U32(40); }
};

enum class WaveFormatKind : int { Unsupported = 0, Pcm = 1, Mpeg = 2, MpegLayer3 = 3 };

inline constexpr uint16_t kWaveTagPcm = 1;
inline constexpr uint16_t kWaveTagFloat = 3;
inline constexpr uint16_t kWaveTagMpeg = 0x50;
inline constexpr uint16_t kWaveTagMpegLayer3 = 0x55;
inline constexpr uint16_t kWaveTagExtensible = 0xFFFE;

// Fills the writer's 44 bytes: RIFF size total - 8, data size total - 44, block align
// channels x bytes per sample (16 bits), byte rate block align x rate.
WaveHeader& BuildWaveHeader(WaveHeader& header, uint32_t totalFileSize, uint16_t channels, uint32_t sampleRate,
                            uint16_t bytesPerSample, uint16_t formatTag);
// Data size = frames x block align, RIFF size = data size + 36.
void SetWaveDataFrames(WaveHeader& header, uint32_t frames);
// Validates the file and finds its data chunk; on failure the data offset and size are 0. The file
// is neither closed nor written.
bool ParseWaveHeader(WaveHeader& header, fs::IFile* file);
WaveFormatKind GetWaveFormatKind(const WaveHeader& header);
bool IsWaveFloatFormat(const WaveHeader& header);
uint16_t GetWaveBitsPerSample(const WaveHeader& header);
uint16_t GetWaveNumChannels(const WaveHeader& header);
// ((bits + 7) / 8) x channels; the readers never use the block align or byte rate fields.
uint32_t GetWaveFrameBytes(const WaveHeader& header);
