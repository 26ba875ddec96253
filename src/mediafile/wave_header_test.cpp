/*
 * Tests header building and parsing on files assembled in memory. Small helpers produce
 * little-endian fields, chunks, format payloads and a whole RIFF form as strings, and a table of
 * named cases combines them. Each case is written to a temporary file, parsed, and compared with
 * the expected result and data position; files meant to be accepted are classified as well.
 */
#include "mediafile/wave_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/file_system.h"
#include "base_testing/temp_folder.h"

namespace {

using testing_support::TempFolder;

// Writes the low byte first and grows the string when needed, with zeros in any gap, so a field
// can be added at the end or overwritten in place.
void Put16(std::string& s, size_t at, uint16_t v) {
  if (s.size() < at + 2) s.resize(at + 2);
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
// Low half first, so 48000 (0xBB80) becomes 80 BB 00 00.
void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}
std::string Le32(uint32_t v) {
  std::string s;
  Put32(s, 0, v);
  return s;
}
// declared lets a case state a size that differs from the payload; its default means the true
// size. The pad byte is added but not counted: "abc" gives 12 bytes with a size field of 3.
std::string Chunk(const std::string& id, const std::string& payload, uint32_t declared = UINT32_MAX) {
  std::string c = id + Le32(declared == UINT32_MAX ? static_cast<uint32_t>(payload.size()) : declared) + payload;
  if (payload.size() & 1) c.push_back('\0');
  return c;
}
// A format chunk payload: tag, 2 channels, 48000 Hz, 16 bits, then the extension bytes.
std::string Fmt(uint16_t tag, const std::string& extension = {}) {
  std::string f;
  Put16(f, 0, tag);
  Put16(f, 2, 2);
  Put32(f, 4, 48000);
  // The byte rate, 48000 frames of 4 bytes, where 4 is 2 channels of 2 bytes.
  Put32(f, 8, 192000);
  Put16(f, 12, 4);
  Put16(f, 14, 16);
  return f + extension;
}
// An extensible or MPEG extension of 24 bytes (format chunk of 40).
std::string Ext24(uint16_t word38, uint32_t guidFirst, bool standardTail) {
  std::string e;
  // The size field does not count itself: 2 + 22 = 24 bytes. The extension begins at file offset
  // 36, which puts word38 at 38 and the GUID at 44.
  Put16(e, 0, 22);
  Put16(e, 2, word38);
  Put32(e, 4, 3);
  Put32(e, 8, guidFirst);
  Put16(e, 12, 0x0000);
  Put16(e, 14, 0x0010);
  const unsigned char tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  e.append(reinterpret_cast<const char*>(tail), 8);
  // Changes just the last GUID byte, so a comparison that stops short of it would miss the
  // difference.
  if (!standardTail) e[23] = 0x72;
  return e;
}
// A RIFF form around the chunks; riffSize given or computed; trailing bytes after the form.
std::string Riff(const std::string& chunks, size_t trailing = 0, int64_t riffSize = -1) {
  // The computed size counts "WAVE" and the chunks but not the trailing bytes: with a 24-byte
  // format chunk and an empty data chunk it is 4 + 24 + 8 = 36.
  std::string file = "RIFF" + Le32(riffSize >= 0 ? static_cast<uint32_t>(riffSize) : static_cast<uint32_t>(4 + chunks.size())) +
                     "WAVE" + chunks;
  file.append(trailing, 'x');
  return file;
}

// kind and isFloat are compared only when ok is true; in refused cases they have no effect.
struct ParseCase {
  const char* name;
  std::string file;
  bool ok;
  uint64_t dataOffset;
  uint64_t dataSize;
  WaveFormatKind kind;
  bool isFloat;
};

TEST(WaveHeader, BuildsTheWritersHeader) {
  WaveHeader h;
  BuildWaveHeader(h, 44, 2, 48000, 2, kWaveTagPcm);
  EXPECT_EQ(0, std::memcmp(h.bytes, "RIFF", 4));
  EXPECT_EQ(36u, h.RiffSize());
  // Checks two neighbouring fields at once, the form type at 8 and the first chunk's id at 12.
  EXPECT_EQ(0, std::memcmp(h.bytes + 8, "WAVEfmt ", 8));
  EXPECT_EQ(16u, h.FormatChunkSize());
  EXPECT_EQ(1, h.FormatTag());
  EXPECT_EQ(2, GetWaveNumChannels(h));
  EXPECT_EQ(48000u, h.SampleRate());
  EXPECT_EQ(4, h.BlockAlign());
  EXPECT_EQ(192000u, h.ByteRate());
  EXPECT_EQ(16, GetWaveBitsPerSample(h));
  EXPECT_EQ(0, std::memcmp(h.bytes + 36, "data", 4));
  EXPECT_EQ(0u, h.WriterDataSize());
  // 1000 frames of 4 bytes make 4000, and the RIFF size adds the 36 header bytes that follow it.
  SetWaveDataFrames(h, 1000);
  EXPECT_EQ(4000u, h.WriterDataSize());
  EXPECT_EQ(4036u, h.RiffSize());
  // 24-bit stereo: 3 bytes a sample; float gets tag 3.
  BuildWaveHeader(h, 44, 2, 44100, 3, kWaveTagFloat);
  EXPECT_EQ(6, h.BlockAlign());
  EXPECT_EQ(24, GetWaveBitsPerSample(h));
  EXPECT_EQ(6u, GetWaveFrameBytes(h));
  EXPECT_TRUE(IsWaveFloatFormat(h));
}

TEST(WaveHeader, ParsesAndClassifiesFiles) {
  const std::string pcm = Chunk("fmt ", Fmt(1));
  const std::string data4 = Chunk("data", "abcd");
  // The 18-byte payload ends in an extension size, which the parser accepts only when it is 0.
  std::string fmt18 = Fmt(1);
  Put16(fmt18, 16, 0);
  std::string fmt18Bad = Fmt(1);
  Put16(fmt18Bad, 16, 2);
  std::string mp3Ext;  // tag 0x55: 12 extension bytes (format chunk of 30), extension size 12
  Put16(mp3Ext, 0, 12);
  // 2 size bytes and 12 zeros, which with the 16 basic bytes make the format chunk of 30.
  mp3Ext.resize(14, '\0');
  const std::string canonical = Riff(pcm + Chunk("data", ""));
  // An accepted file's data offset is 20 plus the format payload plus 8: 44 for 16, 46 for 18, 58
  // for 30 and 68 for 40. The odd LIST chunk adds 8 + 5 + 1 = 14 to 44, also 58. The odd data case
  // declares 39 with 40 bytes following, so the pad byte is left out; the oversized case declares
  // 42 with only 40 there. The extensible file with the other GUID still parses and is turned down
  // only by its kind.
  const ParseCase cases[] = {
      {"canonical, no frames", canonical, true, 44, 0, WaveFormatKind::Pcm, false},
      {"odd data and pad byte", Riff(pcm + Chunk("data", "abc"), 0, 4 + 24 + 11), true, 44, 3, WaveFormatKind::Pcm, false},
      {"16 trailing bytes", Riff(pcm + data4, 16), true, 44, 4, WaveFormatKind::Pcm, false},
      {"17 trailing bytes", Riff(pcm + data4, 17), false, 0, 0, WaveFormatKind::Pcm, false},
      {"RIFF size past the file", Riff(pcm + data4, 0, 4 + 24 + 12 + 2), false, 0, 0, WaveFormatKind::Pcm, false},
      {"fmt 18, extension 0", Riff(Chunk("fmt ", fmt18) + data4), true, 46, 4, WaveFormatKind::Pcm, false},
      {"fmt 18, extension 2", Riff(Chunk("fmt ", fmt18Bad) + data4), false, 0, 0, WaveFormatKind::Pcm, false},
      {"odd LIST chunk skipped", Riff(pcm + Chunk("LIST", "INFOx") + data4), true, 58, 4, WaveFormatKind::Pcm, false},
      {"no data chunk", Riff(pcm + Chunk("LIST", "INFO")), false, 0, 0, WaveFormatKind::Pcm, false},
      {"data larger than the file kept", Riff(pcm + Chunk("data", "", 1000)), true, 44, 1000, WaveFormatKind::Pcm, false},
      {"not RIFF", "RIFX" + canonical.substr(4), false, 0, 0, WaveFormatKind::Pcm, false},
      {"not WAVE", canonical.substr(0, 8) + "AVI " + canonical.substr(12), false, 0, 0, WaveFormatKind::Pcm, false},
      {"short file", canonical.substr(0, 11), false, 0, 0, WaveFormatKind::Pcm, false},
      {"float", Riff(Chunk("fmt ", Fmt(3)) + data4), true, 44, 4, WaveFormatKind::Pcm, true},
      {"unknown tag", Riff(Chunk("fmt ", Fmt(2)) + data4), false, 0, 0, WaveFormatKind::Unsupported, false},
      {"MPEG head layer 4", Riff(Chunk("fmt ", Fmt(0x50, Ext24(4, 0, true))) + data4), true, 68, 4,
       WaveFormatKind::MpegLayer3, false},
      {"MPEG head layer 2", Riff(Chunk("fmt ", Fmt(0x50, Ext24(2, 0, true))) + data4), true, 68, 4,
       WaveFormatKind::Mpeg, false},
      {"MPEG layer 3 tag", Riff(Chunk("fmt ", Fmt(0x55, mp3Ext)) + data4), true, 58, 4, WaveFormatKind::MpegLayer3,
       false},
      {"extensible PCM", Riff(Chunk("fmt ", Fmt(0xFFFE, Ext24(16, 1, true))) + data4), true, 68, 4,
       WaveFormatKind::Pcm, false},
      {"extensible float", Riff(Chunk("fmt ", Fmt(0xFFFE, Ext24(32, 3, true))) + data4), true, 68, 4,
       WaveFormatKind::Pcm, true},
      {"extensible, other GUID", Riff(Chunk("fmt ", Fmt(0xFFFE, Ext24(16, 1, false))) + data4), true, 68, 4,
       WaveFormatKind::Unsupported, false},
      {"extensible, short format chunk", Riff(Chunk("fmt ", Fmt(0xFFFE)) + data4), false, 0, 0,
       WaveFormatKind::Unsupported, false},
  };
  TempFolder folder;
  fs::FSRef fsRef;
  for (const ParseCase& c : cases) {
    // Adds the case name to failure messages, since all cases share the same checks.
    SCOPED_TRACE(c.name);
    folder.Write("t.wav", c.file);
    std::unique_ptr<fs::IFile> file(fsRef->OpenFile(folder.File("t.wav").c_str(), fs::OpenRead, 0));
    ASSERT_TRUE(file);
    WaveHeader h;
    // A value no case expects, so a parser that failed without clearing the offset would be
    // caught.
    h.dataOffset = 99;
    EXPECT_EQ(c.ok, ParseWaveHeader(h, file.get()));
    EXPECT_EQ(c.dataOffset, h.dataOffset);
    EXPECT_EQ(c.dataSize, h.dataSize);
    if (c.ok) {
      EXPECT_EQ(c.kind, GetWaveFormatKind(h));
      EXPECT_EQ(c.isFloat, IsWaveFloatFormat(h));
    }
  }
}

}  // namespace
