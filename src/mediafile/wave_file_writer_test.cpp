/*
 * Runs the WAVE writers and the raw file writer against files in a temporary folder. The writers
 * live in inner blocks or are reset, because the header gets its final sizes when they are
 * destroyed and the file is read back after that. Results are checked as plain byte lengths and
 * through ParseWaveHeader, which holds writer and parser to one layout.
 */
#include "mediafile/wave_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base_testing/temp_folder.h"
#include "mediafile/file_writer.h"
#include "mediafile/wave_file_writer2.h"
#include "mediafile/wave_header.h"

namespace {

using testing_support::TempFolder;

WaveHeader ReadHeader(const std::string& path) {
  WaveHeader h;
  std::unique_ptr<fs::IFile> file(fs::FSRef()->OpenFile(path.c_str(), fs::OpenRead, 0));
  // A failed open or parse is recorded but does not stop the test, so the caller's own checks
  // still run on the returned header.
  EXPECT_TRUE(file && ParseWaveHeader(h, file.get())) << path;
  return h;
}

TEST(WaveFileWriter2, HeaderIsRightWhenDestroyed) {
  TempFolder folder;
  std::vector<uint8_t> frames(4003);
  // The step of 7 is odd, so the values repeat only after 256 bytes and a shifted copy fails the
  // comparison below.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<uint8_t>(i * 7);
  {
    auto writer = RIFF::WaveFileWriter2::Create(folder.WFile("a.wav"));
    ASSERT_TRUE(writer->Open(48000, 2, 16, false));
    EXPECT_TRUE(writer->Write(frames.data(), 4003));  // 1000 whole frames, 3 bytes left out
    EXPECT_TRUE(writer->Flush());
  }
  const std::string bytes = folder.Read("a.wav");
  // 44 header bytes plus 1000 frames of 4 bytes; the RIFF size leaves out the first 8 bytes, so it
  // is 4036.
  ASSERT_EQ(4044u, bytes.size());
  WaveHeader h = ReadHeader(folder.File("a.wav"));
  EXPECT_EQ(4036u, h.RiffSize());
  EXPECT_EQ(4000u, h.dataSize);
  EXPECT_EQ(44u, h.dataOffset);
  EXPECT_EQ(0, std::memcmp(bytes.data() + 44, frames.data(), 4000));

  { ASSERT_TRUE(RIFF::WaveFileWriter2::Create(folder.WFile("empty.wav"))->Open(48000, 2, 16, false)); }
  // The temporary writer above is gone at the end of its statement, leaving a header alone: 44 - 8
  // = 36.
  ASSERT_EQ(44u, folder.Read("empty.wav").size());
  h = ReadHeader(folder.File("empty.wav"));
  EXPECT_EQ(36u, h.RiffSize());
  EXPECT_EQ(0u, h.dataSize);
}

TEST(WaveFileWriter2, RefusesBeforeOpenAndInMissingFolders) {
  TempFolder folder;
  const uint8_t frame[4] = {};
  {
    auto writer = RIFF::WaveFileWriter2::Create(folder.WFile("never.wav"));
    EXPECT_FALSE(writer->Write(frame, 4));
  }
  // Only Open creates the file, so a refused write leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(folder.File("never.wav")));
  auto missing = RIFF::WaveFileWriter2::Create(folder.WFile("no/such.wav"));
  EXPECT_FALSE(missing->Open(48000, 2, 16, false));
  EXPECT_FALSE(missing->Write(frame, 4));
  // Construction returns no result, so the bad path has to show in Write and Flush.
  media::FileWriter raw(folder.WFile("no/such.raw"));
  EXPECT_FALSE(raw.Write(frame, 4));
  EXPECT_FALSE(raw.Flush());
}

TEST(WaveFileWriter2, FormatsAndTruncation) {
  TempFolder folder;
  // The old contents are longer than what is written below, so bytes that survive the truncation
  // would show in the sizes.
  folder.Write("x.wav", std::string(1000, 'z'));
  folder.Write("x.raw", std::string(1000, 'z'));
  // Twelve bytes are two frames of 24-bit stereo at 2 * 3 bytes each, which makes the file 44 + 12
  // = 56 bytes.
  const uint8_t six[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  {
    auto writer = RIFF::WaveFileWriter2::Create(folder.WFile("x.wav"));
    ASSERT_TRUE(writer->Open(44100, 2, 24, false));
    EXPECT_TRUE(writer->Write(six, sizeof six));
    media::FileWriter raw(folder.WFile("x.raw"));
    // The raw writer knows no frames, so an odd length is kept whole.
    EXPECT_TRUE(raw.Write(six, 5));
    EXPECT_EQ(5u, raw.GetBytesWritten());
  }
  EXPECT_EQ(56u, folder.Read("x.wav").size());
  WaveHeader h = ReadHeader(folder.File("x.wav"));
  EXPECT_EQ(6, h.BlockAlign());
  EXPECT_EQ(12u, h.dataSize);
  EXPECT_EQ(std::string("\x01\x02\x03\x04\x05", 5), folder.Read("x.raw"));

  { ASSERT_TRUE(RIFF::WaveFileWriter2::Create(folder.WFile("f.wav"))->Open(48000, 1, 32, true)); }
  h = ReadHeader(folder.File("f.wav"));
  EXPECT_EQ(3, h.FormatTag());
  EXPECT_TRUE(IsWaveFloatFormat(h));
}

TEST(WaveFileWriterPcm, RefusesWritesPastTheHeaderSizes) {
  TempFolder folder;
  auto writer = RIFF::WaveFileWriterPcm::Create();
  ASSERT_TRUE(writer->Open(folder.File("big.wav"), 48000, 8, 32, false, 0));
  // 32 bytes a frame: 2^27 frames would make the file pass 4 GiB; nothing is written.
  static const uint8_t frame[32] = {};
  EXPECT_FALSE(writer->WriteFrames(frame, 1u << 27));
  // A refusal leaves the writer usable. The final 44 + 32 = 76 bytes show that the refused frames
  // left no data in the file.
  EXPECT_TRUE(writer->WriteFrames(frame, 1));
  EXPECT_EQ(8, writer->GetNumChannels());
  EXPECT_EQ(48000u, writer->GetSampleRate());
  EXPECT_EQ(32, writer->GetBitsPerSample());
  EXPECT_FALSE(writer->IsFloat());
  // Destroys the writer so that the file is finished before it is measured.
  writer.reset();
  EXPECT_EQ(76u, folder.Read("big.wav").size());
}

}  // namespace
