/*
 * Streams generated MP3 and WAV files through real conversion chains and checks the samples, time
 * stamps and chain layout that come out. Each test writes a file, opens it by path, sets up stream
 * 0 with a target format and pulls buffers until an empty one or for as long as it needs. Some
 * checks reach past the public interface into the stream record to see which node feeds which. The
 * fixture also records the debug log, since a few results show only there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "base_log_testing/recording_sniffer.h"
#include "base_testing/temp_folder.h"
#include "mediafile/audio_decoder_mpeg1.h"
#include "mediafile/audio_pcm_preroller.h"
#include "mediafile/audio_stream_channel_mixer.h"
#include "mediafile/media_file.h"
#include "mediafile_testing/media_file_kit.h"

namespace media {
namespace {

using namespace mediafile_testing;

// Files opened through the factory and streamed through their conversion chains.
class MediaFileStreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = EnvironmentRef().Get()->GetDebugLog();
    level_ = log_->SetLoggingLevel(2);
    wasOn_ = log_->SetLogStreamState(L"MediaFile", true);
    sniffer_ = log_->AddSniffer(&recorder_);
  }
  void TearDown() override {
    // The log outlives the fixture and holds a pointer to the recorder, so the sniffer has to go
    // before the members are destroyed.
    log_->RemoveSniffer(sniffer_);
    log_->SetLogStreamState(L"MediaFile", wasOn_);
    log_->SetLoggingLevel(level_);
  }
  std::shared_ptr<IMediaFile> Open(const std::string& name, const std::string& bytes) {
    WriteFile(folder_.File(name), bytes);
    return OpenMediaFile(folder_.File(name));
  }
  // Gives the record of stream 0, which the file owns. The cast is to a reference, so a file of
  // another class throws instead of giving null.
  static _MediaFile_AudioChannel_Impl* Record(IMediaFile& f) { return dynamic_cast<MediaFile&>(f).GetAudioStream(0); }
  // True once a line containing the text has reached the log.
  bool Logged(const std::wstring& text) {
    // The marker is written after whatever the test has logged, so once it arrives without the
    // text the search can stop. Call this once per test: a marker left by an earlier call would
    // end the wait too soon.
    log_->WriteAlways(std::wstring(L"streaming test marker"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      bool marker = false;
      for (const auto& t : recorder_.Texts()) {
        if (t.find(text) != std::wstring::npos) return true;
        if (t == L"streaming test marker") marker = true;
      }
      if (marker || std::chrono::steady_clock::now() > deadline) return false;
      // Waits for one item more than are there now, but at most a second, so that the deadline is
      // checked again even when the log stays silent.
      recorder_.WaitFor(recorder_.Items().size() + 1, std::chrono::seconds(1));
    }
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<IDebugLog> log_;
  testing_support::RecordingSniffer recorder_;
  uint64_t sniffer_ = 0;
  int level_ = 0;
  bool wasOn_ = false;
};

TEST_F(MediaFileStreamingTest, AnMp3FileComesOutAsSixteenBitMonoAt48kHz) {
  auto f = Open("tone.mp3", EncodeMpeg(3, 44100, 2, 128, 120, 1000.0));
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 48000, 1), L"s1"));
  EXPECT_TRUE(Logged(L"MediaFile: setup audio#0 streaming OK; id=\"s1\": \"" + f->GetName() + L"\""));
  EXPECT_EQ(f->GetAudioStreamingFormat(0)->GetCodecType(), PCM16Fixed);
  EXPECT_EQ(f->GetAudioStreamingDuration(0).rate, 48000u);

  std::vector<int16_t> samples;
  int64_t expected = 0;
  // An empty buffer marks the end of the stream.
  for (MediaBuffer b = f->GetMediaData(); !b.IsEmpty(); b = f->GetMediaData()) {
    ASSERT_TRUE(b.audio);
    EXPECT_EQ(b.audio->GetFrameCount(), 1024);
    EXPECT_EQ(b.audio->GetSampleRate(), 48000u);
    EXPECT_EQ(b.audio->GetChannelCount(), 1u);
    EXPECT_EQ(b.audio->GetCodecType(), PCM16Fixed);
    // Time stamps count output frames at 48 kHz, so buffers without gaps go 0, 1024, 2048 and so
    // on.
    EXPECT_EQ(b.audio->GetPts(), expected);
    expected += 1024;
    // One channel of 16-bit samples means one int16_t per frame, hence 1024 values per buffer.
    const auto* p = reinterpret_cast<const int16_t*>(b.audio->GetData());
    samples.insert(samples.end(), p, p + 1024);
  }
  // Two seconds at least; this also keeps the unsigned subtraction for the end of the window from
  // wrapping.
  ASSERT_GT(samples.size(), 48000u * 2);
  // Away from the start, the tone is at 1 kHz and at its level (10000 of 32768, within 1 dB).
  double sum = 0;
  int crossings = 0;
  // Leaves out the first 10000 samples, about 0.2 s, and the last 2000, which also keeps samples[i
  // + 1] inside the vector.
  const size_t from = 10000, to = samples.size() - 2000;
  for (size_t i = from; i < to; ++i) {
    sum += double(samples[i]) * samples[i];
    if ((samples[i] < 0) != (samples[i + 1] < 0)) ++crossings;
  }
  const double seconds = double(to - from) / 48000;
  // A sine changes sign twice per cycle, so half the crossings per second is the frequency: at 1
  // kHz there is one crossing every 24 samples.
  EXPECT_NEAR(crossings / 2.0 / seconds, 1000.0, 5.0);
  // The RMS of a sine is its peak over the square root of two, here 10000 / 1.414 or about 7071.
  EXPECT_NEAR(20 * std::log10(std::sqrt(sum / (to - from)) / (10000 / std::sqrt(2.0))), 0.0, 1.0);
  EXPECT_DOUBLE_EQ(f->GetPositionSeconds(), expected / 48000.0);
}

TEST_F(MediaFileStreamingTest, ASeekPrerollsTheDecoderAndABackwardSeekIsReported) {
  auto f = Open("seek.mp3", EncodeMpeg(3, 44100, 2, 128, 120, 1000.0));
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 48000, 1), L"s1"));
  auto* record = Record(*f);
  ASSERT_TRUE(f->SetPosition(1.5));
  auto* preroller = dynamic_cast<AudioPcmPreroller*>(record->Preroller.get());
  ASSERT_TRUE(preroller);
  // The preroller works before resampling, so its position is in source frames: 1.5 s * 44100 =
  // 66150.
  EXPECT_EQ(preroller->GetPrerollPosition(), 66150);
  MediaBuffer b = f->GetMediaData();
  ASSERT_TRUE(b.audio);
  // The same 1.5 s in output frames is 1.5 * 48000 = 72000.
  EXPECT_EQ(b.audio->GetPts(), 72000);
  // Together with the buffer above this moves the output to 72000 + 21 * 1024 = 93504, well past
  // the next target.
  for (int i = 0; i < 20; ++i) f->GetMediaData();
  ASSERT_TRUE(f->SetPosition(0.5));
  b = f->GetMediaData();
  ASSERT_TRUE(b.audio);
  // 0.5 s * 48000 = 24000, lower than the stamps already delivered, which is what the PTS checker
  // reports below.
  EXPECT_EQ(b.audio->GetPts(), 24000);
  EXPECT_TRUE(Logged(L"PTS checker: MediaFile: Non-monotonic successive PTS detected"));
}

TEST_F(MediaFileStreamingTest, ThePrerollerSitsAfterTheDecoderOrTheRecord) {
  // Decoding chain: decoder, preroller, then the mixer.
  auto mp3 = Open("p.mp3", EncodeMpeg(3, 44100, 2, 128, 20));
  ASSERT_TRUE(mp3->SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 44100, 1), L"a"));
  auto* record = Record(*mp3);
  // The chain ends in a copy-convert to 16-bit after the float mixer.
  auto* convert = static_cast<IMediaProcessor*>(record->ChainHead->QueryIface(kIfaceMediaProcessor));
  ASSERT_TRUE(convert);
  auto* mixer = dynamic_cast<AudioStreamChannelMixerBase*>(convert->GetSource().get());
  ASSERT_TRUE(mixer);
  EXPECT_EQ(mixer->GetSource(), record->Preroller);
  // Prerolling cuts PCM samples, so it has to come after the decoder.
  ASSERT_TRUE(dynamic_cast<AudioDecoderBase*>(record->Preroller->GetSource().get()));

  // A PCM chain: the preroller right after the record.
  const std::string pcm = WaveBytes(PcmFmt(1, 2, 8000, 16), Pcm16Tone(8000, 2, 8000, 500));
  auto wave = Open("p.wav", pcm);
  // Only the channel count differs from the source, which is enough to bring in the mixer.
  ASSERT_TRUE(wave->SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 8000, 1), L"b"));
  record = Record(*wave);
  convert = static_cast<IMediaProcessor*>(record->ChainHead->QueryIface(kIfaceMediaProcessor));
  ASSERT_TRUE(convert);
  mixer = dynamic_cast<AudioStreamChannelMixerBase*>(convert->GetSource().get());
  ASSERT_TRUE(mixer);
  EXPECT_EQ(mixer->GetSource(), record->Preroller);
  // Nothing needs decoding here, so the preroller reads straight from the record.
  EXPECT_EQ(record->Preroller->GetSource().get(), static_cast<IMediaSource*>(record));

  // No node: the preroller is the chain head.
  ASSERT_TRUE(wave->SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 8000, 2), L"c"));
  // The second setup replaced the mono chain on the same record, and equal formats need no
  // conversion node.
  EXPECT_EQ(record->ChainHead, record->Preroller);
  EXPECT_EQ(record->Preroller->GetSource().get(), static_cast<IMediaSource*>(record));

  // A compressed streaming format is refused and the record stays as it was.
  EXPECT_FALSE(wave->SetupAudioStreaming(0, std::make_shared<AudioFormat>(MP3, 8000, 2), L"d"));
  // The refusal comes before any teardown, so the chain and descriptor of "c" are still in force.
  EXPECT_EQ(GetStreamId(record->StreamDesc), L"c");
  EXPECT_EQ(record->ChainHead, record->Preroller);
}

}  // namespace
}  // namespace media
