/*
 * Exercises the common media file behaviour through a scripted file whose streams and failures the
 * test dictates, so no real format is parsed. The tests follow a file from opening through raw
 * reads, streaming setup, merging of several streams and seeking, to the log lines and usage
 * counters it leaves behind. Each stream is given as rate, frames per buffer and total frames;
 * many use a rate of 1000, so that one frame is one millisecond and stamps read as times. Streams
 * must be set up before the file's own GetMediaData can deliver them.
 */
#include "mediafile/media_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "base_log_testing/recording_sniffer.h"
#include "base_testing/temp_folder.h"
#include "mediafile/media_metadata.h"
#include "mediafile_testing/media_file_kit.h"
#include "mediafile_testing/scripted_file.h"

namespace media {
namespace {

using mediafile_testing::OpenRead;
using mediafile_testing::ScriptedFile;

// Provides a 100-byte and an empty input file and records the debug log. The log is shared with
// other tests, so the level and both stream states are saved here and put back afterwards.
class MediaFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = EnvironmentRef().Get()->GetDebugLog();
    ASSERT_TRUE(log_);
    // Level 4 is the highest level expected below, on the line for each returned buffer.
    level_ = log_->SetLoggingLevel(4);
    // Both log streams start switched off; the logging test turns them on itself.
    fileWasOn_ = log_->SetLogStreamState(L"MediaFile", false);
    statWasOn_ = log_->SetLogStreamState(L"MediaFile-Stat", false);
    sniffer_ = log_->AddSniffer(&recorder_);
    folder_.Write("data.raw", std::string(100, 'x'));
    folder_.Write("empty.raw", "");
  }
  void TearDown() override {
    // The recorder is a member of the fixture, so the log must let go of it before it is
    // destroyed.
    log_->RemoveSniffer(sniffer_);
    log_->SetLogStreamState(L"MediaFile", fileWasOn_);
    log_->SetLogStreamState(L"MediaFile-Stat", statWasOn_);
    log_->SetLoggingLevel(level_);
  }
  // Opens the file anew on each call, because a scripted file takes ownership of its handle.
  std::unique_ptr<fs::IFile> Data() { return OpenRead(folder_.File("data.raw")); }
  // Records of this test's file, once a marker line written last and the line `until` (when
  // given) have arrived: leveled and unconditional lines may reach the sniffer in either order.
  std::vector<IDebugLog::LogItem> MediaFileItems(const std::wstring& until = {}) {
    // The marker of an earlier call in the same test is still in the recorder and would satisfy
    // the check at once, so a later call should pass `until` to wait for its own lines.
    log_->WriteAlways(std::wstring(L"end of media file test"));
    for (;;) {
      auto items = recorder_.Items();
      // With no line to wait for, seen starts out true and the marker alone decides.
      bool done = false, seen = until.empty();
      for (const auto& i : items) seen = seen || i.text == until;
      std::vector<IDebugLog::LogItem> out;
      for (const auto& i : items) {
        if (i.text == L"end of media file test") done = true;
        // The PTS checker's lines of earlier tests may still be on their way.
        if (i.text.rfind(L"PTS checker: ", 0) == 0) continue;
        // Lines that carry the file name are matched by it, which also lets in the statistics
        // line. The branch below takes the lines that start with the class name but name no file,
        // such as the format lines.
        if (i.text.find(L"MediaFile") != std::wstring::npos && i.text.find(L"scripted.raw") != std::wstring::npos)
          out.push_back(i);
        else if (i.text.rfind(L"MediaFile: ", 0) == 0)
          out.push_back(i);
      }
      if (done && seen) return out;
      // If nothing new arrives in time, what has been gathered is returned, so the caller's checks
      // fail and the test does not hang.
      if (!recorder_.WaitFor(items.size() + 1, std::chrono::seconds(30))) return out;
    }
  }

  testing_support::TempFolder folder_;
  std::shared_ptr<IDebugLog> log_;
  testing_support::RecordingSniffer recorder_;
  uint64_t sniffer_ = 0;
  int level_ = 0;
  bool fileWasOn_ = false;
  bool statWasOn_ = false;
};

TEST_F(MediaFileTest, OpeningNeedsAFileWithBytesAndStreamsThatOpen) {
  ScriptedFile empty(OpenRead(folder_.File("empty.raw")), {{1000, 10, 10}});
  EXPECT_FALSE(empty.IsOpened());
  // An empty file is turned away before the step that opens the streams.
  EXPECT_EQ(empty.openCalls, 0);
  EXPECT_EQ(empty.GetStreamCount(kMediaStreamAudio), 0u);

  ScriptedFile none(nullptr, {{1000, 10, 10}});
  EXPECT_FALSE(none.IsOpened());
  EXPECT_FALSE(none.IsOpen());

  // Here the opening step does run and fails, after which no stream, duration or metadata may
  // remain.
  ScriptedFile failing(Data(), {{1000, 10, 10}}, /*failOpen=*/true);
  EXPECT_EQ(failing.openCalls, 1);
  EXPECT_FALSE(failing.IsOpened());
  EXPECT_EQ(failing.GetStreamCount(kMediaStreamAudio), 0u);
  // A file that is not open reports -9999 seconds, which cannot be mistaken for a zero length.
  EXPECT_EQ(failing.GetDuration(), -9999.0);
  EXPECT_FALSE(failing.GetMetadata());

  ScriptedFile ok(Data(), {{1000, 10, 30}, {8000, 800, 800}});
  ASSERT_TRUE(ok.IsOpened());
  EXPECT_EQ(ok.GetFileSize(), 100);
  EXPECT_NE(ok.GetFileTime(), 0u);
  EXPECT_TRUE(ok.GetMetadata());
  EXPECT_EQ(ok.GetName(), L"scripted.raw");
  EXPECT_EQ(ok.GetStreamCount(kMediaStreamAudio), 2u);
  EXPECT_EQ(ok.GetStreamCount(kMediaStreamVideo), 0u);
  // An unknown stream kind counts as having no streams.
  EXPECT_EQ(ok.GetStreamCount(3), 0u);
  EXPECT_EQ(ok.GetAudioDuration(0), SampleTime(30, 1000));
  // An index out of range gives a default time or a null format, not an error.
  EXPECT_EQ(ok.GetAudioDuration(5), SampleTime());
  EXPECT_FALSE(ok.GetAudioFormat(2));
  EXPECT_FALSE(ok.GetVideoFormat(0));
  // The file lasts as long as its longest stream: 30 / 1000 = 0.03 s against 800 / 8000 = 0.1 s.
  EXPECT_DOUBLE_EQ(ok.GetDuration(), 0.1);
  // The file has several interface bases whose addresses can differ, so each answer is compared
  // with a pointer cast to the interface asked for.
  EXPECT_EQ(static_cast<IMediaFile*>(&ok)->QueryIface(kIfaceMediaFile), static_cast<IMediaFile*>(&ok));
  EXPECT_EQ(ok.QueryIface(kIfacePositionable), static_cast<IPositionable*>(&ok));
  EXPECT_EQ(ok.QueryIface(kIfaceMediaSource), static_cast<IMediaSource*>(&ok));
  EXPECT_EQ(ok.QueryIface(kIfaceMediaProcessor), nullptr);
}

TEST_F(MediaFileTest, ByteAccessReadsAndReportsPositions) {
  folder_.Write("bytes.raw", "0123456789");
  ScriptedFile f(OpenRead(folder_.File("bytes.raw")), {});
  char buf[8] = {};
  // Starts at 99 to show that a read of zero bytes does write the count.
  uint32_t got = 99;
  EXPECT_TRUE(f.Read(buf, 0, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(f.Read(nullptr, 4, &got));
  int64_t at = 0;
  // Origin 2 is the end of the file, so the position becomes 10 - 3 = 7.
  ASSERT_TRUE(f.Seek(-3, 2, &at));
  EXPECT_EQ(at, 7);
  // A read that runs into the end still succeeds; the count tells that only 3 of the 8 bytes came.
  EXPECT_TRUE(f.Read(buf, 8, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(f.Tell(), 10);

  ScriptedFile closed(nullptr, {});
  EXPECT_EQ(closed.Tell(), -1);
  EXPECT_FALSE(closed.Seek(0, 0, &at));
  EXPECT_FALSE(closed.Read(buf, 1, &got));
}

TEST_F(MediaFileTest, RawReadsOfAStreamRecord) {
  // 30 frames in buffers of 10 make three reads, stamped 0, 10 and 20; the fourth comes back
  // empty. No streaming setup is needed to read a record directly.
  ScriptedFile f(Data(), {{1000, 10, 30}});
  auto* record = f.GetAudioStream(0);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->QueryIface(kIfaceMediaSource), static_cast<IMediaSource*>(record));
  EXPECT_EQ(record->QueryIface(kIfaceMediaProcessor), nullptr);
  MediaBuffer b = record->GetMediaData();
  ASSERT_TRUE(b.audio);
  EXPECT_EQ(b.audio->GetFrameCount(), 10);
  EXPECT_EQ(b.audio->GetPts(), 0);
  b = record->GetMediaData();
  ASSERT_TRUE(b.audio);
  EXPECT_EQ(b.audio->GetPts(), 10);
  EXPECT_FALSE(record->GetMediaData().IsEmpty());
  EXPECT_TRUE(record->GetMediaData().IsEmpty());
  // There is no streaming format yet, so there is no codec to report.
  EXPECT_EQ(record->NegotiateAudioType(PCM16Fixed, nullptr), AudioCodecUndefined);
  EXPECT_EQ(record->NegotiateVideoType(VideoCodecType{}, nullptr), VideoCodecType{});

  // The buffer length goes only to the stream the descriptor names.
  StreamDescPtr other = std::make_shared<MediaStreamDesc>(L"other");
  record->StreamDesc = std::make_shared<MediaStreamDesc>(L"mine");
  record->BufferFrames = 5;
  EXPECT_EQ(record->SetOutputBufferFrames(64, other), 0);
  EXPECT_EQ(record->BufferFrames, 5);
  // A different descriptor object with the same id is accepted, so streams are matched by id and
  // not by pointer.
  EXPECT_EQ(record->SetOutputBufferFrames(64, std::make_shared<MediaStreamDesc>(L"mine")), 64);
  EXPECT_EQ(record->BufferFrames, 64);

  // The streaming reset keeps the file side; the full reset keeps only owner, index and length.
  record->StreamingFormat = record->OriginFormat;
  record->Position = SampleTime(3, 1000);
  record->ResetStreaming();
  EXPECT_FALSE(record->StreamingFormat);
  EXPECT_FALSE(record->StreamDesc);
  EXPECT_EQ(record->Position, SampleTime());
  EXPECT_TRUE(record->OriginFormat);
  EXPECT_EQ(record->Duration, SampleTime(30, 1000));
  record->Reset();
  EXPECT_FALSE(record->OriginFormat);
  EXPECT_FALSE(record->SourceFormat);
  EXPECT_EQ(record->Duration, SampleTime());
  EXPECT_EQ(record->BufferFrames, 64);
  EXPECT_EQ(record->Owner, &f);
  EXPECT_EQ(record->Index, 0u);
}

TEST_F(MediaFileTest, StreamingInTheSourceFormatPutsThePrerollerAfterTheRecord) {
  ScriptedFile f(Data(), {{1000, 10, 60}});
  auto* record = f.GetAudioStream(0);
  // The first request asks for a compressed output and the second for a stream that does not
  // exist. Both are refused without marking the record as streaming.
  EXPECT_FALSE(f.SetupAudioStreaming(0, std::make_shared<AudioFormat>(MP3, 1000, 1), L"s1"));
  EXPECT_FALSE(f.SetupAudioStreaming(1, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"s1"));
  EXPECT_FALSE(record->StreamDesc);
  // A chain the builder cannot make (no decoder for AAC) leaves no streaming format.
  const auto pcm = record->SourceFormat;
  record->SourceFormat = std::make_shared<AudioFormat>(AAC, 1000, 1);
  EXPECT_FALSE(f.SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"s1"));
  EXPECT_FALSE(f.GetAudioStreamingFormat(0));
  EXPECT_FALSE(record->ChainHead);
  // Puts back the real source format; without it the setup below would fail in the same way.
  record->SourceFormat = pcm;
  ASSERT_TRUE(f.SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"s1"));
  ASSERT_TRUE(record->Preroller);
  EXPECT_EQ(record->ChainHead, record->Preroller);
  EXPECT_EQ(record->Preroller->GetSource().get(), static_cast<IMediaSource*>(record));
  EXPECT_EQ(f.GetAudioStreamingDuration(0), SampleTime(60, 1000));
  // The file passes the question to the stream named by the descriptor; an id no stream has gives
  // the undefined codec.
  EXPECT_EQ(f.NegotiateAudioType(AudioCodecUndefined, std::make_shared<MediaStreamDesc>(L"s1")), PCM16Fixed);
  EXPECT_EQ(f.NegotiateAudioType(AudioCodecUndefined, std::make_shared<MediaStreamDesc>(L"s2")), AudioCodecUndefined);

  // A zero length answered by the record falls back to the file's default.
  f.SetDefaultBufferFrames(256);
  EXPECT_EQ(f.SetOutputBufferFrames(0, std::make_shared<MediaStreamDesc>(L"s1")), 256);
  f.SetDefaultBufferFrames(0);
  // With the file's default set to zero as well, the last resort is 4096 frames.
  EXPECT_EQ(f.SetOutputBufferFrames(0, std::make_shared<MediaStreamDesc>(L"s1")), 4096);
  EXPECT_EQ(f.SetOutputBufferFrames(100, std::make_shared<MediaStreamDesc>(L"s1")), 100);
  // No stream answers to this id, so the result is zero and the default does not step in.
  EXPECT_EQ(f.SetOutputBufferFrames(100, std::make_shared<MediaStreamDesc>(L"s9")), 0);

  std::vector<int64_t> pts;
  for (MediaBuffer b = f.GetMediaData(); !b.IsEmpty(); b = f.GetMediaData()) {
    pts.push_back(b.audio->GetPts());
    EXPECT_EQ(GetStreamId(b.stream), L"s1");
  }
  EXPECT_EQ(pts, (std::vector<int64_t>{0, 10, 20, 30, 40, 50}));
  // The position is the end of the last buffer delivered, 50 + 10 = 60, not its time stamp.
  EXPECT_EQ(f.GetAudioPosition(0), SampleTime(60, 1000));
  EXPECT_DOUBLE_EQ(f.GetPositionSeconds(), 0.06);
}

// Stream a has buffers at 0, 10 and 20 ms and stream b one every 5 ms. At the three shared times a
// comes first, as the order in the queue decides a tie.
TEST_F(MediaFileTest, MergeKeepsTimeOrderAndQueueOrderForEqualKeys) {
  ScriptedFile f(Data(), {{1000, 10, 30}, {1000, 5, 30}});
  ASSERT_TRUE(f.SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"a"));
  ASSERT_TRUE(f.SetupAudioStreaming(1, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"b"));
  std::vector<std::pair<std::wstring, int64_t>> got;
  for (MediaBuffer b = f.GetMediaData(); !b.IsEmpty(); b = f.GetMediaData())
    got.emplace_back(GetStreamId(b.stream), b.audio->GetPts());
  const std::vector<std::pair<std::wstring, int64_t>> expected = {
      {L"a", 0}, {L"b", 0}, {L"b", 5}, {L"a", 10}, {L"b", 10}, {L"b", 15}, {L"a", 20}, {L"b", 20}, {L"b", 25}};
  EXPECT_EQ(got, expected);
  // The file is still alive here, so a zero count shows that the merge queue itself was emptied.
  EXPECT_EQ(MediaQueueElem::GetUsageCount(), 0);
}

TEST_F(MediaFileTest, AnExhaustedStreamCostsTheWholeMergeLoop) {
  ScriptedFile f(Data(), {{1000, 10, 10}, {1000, 10, 40}});
  ASSERT_TRUE(f.SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"a"));
  ASSERT_TRUE(f.SetupAudioStreaming(1, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"b"));
  EXPECT_EQ(f.GetMediaData().audio->GetPts(), 0);  // a
  EXPECT_EQ(f.GetMediaData().audio->GetPts(), 0);  // b
  // Stream a ended at 10 ms: it does not lag behind b's buffer at 10 ms, but behind every later
  // one, so each of those calls runs all ten iterations, pulling a once in each (its empty
  // buffer spares it the drain).
  for (auto [pts, pullsOfA] : {std::pair<int64_t, long>{10, 0}, {20, 10}, {30, 10}}) {
    // The scripted file notes the stream index of each read; clearing the list makes the count
    // below belong to a single call.
    f.reads.clear();
    MediaBuffer b = f.GetMediaData();
    ASSERT_TRUE(b.audio);
    EXPECT_EQ(b.audio->GetPts(), pts);
    EXPECT_EQ(std::count(f.reads.begin(), f.reads.end(), 0u), pullsOfA) << pts;
  }
  // Stream b's four buffers, at 0, 10, 20 and 30 ms, have all been delivered.
  EXPECT_TRUE(f.GetMediaData().IsEmpty());
}

TEST_F(MediaFileTest, SetPositionSeeksBeforeThePrerollAndCutsWhatItReadBefore) {
  ScriptedFile f(Data(), {{1000, 10, 3000}});
  ASSERT_TRUE(f.SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"a"));
  ASSERT_FALSE(f.GetMediaData().IsEmpty());
  // One pull reads ahead, so something is left in the queue for the seek to throw away.
  EXPECT_GT(f.GetMediaQueueSize(), 0u);
  // The scripted file now asks for half a second of lead-in before a target.
  f.preroll = 0.5;
  EXPECT_TRUE(f.SetPosition(SampleTime(1536, 1024)));  // 1.5 s
  // The file is moved to 1.5 - 0.5 = 1.0 s, the target less the preroll.
  EXPECT_EQ(f.seeks, (std::vector<double>{1.0}));
  // Buffers queued before the seek belong to the old position and must not come out after it.
  EXPECT_EQ(f.GetMediaQueueSize(), 0u);
  MediaBuffer b = f.GetMediaData();
  ASSERT_TRUE(b.audio);
  // Reading restarts at frame 1000, and the preroller discards everything up to 1500. That frame
  // begins a buffer, so the first one out is whole and has all 10 frames.
  EXPECT_EQ(b.audio->GetPts(), 1500);
  EXPECT_EQ(b.audio->GetFrameCount(), 10);

  f.seeks.clear();
  EXPECT_TRUE(f.SetPosition(RationalTime(3, {1, 2})));  // 1.5 s in half seconds
  EXPECT_EQ(f.seeks, (std::vector<double>{1.0}));
  EXPECT_EQ(f.GetMediaData().audio->GetPts(), 1500);

  f.seeks.clear();
  f.preroll = 5.0;
  EXPECT_TRUE(f.SetPosition(1.0));
  // 1.0 - 5.0 would be negative, so the seek stops at the start of the file; the output is still
  // cut at the full target of 1000.
  EXPECT_EQ(f.seeks, (std::vector<double>{0.0}));
  EXPECT_EQ(f.GetMediaData().audio->GetPts(), 1000);
  // A time with a zero rate or a zero denominator has no value in seconds. It is refused before
  // the file is moved, so the seek list keeps its single entry.
  EXPECT_FALSE(f.SetPosition(SampleTime(5, 0)));
  EXPECT_FALSE(f.SetPosition(RationalTime(5, {1, 0})));
  EXPECT_EQ(f.seeks.size(), 1u);
}

TEST_F(MediaFileTest, LogsOnlyWithTheStreamSwitchedOn) {
  {
    ScriptedFile quiet(Data(), {{1000, 10, 10}});
    // This call fails, and would be logged if the log stream were on.
    quiet.SetPosition(SampleTime(1, 0));
  }
  for (const auto& i : MediaFileItems()) ADD_FAILURE() << cmn::WideToUtf8(i.text);

  log_->SetLogStreamState(L"MediaFile", true);
  log_->SetLogStreamState(L"MediaFile-Stat", true);
  {
    ScriptedFile f(Data(), {{1000, 10, 10}});
    EXPECT_FALSE(f.SetPosition(SampleTime(1, 0)));
    ASSERT_TRUE(f.SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"s1"));
    f.GetMediaData();
  }
  // Taken from the format itself, so the test does not depend on how a format is spelled out.
  const std::wstring format = AudioFormat(PCM16Fixed, 1000, 1).ToString();
  std::vector<std::pair<std::wstring, int>> got;
  bool statistics = false;
  // The destructor's line is the last one expected, so waiting for it makes sure that the others
  // have had time to arrive.
  for (const auto& i : MediaFileItems(L"MediaFile: destructed: \"scripted.raw\"")) {
    // The rest of this line holds measured times, so only its start is compared. It is kept out of
    // the list because its place among the other lines is not fixed.
    if (i.text.rfind(L"Statistic (microsec) MediaFile::GetMediaData(): scripted.raw", 0) == 0)
      statistics = true;
    else
      got.emplace_back(i.text, i.level);
  }
  EXPECT_TRUE(statistics);
  ASSERT_EQ(got.size(), 9u);
  EXPECT_EQ(got[0], std::make_pair(std::wstring(L"MediaFile: constructed: \"scripted.raw\""), 1));
  EXPECT_EQ(got[1], std::make_pair(L"MediaFile: Audio[0]: origin format: " + format, 2));
  EXPECT_EQ(got[2], std::make_pair(std::wstring(L"MediaFile: Opened OK"), 1));
  // A zero rate cannot be turned into seconds, and the log shows -99999 in its place.
  EXPECT_EQ(got[3], std::make_pair(std::wstring(L"MediaFile: Set position by audiopos to -99999.000000 seconds "
                                                L"Failed : \"scripted.raw\""),
                                   2));
  EXPECT_EQ(got[4], std::make_pair(L"MediaFile: Audio[0]: streaming format: " + format, 2));
  EXPECT_EQ(got[5], std::make_pair(L"MediaFile: Audio[0]: source format: " + format, 2));
  EXPECT_EQ(got[6], std::make_pair(std::wstring(L"MediaFile: setup audio#0 streaming OK; id=\"s1\": \"scripted.raw\""), 2));
  // The logged position is the end of the buffer, 10 frames at 1000 Hz or 0.01 s, although its
  // time stamp is 0.
  EXPECT_EQ(got[7], std::make_pair(std::wstring(L"MediaFile: GetMediaData returns audio pos = 0.010000 : "
                                                L"\"scripted.raw\""),
                                   4));
  EXPECT_EQ(got[8], std::make_pair(std::wstring(L"MediaFile: destructed: \"scripted.raw\""), 1));
}

TEST_F(MediaFileTest, CountersReturnToZero) {
  {
    ScriptedFile f(Data(), {{1000, 10, 20}, {1000, 10, 20}});
    ASSERT_TRUE(f.SetupAudioStreaming(0, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"a"));
    ASSERT_TRUE(f.SetupAudioStreaming(1, std::make_shared<AudioFormat>(PCM16Fixed, 1000, 1), L"b"));
    f.GetMediaData();
    EXPECT_EQ(MediaFile::GetUsageCount(), 1);
    // One pull leaves read-ahead buffers in the queue, and each element there is counted.
    EXPECT_GT(MediaQueueElem::GetUsageCount(), 0);
    MediaQueueElem copy(0, MediaBuffer());
    // Copying has to count as well, or the destructor of the copy would take the counter below its
    // true value.
    MediaQueueElem second(copy);
    // Two local elements and at least one in the queue.
    EXPECT_GE(MediaQueueElem::GetUsageCount(), 3);
  }
  // Leaving the block destroyed the file together with the elements still in its queue.
  EXPECT_EQ(MediaFile::GetUsageCount(), 0);
  EXPECT_EQ(MediaQueueElem::GetUsageCount(), 0);
}

// The extension is given without its full stop, which must stand right before it in the path. The
// name may be nothing but the extension, as in ".wav", while an empty extension matches nothing,
// not even "a.". Only the case of letters is ignored: an accented a is not taken for a plain one.
TEST(HasFileExtensionTest, MatchesAFullStopAndTheLettersInAnyCase) {
  const struct {
    const wchar_t* extension;
    const wchar_t* path;
    bool match;
  } cases[] = {
      {L"WAV", L"a.wav", true},   {L"WAV", L"A.WAV", true},     {L"WAV", L"x.Wav", true},
      {L"WAV", L".wav", true},    {L"WAV", L"/d/f.wAv", true},  {L"WAV", L"wav", false},
      {L"WAV", L"a_wav", false},  {L"WAV", L"a.wave", false},   {L"WAV", L"a.wa", false},
      {L"", L"a.", false},        {L"MP3", L"a.mp3", true},     {L"MP2", L"B.MP2", true},
      {L"MP3", L"a.mp2", false},  {L"WAV", L"a.w\u00e1v", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasFileExtension(c.extension, c.path), c.match) << c.path;
}

}  // namespace
}  // namespace media
