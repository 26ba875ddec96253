/*
 * Drives the audio and video prerollers with a scripted source and checks what they drop, cut or
 * pass on. A preroller pulls from its source inside GetMediaData and keeps pulling while buffers
 * of its own stream lie before the preroll position. Audio that straddles the position is cut to
 * start on it, while video frames are dropped or passed whole. The source must be set before the
 * position, because SetSource clears it. Negotiation calls go to the source and yield 0 when there
 * is none.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "media/media_buffer.h"
#include "media/video_format.h"
#include "mediafile/audio_pcm_preroller.h"
#include "mediafile/media_stream_desc.h"
#include "mediafile/video_preroller.h"

namespace media {
namespace {

// Hands out scripted buffers, then empty ones; records what it was asked.
class ScriptedSource : public IMediaSource {
 public:
  // Tests may append here after SetSource, since the queue is read only when a buffer is pulled.
  std::deque<MediaBuffer> script;
  // Counts calls that find the script empty too. Comparing it with the number of GetMediaData
  // calls on the preroller shows how many buffers were dropped.
  int pulls = 0;
  // One list for the three negotiation methods, in call order. Video types are stored with 1000
  // added, so they stand apart from the audio types.
  std::vector<int64_t> asked;

  MediaBuffer GetMediaData() override {
    ++pulls;
    if (script.empty()) return {};
    MediaBuffer b = std::move(script.front());
    script.pop_front();
    return b;
  }
  AudioCodecType NegotiateAudioType(AudioCodecType requested, const std::shared_ptr<MediaStreamDesc>&) override {
    asked.push_back(requested);
    // A zero request gets a type chosen by the source, which shows that the answer is passed back
    // and not just the request echoed.
    return requested ? requested : PCM32Float;
  }
  VideoCodecType NegotiateVideoType(VideoCodecType requested, const std::shared_ptr<MediaStreamDesc>&) override {
    asked.push_back(1000 + requested);
    return requested;
  }
  int64_t SetOutputBufferFrames(int64_t frames, const std::shared_ptr<MediaStreamDesc>&) override {
    asked.push_back(frames);
    // Doubled for the same purpose: a request for 480 must come back as 960.
    return frames * 2;
  }
};

const StreamDescPtr kMain = std::make_shared<MediaStreamDesc>(L"main");
const StreamDescPtr kOther = std::make_shared<MediaStreamDesc>(L"other");

MediaBuffer Audio(int64_t pts, int64_t frames, const StreamDescPtr& stream = kMain) {
  MediaBuffer b;
  b.audio = AudioBuffer::CreateWithFrames(AudioFormat(PCM16Fixed, 1000, 1), frames);
  auto* s = reinterpret_cast<int16_t*>(b.audio->GetData());
  // Each sample holds its own frame number, so the first sample after a cut tells where the cut
  // was made. The format is mono, which makes one value per frame, and the numbers used here fit
  // in 16 bits.
  for (int64_t i = 0; i < frames; ++i) s[i] = static_cast<int16_t>(pts + i);
  b.audio->SetPts(pts);
  b.stream = stream;
  return b;
}

// The picture content is left unset, since these tests look only at timestamps and streams.
MediaBuffer Video(int64_t pts, const StreamDescPtr& stream = kMain) {
  MediaBuffer b;
  b.video = VideoBuffer::Create(std::make_shared<VideoFormat>(YUV420P, 4, 2, cmn::Rational{1, 25}),
                                VideoBuffer::RawFrame);
  b.video->SetPts(pts);
  b.stream = stream;
  return b;
}

// No stream is named, so the preroller takes kMain from the first buffer. That buffer covers
// frames 0 to 999 and ends exactly at the position, so it goes whole. The one at 900 with 200
// frames loses its first 100 and comes out as 1000 to 1099.
TEST(AudioPcmPreroller, DropsAndCutsBeforeThePosition) {
  auto source = std::make_shared<ScriptedSource>();
  source->script.push_back(Audio(0, 1000));
  source->script.push_back(Audio(500, 10, kOther));  // another stream passes while dropping
  source->script.push_back(Audio(900, 200));
  source->script.push_back(Audio(1100, 50));
  source->script.push_back(Audio(1000, 50));
  auto preroller = AudioPcmPreroller::Create();
  preroller->SetSource(source);
  preroller->SetPrerollPosition(1000);

  MediaBuffer other = preroller->GetMediaData();
  ASSERT_TRUE(other.audio);
  EXPECT_TRUE(IsSameStream(other.stream, kOther));
  EXPECT_EQ(500, other.audio->GetPts().Get());
  EXPECT_EQ(10, other.audio->GetFrameCount().Get());
  EXPECT_EQ(2, source->pulls);  // the first buffer was dropped whole

  MediaBuffer cut = preroller->GetMediaData();
  ASSERT_TRUE(cut.audio);
  EXPECT_EQ(1000, cut.audio->GetPts().Get());
  EXPECT_EQ(100, cut.audio->GetFrameCount().Get());
  EXPECT_EQ(1000, reinterpret_cast<const int16_t*>(cut.audio->GetData())[0]);

  // The address is taken before the pull, because the pull removes the buffer from the script.
  const AudioBuffer* next = source->script.front().audio.get();
  MediaBuffer passed = preroller->GetMediaData();
  EXPECT_EQ(next, passed.audio.get());  // the same object
  EXPECT_EQ(50, passed.audio->GetFrameCount().Get());
  EXPECT_EQ(1000, preroller->GetPrerollPosition().Get());  // stays set
  // This buffer starts earlier than the one before it, yet passes: only the preroll position
  // decides, not the order of timestamps.
  EXPECT_EQ(1000, preroller->GetMediaData().audio->GetPts().Get());
  EXPECT_TRUE(preroller->GetMediaData().IsEmpty());
}

TEST(AudioPcmPreroller, PassesWhatIsNotItsStreamsAudio) {
  auto source = std::make_shared<ScriptedSource>();
  auto preroller = AudioPcmPreroller::Create();
  EXPECT_TRUE(preroller->GetMediaData().IsEmpty());  // no source
  preroller->SetStreamDesc(kMain, kMediaStreamVideo);  // ignored: not audio
  preroller->SetStreamDesc(kOther, kMediaStreamAudio);
  preroller->SetSource(source);
  preroller->SetPrerollPosition(1000);
  // All four buffers lie before position 1000, so any that comes through does so because of its
  // kind or stream, not its time.
  source->script.push_back(Video(0));
  source->script.push_back(Audio(0, 10, nullptr));
  source->script.push_back(Audio(0, 10, std::make_shared<MediaStreamDesc>(L"main")));
  source->script.push_back(Audio(0, 10, kOther));
  EXPECT_TRUE(preroller->GetMediaData().video);
  EXPECT_EQ(10, preroller->GetMediaData().audio->GetFrameCount().Get());  // no descriptor
  EXPECT_EQ(10, preroller->GetMediaData().audio->GetFrameCount().Get());  // not its stream
  EXPECT_TRUE(preroller->GetMediaData().IsEmpty());  // its stream dropped, then the end
}

// Once kOther is adopted, a later buffer of kMain passes although it too lies before position 100.
// Reset drops both the source and the position.
TEST(AudioPcmPreroller, AdoptsTheFirstStreamAndRestartsOnSetSource) {
  auto source = std::make_shared<ScriptedSource>();
  auto preroller = AudioPcmPreroller::Create();
  preroller->SetSource(source);
  preroller->SetPrerollPosition(100);
  preroller->SetSource(source);  // the same source clears the position
  EXPECT_EQ(kNoPreroll, preroller->GetPrerollPosition().Get());
  preroller->SetPrerollPosition(100);
  source->script.push_back(Audio(0, 10, kOther));  // adopted, so dropped
  source->script.push_back(Audio(0, 10, kMain));   // another stream now
  EXPECT_EQ(L"main", GetStreamId(preroller->GetMediaData().stream));
  preroller->Reset();
  EXPECT_EQ(nullptr, preroller->GetSource());
  EXPECT_EQ(kNoPreroll, preroller->GetPrerollPosition().Get());
}

// Runs the same checks on either preroller. The first three calls come before a source exists and
// must give 0 even for valid requests.
template <class Preroller>
void ExpectForwardedNegotiation() {
  auto preroller = Preroller::Create();
  EXPECT_EQ(0, preroller->NegotiateAudioType(PCM16Fixed, kMain));
  EXPECT_EQ(0, preroller->NegotiateVideoType(static_cast<VideoCodecType>(1), kMain));
  EXPECT_EQ(0, preroller->SetOutputBufferFrames(480, kMain));
  auto source = std::make_shared<ScriptedSource>();
  preroller->SetSource(source);
  EXPECT_EQ(source, preroller->GetSource());
  EXPECT_EQ(PCM16Fixed, preroller->NegotiateAudioType(PCM16Fixed, kMain));
  EXPECT_EQ(PCM32Float, preroller->NegotiateAudioType(AudioCodecUndefined, kMain));
  EXPECT_EQ(3, preroller->NegotiateVideoType(static_cast<VideoCodecType>(3), kMain));
  EXPECT_EQ(960, preroller->SetOutputBufferFrames(480, kMain));
  // 1003 is video type 3 plus the source's offset of 1000. Comparing the whole list also catches a
  // call made twice or out of order.
  EXPECT_EQ((std::vector<int64_t>{PCM16Fixed, 0, 1003, 480}), source->asked);
}

TEST(Prerollers, ForwardNegotiationsOnlyWithASource) {
  ExpectForwardedNegotiation<AudioPcmPreroller>();
  ExpectForwardedNegotiation<VideoPreroller>();
}

TEST(Prerollers, AnswerTheirInterfaceIds) {
  auto audio = AudioPcmPreroller::Create();
  auto video = VideoPreroller::Create();
  // Walks through each id below kQueryCount, so an answer to an id that should give null fails as
  // well as a missing one.
  for (uint32_t k = 0; k < IMediaIfaceBase::kQueryCount; ++k) {
    const bool common = k == 1 || k == 2 || k == 8;
    EXPECT_EQ(common, audio->QueryIface(k) != nullptr) << k;
    EXPECT_EQ(common || k == 15, video->QueryIface(k) != nullptr) << k;
  }
  // The bases of one object can sit at different addresses, so each answer is compared as the
  // interface that was asked for. The processor is converted back to IMediaSource to show that it
  // belongs to the same object.
  EXPECT_EQ(audio->QueryIface(kIfaceMediaSource), static_cast<IMediaSource*>(audio.get()));
  EXPECT_EQ(static_cast<IMediaSource*>(static_cast<IMediaProcessor*>(audio->QueryIface(kIfaceMediaProcessor))),
            static_cast<IMediaSource*>(audio.get()));
  EXPECT_EQ(video->QueryIface(kIfaceVideoPrerollProcessor), static_cast<IVideoPrerollProcessor*>(video.get()));
}

// The position counts in the same units as the video timestamps. Frames 8 and 9 vanish within the
// first call, which then returns the audio buffer, hence three pulls. The frame at 9 from kOther
// passes, while the next one at 9 from kMain is dropped.
TEST(VideoPreroller, DropsWholeFramesBelowThePosition) {
  auto source = std::make_shared<ScriptedSource>();
  auto preroller = VideoPreroller::Create();
  preroller->SetStreamDesc(kMain, kMediaStreamAudio);  // ignored: not video
  preroller->SetSource(source);
  preroller->SetPrerollPosition(10);
  for (int64_t pts : {8, 9}) source->script.push_back(Video(pts));
  source->script.push_back(Audio(0, 10));
  source->script.push_back(Video(9, kOther));
  source->script.push_back(Video(9));
  source->script.push_back(Video(10));
  source->script.push_back(Video(11));
  EXPECT_TRUE(preroller->GetMediaData().audio);
  EXPECT_EQ(3, source->pulls);
  EXPECT_TRUE(IsSameStream(kOther, preroller->GetMediaData().stream));
  MediaBuffer at = preroller->GetMediaData();
  ASSERT_TRUE(at.video);
  EXPECT_EQ(10, at.video->GetPts());  // the frame at 9 went whole
  EXPECT_EQ(11, preroller->GetMediaData().video->GetPts());
  EXPECT_TRUE(preroller->GetMediaData().IsEmpty());
}

}  // namespace
}  // namespace media
