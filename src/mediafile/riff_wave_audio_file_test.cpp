/*
 * Checks the RIFF WAVE reader against files assembled from bytes by the media file kit, converted
 * by sox or written by the recorder. OpenMediaFile goes through the factory and shows only success
 * or null, while Construct builds the reader itself, so that a refused one can still be
 * questioned. Expected frame counts and byte offsets are worked out from the headers and data the
 * kit writes, so a change there has to be followed here.
 */
#include "mediafile/riff_wave_audio_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/string_utils.h"
#include "base_testing/temp_folder.h"
#include "mediafile/media_file_factory.h"
#include "mediafile/wave_file_writer.h"
#include "riff_wave_codec_part.h"
#include "mediafile_testing/media_file_kit.h"

namespace media {
namespace {

using namespace mediafile_testing;

class RiffWaveAudioFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.File(name); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    WriteFile(Path(name), bytes);
    return Path(name);
  }
  // The reader constructed directly, so that a refusal can be inspected.
  std::shared_ptr<RiffWaveAudioFile> Construct(const std::string& path) {
    std::unique_ptr<fs::IFile> file = OpenRead(path);
    WaveHeader header;
    // Null means only that the file did not open or its header did not parse; a refused reader
    // comes back non-null but not open.
    if (!file || !ParseWaveHeader(header, file.get())) return nullptr;
    uint64_t size = 0;
    // The size is taken here because the file is moved into the reader below.
    file->GetSize(&size);
    return std::make_shared<RiffWaveAudioFile>(std::move(file), cmn::Utf8ToWide(path), size, header);
  }
  // A 16-bit stereo reference made by our encoder of tones, converted by sox.
  std::string Sox(const std::string& name, const std::string& options) {
    // The sox cases expect 1000 frames because of this reference; none of their options changes
    // the rate.
    const std::string ref = Write("ref.wav", WaveBytes(PcmFmt(1, 2, 44100, 16), Pcm16Tone(1000, 2, 44100, 440)));
    const std::string out = Path(name);
    // -D turns dithering off. EXPECT is used because ASSERT returns without a value, which a
    // method returning a string cannot do.
    EXPECT_TRUE(RunCommand("sox -D '" + ref + "' " + options + " '" + out + "'")) << options;
    return out;
  }

  testing_support::TempFolder folder_;
};

TEST_F(RiffWaveAudioFileTest, OpensEveryPcmAndMpegFlavourWithOneStream) {
  const std::string mp3 = EncodeMpeg(3, 44100, 2, 128, 20);
  const std::string mp2 = EncodeMpeg(2, 48000, 2, 192, 20);
  // EncodeMpeg answers failure with an empty string; stopping here keeps that from looking like a
  // fault of the reader.
  ASSERT_FALSE(mp3.empty());
  ASSERT_FALSE(mp2.empty());
  // Frame counts are data bytes over frame bytes: 800 / (2 * 4) = 100 and 400 / (1 * 4) = 100. The
  // type follows the container width, so 24 valid bits in 32 give PCM32Fixed. Under the 0x50 tag
  // the head layer decides between MP3 and MP2.
  const struct {
    std::string name;
    std::string path;
    AudioCodecType type;
    uint32_t rate;
    uint32_t channels;
    int64_t frames;
  } cases[] = {
      {"sox 8-bit", Sox("u8.wav", "-b 8 -e unsigned-integer"), PCM8FixedU, 44100, 2, 1000},
      {"sox 16-bit", Sox("s16.wav", "-b 16"), PCM16Fixed, 44100, 2, 1000},
      {"sox 24-bit", Sox("s24.wav", "-b 24"), PCM24Fixed, 44100, 2, 1000},
      {"sox 32-bit", Sox("s32.wav", "-b 32 -e signed-integer"), PCM32Fixed, 44100, 2, 1000},
      {"sox float", Sox("f32.wav", "-b 32 -e floating-point"), PCM32Float, 44100, 2, 1000},
      {"sox double", Sox("f64.wav", "-b 64 -e floating-point"), PCM64Float, 44100, 2, 1000},
      {"sox mono", Sox("mono.wav", "-c 1"), PCM16Fixed, 44100, 1, 1000},
      {"extensible 24 in 32", Write("x24.wav", WaveBytes(ExtensibleFmt(2, 48000, 32, 24, 1), std::string(800, 'a'))),
       PCM32Fixed, 48000, 2, 100},
      {"extensible float", Write("xf.wav", WaveBytes(ExtensibleFmt(1, 48000, 32, 32, 3), std::string(400, 'a'))),
       PCM32Float, 48000, 1, 100},
      {"MPEG tag, head layer 4", Write("l3.wav", WaveBytes(MpegFmt(2, 44100, 4), mp3)), MP3, 44100, 2, 20 * 1152},
      {"MPEG layer 3 tag", Write("55.wav", WaveBytes(MpegLayer3Fmt(2, 44100), mp3)), MP3, 44100, 2, 20 * 1152},
      {"MPEG tag, layer 2", Write("l2.wav", WaveBytes(MpegFmt(2, 48000, 2), mp2)), MP2, 48000, 2, 20 * 1152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<IMediaFile> f = OpenMediaFile(c.path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetStreamCount(kMediaStreamAudio), 1u);
    auto format = f->GetAudioFormat(0);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->GetCodecType(), c.type);
    EXPECT_EQ(format->GetSampleFreq(), c.rate);
    EXPECT_EQ(format->GetNumChans(), c.channels);
    EXPECT_EQ(f->GetAudioDuration(0), SampleTime(c.frames, c.rate));
  }
}

TEST_F(RiffWaveAudioFileTest, RefusesWhatNoPartCanRead) {
  std::string twelve = WaveBytes(PcmFmt(1, 1, 8000, 16), std::string(200, 'a'));
  // Byte 34 is the low byte of the bits field: 12 bytes of RIFF and WAVE, 8 of chunk header, then
  // 14 into the format body. The block align stays 2.
  twelve[34] = 12;  // bits per sample 12 in 2-byte containers
  const std::string mono = EncodeMpeg(3, 44100, 1, 64, 10);
  // These headers parse, so the refusal comes from the codec part. The zero rate fails its first
  // check, the mono frames its comparison of channel counts.
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"12-bit", twelve},
      {"16-bit float", WaveBytes(PcmFmt(3, 1, 8000, 16), std::string(200, 'a'))},
      {"extensible, other sub-format", WaveBytes(ExtensibleFmt(2, 48000, 16, 16, 2), std::string(400, 'a'))},
      {"mono frames under a stereo format", WaveBytes(MpegFmt(2, 44100, 4), mono)},
      {"zero rate", WaveBytes(PcmFmt(1, 2, 0, 16), std::string(400, 'a'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("bad.wav", c.bytes);
    auto reader = Construct(path);
    ASSERT_TRUE(reader) << "the header itself is valid";
    EXPECT_FALSE(reader->IsOpened());
    EXPECT_EQ(reader->GetStreamCount(kMediaStreamAudio), 0u);
    EXPECT_FALSE(OpenMediaFile(path));
  }
}

TEST_F(RiffWaveAudioFileTest, OneRawReadGivesTheSamplesSoxReads) {
  const std::string path = Write("a.wav", WaveBytes(PcmFmt(1, 2, 44100, 16), Pcm16Tone(1000, 2, 44100, 1000)));
  auto f = Construct(path);
  ASSERT_TRUE(f && f->IsOpened());
  EXPECT_EQ(f->GetDefaultBufferFrames(), 4096u);
  EXPECT_FALSE(f->ReadAudioBuffer(1));
  AudioBufferHandle b = f->ReadAudioBuffer(0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetFrameCount(), 1000);
  EXPECT_EQ(b->GetPtsTime(), SampleTime(0, 44100));
  EXPECT_FALSE(f->ReadAudioBuffer(0));
  ASSERT_TRUE(RunCommand("sox '" + path + "' -t raw '" + Path("a.raw") + "'"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->GetData()), b->GetDataSize()), ReadFile(Path("a.raw")));
}

TEST_F(RiffWaveAudioFileTest, ReadsTheRecordersFilesInBufferSizedSteps) {
  auto writer = RIFF::WaveFileWriterPcm::Create();
  ASSERT_TRUE(writer->Open(Path("rec.wav"), 16000, 1, 16, false, 0));
  const std::string pcm = Pcm16Tone(10000, 1, 16000, 500);
  ASSERT_TRUE(writer->WriteFrames(pcm.data(), 10000));
  writer.reset();
  auto f = Construct(Path("rec.wav"));
  ASSERT_TRUE(f && f->IsOpened());
  // Replaces the default of 4096, so 10000 frames come as three buffers of 3000 and one of 1000.
  f->GetAudioStream(0)->BufferFrames = 3000;
  std::string all;
  std::vector<int64_t> pts;
  for (AudioBufferHandle b = f->ReadAudioBuffer(0); b; b = f->ReadAudioBuffer(0)) {
    pts.push_back(b->GetPts());
    all.append(reinterpret_cast<const char*>(b->GetData()), b->GetDataSize());
  }
  EXPECT_EQ(pts, (std::vector<int64_t>{0, 3000, 6000, 9000}));
  EXPECT_EQ(all, pcm);
}

TEST_F(RiffWaveAudioFileTest, ADataChunkLongerThanTheFileGivesOnlyTheWholeFramesPresent) {
  // 100 frames and half of one, while the chunk claims 1000 frames.
  const std::string data = Pcm16Tone(101, 2, 8000, 100).substr(0, 402);
  auto f = Construct(Write("short.wav", WaveBytes(PcmFmt(1, 2, 8000, 16), data, 4000)));
  ASSERT_TRUE(f && f->IsOpened());
  // The duration has to come from the bytes present, 402 / 4 = 100 whole frames, and not from the
  // 4000 in the size field.
  EXPECT_EQ(f->GetAudioDuration(0), SampleTime(100, 8000));
  AudioBufferHandle b = f->ReadAudioBuffer(0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetFrameCount(), 100);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->GetData()), b->GetDataSize()), data.substr(0, 400));
  EXPECT_FALSE(f->ReadAudioBuffer(0));
}

TEST_F(RiffWaveAudioFileTest, AShortReadDeliversOnlyTheWholeFramesRead) {
  const std::string path = Write("shrink.wav", WaveBytes(PcmFmt(1, 2, 8000, 16), Pcm16Tone(100, 2, 8000, 100)));
  auto f = Construct(path);
  ASSERT_TRUE(f && f->IsOpened());
  // The file loses its last 30 frames and two bytes after opening.
  std::filesystem::resize_file(path, 44 + 70 * 4 + 2);
  // The stream still expects 100 frames, so 400 bytes are asked for and 282 arrive; 282 / 4 gives
  // 70 whole frames.
  AudioBufferHandle b = f->ReadAudioBuffer(0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetFrameCount(), 70);
  EXPECT_EQ(f->GetAudioStream(0)->ReadPosition, SampleTime(70, 8000));
  // By the duration 30 frames remain, but the 2 bytes left make no whole frame.
  EXPECT_FALSE(f->ReadAudioBuffer(0));
}

TEST_F(RiffWaveAudioFileTest, OneRawReadAllocatesAtMostSixteenMebibytes) {
  // 65535 channels of 8-bit samples: 64 KiB a frame, so 4096 frames would need 256 MiB.
  const uint32_t frames = 257;
  // One frame more than a read may hold: 16777216 / 65535 rounds down to 256, which leaves a
  // single frame for the second read.
  auto f = Construct(Write("wide.wav", WaveBytes(PcmFmt(1, 65535, 8000, 8), std::string(size_t{65535} * frames, 'x'))));
  ASSERT_TRUE(f && f->IsOpened());
  AudioBufferHandle b = f->ReadAudioBuffer(0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetFrameCount(), 256);
  EXPECT_LE(b->GetDataSize(), RiffWavePcmSpecificPart::kMaxReadBytes);
  b = f->ReadAudioBuffer(0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetPts(), 256);
  EXPECT_EQ(b->GetFrameCount(), 1);
}

TEST_F(RiffWaveAudioFileTest, SeeksAndRewinds) {
  auto f = Construct(Write("s.wav", WaveBytes(PcmFmt(1, 1, 48000, 16), Pcm16Tone(3 * 48000, 1, 48000, 100))));
  ASSERT_TRUE(f && f->IsOpened());
  auto* s = f->GetAudioStream(0);
  EXPECT_TRUE(f->SeekToSeconds(2.0));
  EXPECT_EQ(s->ReadPosition, SampleTime(96000, 48000));
  EXPECT_EQ(s->Position, SampleTime(96000, 48000));
  EXPECT_EQ(f->ReadAudioBuffer(0)->GetPts(), 96000);

  // A refused seek must leave the read position where the last read put it, at 100096.
  EXPECT_FALSE(f->SeekAudio(SampleTime(3 * 48000, 48000)));  // the total
  EXPECT_EQ(s->ReadPosition, SampleTime(96000 + 4096, 48000));
  EXPECT_TRUE(f->SeekAudio(SampleTime(3 * 48000 - 1, 48000)));  // the last frame
  AudioBufferHandle last = f->ReadAudioBuffer(0);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->GetFrameCount(), 1);
  EXPECT_TRUE(f->SeekAudio(SampleTime(1, 2)));  // 0.5 s at another rate
  EXPECT_EQ(s->ReadPosition, SampleTime(24000, 48000));
  EXPECT_EQ(f->GetPrerollSeconds(1.0), 0.0);
  // 0.1000301 * 48000 is about 4801.44, which lands on sample 4801.
  EXPECT_EQ(f->AlignSeconds(0.1000301), 4801.0 / 48000);
  EXPECT_EQ(f->AlignAudioPosition(SampleTime(1, 3)), SampleTime(16000, 48000));

  f->RewindToMediaData();
  // The data starts after 12 bytes of RIFF and WAVE, 8 + 16 of format chunk and 8 of data chunk
  // header.
  EXPECT_EQ(f->Tell(), 44);
  EXPECT_TRUE(f->PrepareAudioStreaming(0, 48000));
}

TEST_F(RiffWaveAudioFileTest, MpegInWaveReadsFramesAndKnowsItsPreroll) {
  const std::string mp3 = EncodeMpeg(3, 44100, 2, 128, 30);
  auto f = Construct(Write("m.wav", WaveBytes(MpegLayer3Fmt(2, 44100), mp3)));
  ASSERT_TRUE(f && f->IsOpened());
  // 3456 samples are three frames of 1152, about 78 ms.
  EXPECT_DOUBLE_EQ(f->GetPrerollSeconds(0.0), 3456.0 / 44100);
  EXPECT_TRUE(f->SeekToSeconds(0.5));
  EXPECT_EQ(f->GetAudioStream(0)->ReadPosition, SampleTime(22050, 44100));
  AudioBufferHandle frame = f->ReadAudioBuffer(0);
  ASSERT_TRUE(frame);
  // The frame has to contain sample 22050, though it need not start there. With frames starting at
  // multiples of 1152 it is the one from 21888 to 23039.
  EXPECT_LE(frame->GetPts(), 22050);
  EXPECT_GT(frame->GetPts() + 1152, 22050);
  // Streaming has to start again at sample 0 after the seek, or the bytes collected below would
  // lack the beginning.
  EXPECT_TRUE(f->PrepareAudioStreaming(0, 44100));
  std::string all;
  for (AudioBufferHandle b = f->ReadAudioBuffer(0); b; b = f->ReadAudioBuffer(0))
    all.append(reinterpret_cast<const char*>(b->GetData()), b->GetDataSize());
  // Equality also shows that the pad byte WaveBytes adds after data of odd length is not
  // delivered.
  EXPECT_EQ(all, mp3);
}

}  // namespace
}  // namespace media
