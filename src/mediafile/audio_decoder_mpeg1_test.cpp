/*
 * Runs the MPEG decoder over a real encoded tone and checks types, times, level and chunk sizes of
 * what it returns. SetUp encodes the tone into a temporary file and opens it, and Decoder()
 * connects a new decoder to the audio stream of that file. The tests then pull buffers with
 * GetMediaData until one comes without audio.
 */
#include "mediafile/audio_decoder_mpeg1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base_testing/temp_folder.h"
#include "mediafile/media_file.h"
#include "mediafile_testing/media_file_kit.h"

namespace media {
namespace {

using namespace mediafile_testing;

// The stream record of an MP3 file of a 1 kHz tone as the decoder's source.
class AudioDecoderMpeg1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(folder_.File("t.mp3"), EncodeMpeg(3, 44100, 2, 128, 40));
    file_ = OpenMediaFile(folder_.File("t.mp3"));
    ASSERT_TRUE(file_);
    record_ = dynamic_cast<MediaFile&>(*file_).GetAudioStream(0);
    // The record and the decoder carry the same description, which the buffers are later checked
    // against by its id.
    record_->StreamDesc = stream_;
  }
  std::shared_ptr<AudioDecoderMpeg1> Decoder(AudioCodecType type) {
    auto d = AudioDecoderMpeg1::Create();
    d->SetStreamDesc(stream_, kMediaStreamAudio);
    EXPECT_EQ(d->NegotiateAudioType(type, stream_), type);
    // The aliasing constructor points at the record but shares ownership of the file, so the raw
    // record pointer stays valid while the decoder holds its source.
    d->SetSource(std::shared_ptr<IMediaSource>(file_, record_));
    return d;
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<IMediaFile> file_;
  _MediaFile_AudioChannel_Impl* record_ = nullptr;
  StreamDescPtr stream_ = std::make_shared<MediaStreamDesc>(L"d");
};

TEST_F(AudioDecoderMpeg1Test, DecodesIntoTheChosenTypeAndConvertsOnlyWhenItMust) {
  const struct {
    AudioCodecType asked, decoded;
  } cases[] = {{PCM24Fixed, PCM32Fixed}, {PCM16Fixed, PCM16Fixed}, {PCM64Float, PCM64Float},
               {PCM32Float, PCM32Float}, {PCM8FixedU, PCM16Fixed}, {PCM32FloatP, PCM64Float}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    // All cases read the one open file to its end, so each has to begin by going back to 0.
    record_->Owner->SeekToSeconds(0.0);
    auto d = Decoder(c.asked);
    EXPECT_EQ(d->GetDecodeType(), c.decoded);
    std::vector<int64_t> pts;
    for (MediaBuffer b = d->GetMediaData(); b.audio; b = d->GetMediaData()) {
      EXPECT_EQ(b.audio->GetCodecType(), c.asked);
      EXPECT_EQ(b.audio->GetFrameCount(), 4608);
      EXPECT_EQ(b.audio->GetChannelCount(), 2u);
      EXPECT_EQ(GetStreamId(b.stream), L"d");
      pts.push_back(b.audio->GetPts());
    }
    // At least 40 frames of 1152 samples: eight whole chunks or more, back to back from 0.
    ASSERT_GE(pts.size(), 8u);
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i], static_cast<int64_t>(i) * 4608);
  }
}

TEST_F(AudioDecoderMpeg1Test, TheToneComesOutAtItsLevel) {
  auto d = Decoder(PCM64Float);
  std::vector<double> s;
  for (MediaBuffer b = d->GetMediaData(); b.audio; b = d->GetMediaData()) {
    const auto* p = reinterpret_cast<const double*>(b.audio->GetData());
    s.insert(s.end(), p, p + b.audio->GetFrameCount() * 2);
  }
  ASSERT_GT(s.size(), 20000u);
  double sum = 0;
  int crossings = 0;
  // Samples are interleaved stereo: the step of 2 stays in the first channel, and starting at 4000
  // leaves out the first 2000 frames.
  for (size_t i = 4000; i + 2 < s.size(); i += 2) {
    sum += s[i] * s[i];
    if ((s[i] < 0) != (s[i + 2] < 0)) ++crossings;
  }
  // Equals the number of loop passes: 92160 samples would give (92160 - 4002) / 2 = 44079.
  const size_t n = (s.size() - 4002) / 2;
  // A sine of amplitude 10000/32768 has an RMS of that divided by the root of 2; the result may
  // differ by 1 dB.
  EXPECT_NEAR(20 * std::log10(std::sqrt(sum / n) / (10000.0 / 32768 / std::sqrt(2.0))), 0.0, 1.0);
  // A sine changes sign twice a period, hence the halving before dividing by the seconds measured.
  EXPECT_NEAR(crossings / 2.0 / (n / 44100.0), 1000.0, 10.0);
}

TEST_F(AudioDecoderMpeg1Test, NegotiationAndChunkRules) {
  auto d = Decoder(PCM16Fixed);
  EXPECT_EQ(d->QueryIface(kIfaceAudioStreamDecoder), static_cast<IAudioStreamDecoder*>(d.get()));
  EXPECT_EQ(d->SetOutputBufferFrames(1152, stream_), 1152);
  // Zero and negative sizes leave the current size as it is and return it.
  EXPECT_EQ(d->SetOutputBufferFrames(0, stream_), 1152);
  EXPECT_EQ(d->SetOutputBufferFrames(-1, stream_), 1152);
  MediaBuffer b = d->GetMediaData();
  ASSERT_TRUE(b.audio);
  EXPECT_EQ(b.audio->GetFrameCount(), 1152);
  EXPECT_EQ(d->GetMediaData().audio->GetPts(), 1152);
  // Decoding has started: no new type until a restart.
  EXPECT_EQ(d->NegotiateAudioType(PCM32Float, stream_), AudioCodecUndefined);
  // An undefined type asks for the current one and changes nothing, so it is answered even after
  // decoding has started.
  EXPECT_EQ(d->NegotiateAudioType(AudioCodecUndefined, stream_), PCM16Fixed);
  d->Restart();
  EXPECT_EQ(d->NegotiateAudioType(PCM32Float, stream_), PCM32Float);
  EXPECT_TRUE(d->SetInputFormat(nullptr));

  EXPECT_FALSE(CreateAudioStreamDecoder(OPUS));
  EXPECT_FALSE(CreateAudioStreamDecoder(PCM16Fixed));
  EXPECT_TRUE(CreateAudioStreamDecoder(MP2));
  auto bare = AudioDecoderMpeg1::Create();
  EXPECT_TRUE(bare->GetMediaData().IsEmpty());
  EXPECT_EQ(bare->GetOutputChunk(), 4608);
}

}  // namespace
}  // namespace media
