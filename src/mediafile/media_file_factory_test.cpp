/*
 * Checks that library start-up leaves a factory with both creators in place, and that a creator
 * judges a file by name before content. The tests also pin the ownership rule: success empties the
 * caller's pointer, while a refusal before construction leaves the file open for another creator.
 * Inputs are generated and written to a temporary folder.
 */
#include "mediafile/media_file_factory.h"

#include <gtest/gtest.h>

#include <string>

#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "media/library_init.h"
#include "mediafile/media_file.h"
#include "mediafile_testing/media_file_kit.h"

namespace media {
namespace {

using namespace mediafile_testing;

TEST(MediaFileFactoryTest, TheInitStepSurvivesStaticLinking) {
  // Kept in scope for the whole test, because the factory is read through a plain pointer.
  impl::LibraryInitTerm library;
  const MediaFileFactory* factory = GetMediaFileFactory();
  ASSERT_TRUE(factory);
  ASSERT_EQ(factory->GetCreators().size(), 2u);
  EXPECT_EQ(factory->GetCreators()[0], &CreateRiffWaveAudioFile);
  EXPECT_EQ(factory->GetCreators()[1], &CreateMpegV1AudioFile);
}

TEST(MediaFileFactoryTest, CreatorsMatchTheNameThenTheContent) {
  testing_support::TempFolder folder;
  const std::string wave = WaveBytes(PcmFmt(1, 1, 8000, 16), Pcm16Tone(800, 1, 8000, 100));
  const std::string mp3 = EncodeMpeg(3, 44100, 2, 128, 10);
  const struct {
    const char* name;
    // Refers to wave or mp3 above, which outlive the table.
    const std::string& bytes;
    MediaFileCreator creator;
    bool opens;
  } cases[] = {
      {"a.wav", wave, &CreateRiffWaveAudioFile, true},  {"A.WAV", wave, &CreateRiffWaveAudioFile, true},
      {"x.Wav", wave, &CreateRiffWaveAudioFile, true},  {"wav", wave, &CreateRiffWaveAudioFile, false},
      {"a_wav", wave, &CreateRiffWaveAudioFile, false}, {"a.mp3", wave, &CreateRiffWaveAudioFile, false},
      {"a.mp3", mp3, &CreateMpegV1AudioFile, true},     {"B.MP2", mp3, &CreateMpegV1AudioFile, true},
      {"a.wav", mp3, &CreateMpegV1AudioFile, false},    {"mp3", mp3, &CreateMpegV1AudioFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(c.name);
    WriteFile(path, c.bytes);
    std::unique_ptr<fs::IFile> file = OpenRead(path);
    ASSERT_TRUE(file);
    // The full path serves as the name, so the extension has to be found at the end of a path too.
    std::shared_ptr<IMediaFile> f = c.creator(file, cmn::Utf8ToWide(path), c.bytes.size());
    EXPECT_EQ(f != nullptr, c.opens);
    // A name that does not match leaves the file with the caller.
    EXPECT_EQ(file == nullptr, c.opens);
    if (f) EXPECT_EQ(f->GetName(), cmn::Utf8ToWide(path));
  }
}

TEST(MediaFileFactoryTest, AWaveNameOverOtherContentLeavesTheFileUsable) {
  testing_support::TempFolder folder;
  const std::string mp3 = EncodeMpeg(3, 44100, 2, 128, 10);
  WriteFile(folder.File("song.wav"), mp3);
  std::unique_ptr<fs::IFile> file = OpenRead(folder.File("song.wav"));
  EXPECT_FALSE(CreateRiffWaveAudioFile(file, L"song.wav", mp3.size()));
  ASSERT_TRUE(file);
  // The refused header parse may have moved the read position, so rewind before comparing the
  // first bytes.
  ASSERT_TRUE(file->Seek(0, 0));
  char head[4] = {};
  uint32_t got = 0;
  ASSERT_TRUE(file->Read(head, 4, &got));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(head, 4), mp3.substr(0, 4));
  // The MPEG creator then takes it, by its own name rule only.
  EXPECT_FALSE(CreateMpegV1AudioFile(file, L"song.wav", mp3.size()));
  EXPECT_TRUE(CreateMpegV1AudioFile(file, L"song.mp3", mp3.size()));
  EXPECT_FALSE(file);
  // The MP3 object accepted above was a temporary and is gone by the end of its own statement.
  EXPECT_EQ(MediaFile::GetUsageCount(), 0);
}

}  // namespace
}  // namespace media
