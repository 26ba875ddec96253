/*
 * Checks tag stripping, frame reading, seeking and alignment on files built in memory and written
 * to a temporary folder. The helpers build tags with chosen sizes around an encoded stream, so the
 * expected offsets follow from simple sums. Most fixture tests construct MpegV1AudioFile directly,
 * which leaves the tag sizes readable even when opening fails. Reading everything back and
 * comparing it with the encoder's bytes shows that frames come out still encoded, with no tag
 * bytes among them.
 */
#include "mediafile/mpeg_v1_audio_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "mediafile_testing/media_file_kit.h"

namespace media {
namespace {

using namespace mediafile_testing;

// Builds a tag of bodySize + 10 bytes. The size is spread over four 7-bit bytes, so 300 is stored
// as 0, 0, 2, 44. Zero bytes are appended as single characters because a C string literal would
// end at the first of them.
std::string Id3v2(uint32_t bodySize, char fill = 'i') {
  std::string h = "ID3";
  h += '\x03';
  h += '\x00';
  h += '\x00';
  for (int shift : {21, 14, 7, 0}) h += static_cast<char>((bodySize >> shift) & 0x7F);
  return h + std::string(bodySize, fill);
}

// The size covers the filler and the closing block but not the opening one: ApeTag(1000) is 32 +
// 968 + 32 = 1032 bytes long. It must be at least 32, or the unsigned subtraction wraps.
std::string ApeTag(uint32_t size) {
  auto block = [size](uint32_t flags) {
    return "APETAGEX" + Le32(2000) + Le32(size) + Le32(1) + Le32(flags) + std::string(8, '\0');
  };
  return block(0xA0000000) + std::string(size - 32, 'a') + block(0x80000000);
}

// The body length includes the 11-character opening marker, so it must be at least 11. With six
// digits the result is body + 15 bytes. The digits are passed separately so that a test can make
// them invalid.
std::string Lyrics3(const std::string& digits, size_t body) {
  return "LYRICSBEGIN" + std::string(body - 11, 'l') + digits + "LYRICS200";
}

std::string Id3v1() { return "TAG" + std::string(125, 't'); }

class MpegV1AudioFileTest : public ::testing::Test {
 protected:
  // Rewrites the file when a name is reused, and returns the object whether or not it opened, so
  // callers check IsOpened themselves.
  std::shared_ptr<MpegV1AudioFile> Construct(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.File(name);
    WriteFile(path, bytes);
    std::unique_ptr<fs::IFile> file = OpenRead(path);
    uint64_t size = 0;
    file->GetSize(&size);
    return std::make_shared<MpegV1AudioFile>(std::move(file), cmn::Utf8ToWide(path), size);
  }
  static std::string ReadAll(MpegV1AudioFile& f) {
    std::string all;
    // An empty handle ends the loop, whether it means the end of the data or a refused read.
    for (AudioBufferHandle b = f.ReadAudioBuffer(0); b; b = f.ReadAudioBuffer(0))
      all.append(reinterpret_cast<const char*>(b->GetData()), b->GetDataSize());
    return all;
  }

  testing_support::TempFolder folder_;
  const std::string mp3_ = EncodeMpeg(3, 44100, 2, 128, 80);
};

TEST_F(MpegV1AudioFileTest, CutsEveryTagAndReadsTheFramesBetweenThem) {
  ASSERT_FALSE(mp3_.empty());
  const std::string head = Id3v2(300) + Id3v2(50);
  // From the back, the tags must come off in the order ID3v1, Lyrics3, APE, since each one is
  // looked for where the previous one began.
  auto f = Construct("t.mp3", head + mp3_ + ApeTag(1000) + Lyrics3("000100", 100) + Id3v1());
  ASSERT_TRUE(f->IsOpened());
  EXPECT_EQ(f->GetId3v2Size(), 370u);
  EXPECT_EQ(f->GetApeSize(), 1032u);
  EXPECT_EQ(f->GetLyrics3Size(), 115u);
  EXPECT_EQ(f->GetId3v1Size(), 128u);
  EXPECT_EQ(f->GetDataStart(), 370u);
  EXPECT_EQ(f->GetDataLength(), mp3_.size());
  auto format = f->GetAudioFormat(0);
  ASSERT_TRUE(format);
  EXPECT_EQ(format->GetCodecType(), MP3);
  // The same frames as the bare stream.
  auto bare = Construct("bare.mp3", mp3_);
  ASSERT_TRUE(bare->IsOpened());
  EXPECT_EQ(f->GetAudioDuration(0), bare->GetAudioDuration(0));
  // 80 frames of 1152 samples make 92160, taken as a lower bound.
  EXPECT_GE(f->GetAudioDuration(0).count, 80 * 1152);
  EXPECT_EQ(ReadAll(*f), mp3_);
}

// Each case expects exact tag sizes, whether or not the file opens. "tag reaching the end" is one
// tag filling the whole file, so the chain does not pass it. ID3v1 needs more than 128 bytes in
// the file, hence the pair at 128 and 129.
TEST_F(MpegV1AudioFileTest, TagRulesAtTheEdges) {
  const struct {
    std::string name;
    std::string bytes;
    uint64_t id3v2, ape, lyrics3, id3v1;
  } cases[] = {
      // The size digits of a Lyrics3 block must be digits; without ID3v1 none is looked for.
      {"lyrics size not digits", mp3_ + Lyrics3("00x100", 100) + Id3v1(), 0, 0, 0, 128},
      {"lyrics without ID3v1", mp3_ + Lyrics3("000100", 100), 0, 0, 0, 0},
      {"APE at the very end", mp3_ + ApeTag(1000), 0, 1032, 0, 0},
      // A size byte of 0x80 or more ends the chain.
      {"bad size byte", Id3v2(20) + std::string("ID3\x03\x00\x00\x80\x00\x00\x00", 10) + mp3_, 30, 0, 0, 0},
      {"tag reaching the end", Id3v2(static_cast<uint32_t>(mp3_.size())), 0, 0, 0, 0},
      {"128 bytes", Id3v1(), 0, 0, 0, 0},
      {"129 bytes", "x" + Id3v1(), 0, 0, 0, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Construct("e.mp3", c.bytes);
    EXPECT_EQ(f->GetId3v2Size(), c.id3v2);
    EXPECT_EQ(f->GetApeSize(), c.ape);
    EXPECT_EQ(f->GetLyrics3Size(), c.lyrics3);
    EXPECT_EQ(f->GetId3v1Size(), c.id3v1);
  }
}

TEST_F(MpegV1AudioFileTest, FilesWithoutUsableFramesDoNotOpen) {
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"only tags", Id3v2(100) + Id3v1()},
      {"tags larger than the file", mp3_.substr(0, 500) + ApeTag(2000).substr(1500)},
      {"no frames", std::string(5000, 'z')},
      {"layer 1", std::string("\xFF\xFF\x90\x00", 4) + std::string(5000, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Construct("bad.mp3", c.bytes);
    EXPECT_FALSE(f->IsOpened());
    EXPECT_EQ(f->GetStreamCount(kMediaStreamAudio), 0u);
    EXPECT_FALSE(OpenMediaFile(folder_.File("bad.mp3")));
  }
}

TEST_F(MpegV1AudioFileTest, SeeksToTheFrameHoldingTheSample) {
  auto f = Construct("s.mp3", Id3v2(40) + mp3_);
  ASSERT_TRUE(f->IsOpened());
  EXPECT_DOUBLE_EQ(f->GetPrerollSeconds(1.0), 3456.0 / 44100);
  EXPECT_FALSE(f->PrepareAudioStreaming(1, 44100));
  // 1.5 s at 44100 Hz is sample 66150. The seek records that exact sample, and the next read moves
  // ReadPosition to the end of the frame that holds it.
  ASSERT_TRUE(f->SeekToSeconds(1.5));
  auto* s = f->GetAudioStream(0);
  EXPECT_EQ(s->ReadPosition, SampleTime(66150, 44100));
  EXPECT_EQ(s->Position, SampleTime(66150, 44100));
  AudioBufferHandle frame = f->ReadAudioBuffer(0);
  ASSERT_TRUE(frame);
  EXPECT_LE(frame->GetPts(), 66150);
  EXPECT_GT(frame->GetPts() + 1152, 66150);
  EXPECT_EQ(s->ReadPosition.count, frame->GetPts() + 1152);

  EXPECT_TRUE(f->SeekAudio(SampleTime(1, 1)));
  EXPECT_EQ(s->ReadPosition, SampleTime(44100, 44100));
  // A third of a second is exactly 14700 samples. Below, 0.5000001 s falls just past sample 22050
  // and comes back as 0.5.
  EXPECT_EQ(f->AlignAudioPosition(SampleTime(1, 3)), SampleTime(14700, 44100));
  EXPECT_EQ(f->AlignSeconds(0.5000001), 0.5);
  // Whole samples only: 1/30000 s holds one sample, which is less than a unit of 1/30000 s.
  EXPECT_EQ(f->AlignVideoPosition(RationalTime(1, {1, 30000})).count, 0);
  EXPECT_EQ(f->AlignVideoPosition(RationalTime(3, {1, 25})).count, 3);
  EXPECT_FALSE(f->ReadAudioBuffer(1));
  // Preparing rewinds to sample 0, so the whole stream can be read again after the seeks.
  EXPECT_TRUE(f->PrepareAudioStreaming(0, 44100));
  EXPECT_EQ(ReadAll(*f), mp3_);
}

TEST_F(MpegV1AudioFileTest, OpensLayerTwoAndTheFilesLameTags) {
  // The comma expression writes the file before its path is passed to OpenMediaFile.
  auto mp2 = OpenMediaFile((WriteFile(folder_.File("b.MP2"), EncodeMpeg(2, 48000, 1, 96, 20)), folder_.File("b.MP2")));
  ASSERT_TRUE(mp2);
  EXPECT_EQ(mp2->GetAudioFormat(0)->GetCodecType(), MP2);
  EXPECT_EQ(mp2->GetAudioFormat(0)->GetNumChans(), 1u);
  EXPECT_EQ(mp2->GetAudioDuration(0), SampleTime(20 * 1152, 48000));

  WriteFile(folder_.File("in.wav"), WaveBytes(PcmFmt(1, 2, 44100, 16), Pcm16Tone(88200, 2, 44100, 1000)));
  // Needs the lame command on the machine; the test fails here without it.
  ASSERT_TRUE(RunCommand("lame --quiet --add-id3v2 --tt Title --ta Artist --tl Album '" + folder_.File("in.wav") +
                         "' '" + folder_.File("lame.mp3") + "'"));
  auto f = Construct("copy.mp3", ReadFile(folder_.File("lame.mp3")));
  ASSERT_TRUE(f->IsOpened());
  EXPECT_GT(f->GetId3v2Size(), 0u);
  EXPECT_EQ(f->GetId3v1Size(), 128u);
  EXPECT_EQ(f->GetAudioFormat(0)->GetSampleFreq(), 44100u);
  const int64_t duration = f->GetAudioDuration(0).count;
  EXPECT_GE(duration, 88200);
  // The input is two seconds, 88200 samples, and up to three extra frames, 3456 samples, are
  // accepted.
  EXPECT_LE(duration, 88200 + 3 * 1152);
}

}  // namespace
}  // namespace media

namespace media {
namespace {

TEST(MpegV1AudioFileReadTest, ReadsEveryFrameAndThenNothing) {
  testing_support::TempFolder folder;
  for (int frames : {80, 120, 200}) {
    SCOPED_TRACE(frames);
    const std::string bytes = EncodeMpeg(3, 44100, 2, 128, frames);
    WriteFile(folder.File("n.mp3"), bytes);
    auto f = OpenMediaFile(folder.File("n.mp3"));
    ASSERT_TRUE(f);
    // Casting to a reference throws if the opened object is not a MediaFile, so no null check
    // follows.
    auto& file = dynamic_cast<MediaFile&>(*f);
    std::string all;
    for (AudioBufferHandle b = file.ReadAudioBuffer(0); b; b = file.ReadAudioBuffer(0))
      all.append(reinterpret_cast<const char*>(b->GetData()), b->GetDataSize());
    EXPECT_EQ(all.size(), bytes.size());
    // Reads after the end stay empty.
    EXPECT_FALSE(file.ReadAudioBuffer(0));
    EXPECT_FALSE(file.ReadAudioBuffer(0));
  }
}

}  // namespace
}  // namespace media
