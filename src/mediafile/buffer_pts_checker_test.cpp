/*
 * Checks which pairs of buffer times are reported as out of order and the exact text of the
 * reports. Small audio and video buffers are built with chosen times, and a sniffer attached to
 * the debug log records what the checker writes. The fixture turns the log level and the log
 * stream down first, so the reports have to get through regardless of those settings.
 */
#include "mediafile/buffer_pts_checker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "base_log_testing/recording_sniffer.h"
#include "media/media_buffer.h"
#include "media/video_format.h"

namespace media {
namespace {

// At 1000 Hz a PTS unit is one millisecond, so 100 reads as 0.100000 s in the report.
MediaBuffer Audio(int64_t ptsFrames) {
  MediaBuffer b;
  b.audio = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 1000, 1), 10);
  b.audio->SetPts(ptsFrames);
  return b;
}

// One PTS unit lasts 0.05 s here, so 2 falls on the same time as Audio(100).
MediaBuffer Video(int64_t ptsUnits) {
  MediaBuffer b;
  b.video = VideoBuffer::Create(std::make_shared<VideoFormat>(YUV420P, 4, 2, cmn::Rational{1, 20}),
                                VideoBuffer::RawFrame);
  b.video->SetPts(ptsUnits);
  return b;
}

// Copies the handles alone, so both MediaBuffers refer to one audio or video object.
MediaBuffer Share(const MediaBuffer& b) {
  MediaBuffer copy;
  copy.audio = b.audio;
  copy.video = b.video;
  return copy;
}

class BufferPtsCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = EnvironmentRef().Get()->GetDebugLog();
    ASSERT_TRUE(log_);
    sniffer_ = log_->AddSniffer(&recorder_);
    level_ = log_->SetLoggingLevel(0);
    streamWasOn_ = log_->SetLogStreamState(L"MediaFile", false);
  }
  // Puts back the settings saved in SetUp, as the log comes from the shared environment. The
  // sniffer must go before recorder_ is destroyed, because the log was given its address.
  void TearDown() override {
    log_->SetLogStreamState(L"MediaFile", streamWasOn_);
    log_->SetLoggingLevel(level_);
    log_->RemoveSniffer(sniffer_);
  }
  // Lines of the checker seen so far, waiting for the expected count.
  std::vector<std::wstring> Lines(size_t expected) {
    std::vector<std::wstring> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      // Texts is read in full on each round, so the list starts afresh to avoid counting lines
      // twice.
      out.clear();
      for (const auto& t : recorder_.Texts())
        if (t.rfind(L"PTS checker: ", 0) == 0) out.push_back(t);
      // At the deadline the lines found so far are returned, and the caller's count check fails
      // instead of the test hanging.
      if (out.size() >= expected || std::chrono::steady_clock::now() > deadline) return out;
      // Waits for one item more than is recorded now. An item that slips in just before this call
      // costs at most the one-second timeout.
      recorder_.WaitFor(recorder_.Items().size() + 1, std::chrono::seconds(1));
    }
  }

  std::shared_ptr<IDebugLog> log_;
  testing_support::RecordingSniffer recorder_;
  uint64_t sniffer_ = 0;
  int level_ = 0;
  bool streamWasOn_ = false;
};

TEST_F(BufferPtsCheckerTest, ReportsBackwardPairsWhateverTheLogSettings) {
  BufferPtsChecker checker(L"MediaFile", L"song.mp3");
  const MediaBuffer a100 = Audio(100), a50 = Audio(50), a100b = Audio(100), a200 = Audio(200);
  const MediaBuffer v2 = Video(2), v1 = Video(1), v4 = Video(4);  // 0.10, 0.05, 0.20 s
  const struct {
    // The empty MediaBuffer() temporaries in the table are bound to these references and live as
    // long as the table.
    const MediaBuffer& previous;
    const MediaBuffer& current;
    bool inOrder;
  } cases[] = {
      {a100, a200, true},      {a100, a50, false},   {a100, a100b, false}, {v2, v4, true},
      {v2, v1, false},         {a100, v2, true},     {a100, v1, false},    {v2, a100, true},
      {v4, a100, false},       {MediaBuffer(), MediaBuffer(), true},     {MediaBuffer(), a50, true},
  };
  size_t reported = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(c.inOrder, checker.Check(c.previous, c.current)) << &c - cases;
    // Five of the cases are out of order; the shared buffer below makes the sixth line.
    reported += c.inOrder ? 0 : 1;
  }
  // a100b has the same time as a100 but is another object, so only this pair gets the "same
  // buffer" mark.
  const MediaBuffer again = Share(a100);
  EXPECT_FALSE(checker.Check(a100, again));
  ++reported;
  const auto lines = Lines(reported);
  // Must hold before lines[0] to lines[5] are read.
  ASSERT_EQ(reported, lines.size());
  EXPECT_EQ(L"PTS checker: MediaFile: Non-monotonic successive PTS detected: audio.PTS1=0.100000, "
            L"audio.PTS2=0.050000; song.mp3",
            lines[0]);
  EXPECT_EQ(L"PTS checker: MediaFile: Non-monotonic successive PTS detected: audio.PTS1=0.100000, "
            L"audio.PTS2=0.100000; song.mp3",
            lines[1]);
  EXPECT_EQ(L"PTS checker: MediaFile: Non-monotonic successive PTS detected: video.PTS1=0.100000, "
            L"video.PTS2=0.050000; song.mp3",
            lines[2]);
  EXPECT_EQ(L"PTS checker: MediaFile: Non-monotonic successive PTS detected: audio.PTS1=0.100000, "
            L"video.PTS2=0.050000; song.mp3",
            lines[3]);
  EXPECT_EQ(L"PTS checker: MediaFile: Non-monotonic successive PTS detected: video.PTS1=0.200000, "
            L"audio.PTS2=0.100000; song.mp3",
            lines[4]);
  EXPECT_EQ(L"PTS checker: MediaFile: Non-monotonic successive PTS detected: audio.PTS1=0.100000, "
            L"audio.PTS2=0.100000; same buffer; song.mp3",
            lines[5]);
}

}  // namespace
}  // namespace media
