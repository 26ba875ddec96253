/*
 * Tests video buffers, the MediaBuffer that carries audio, video and stream handles together, and
 * the interface lookup of the media graph nodes. The buffer tests cover creation modes, times,
 * copying and what a refused format leaves behind. The lookup tests build small do-nothing nodes
 * and ask each for the ids from 0 up to kQueryCount, so an id answered by mistake shows up as well
 * as a missing one.
 */
#include "media/video_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "media/media_buffer.h"

namespace media {
namespace {

// The default 4 by 2 frame takes 12 bytes in YUV420P: 8 for luma and 2 for each of the two chroma
// planes.
std::shared_ptr<VideoFormat> Raw(uint32_t w = 4, uint32_t h = 2) {
  return std::make_shared<VideoFormat>(YUV420P, w, h, cmn::Rational{1, 25});
}
std::shared_ptr<VideoFormat> Coded() {
  return std::make_shared<VideoFormat>(H264AVC, 64, 64, cmn::Rational{1, 25});
}

TEST(VideoBufferTest, CreationModes) {
  // Mode 7 has no name and is accepted, since creation rejects only mismatches with a named mode.
  // The last format fails for its zero frame rate numerator. Only RawFrame allocates data, so the
  // other created buffers hold 0 bytes and are still valid.
  struct Case {
    std::shared_ptr<VideoFormat> format;
    int mode;
    bool created;
    uint64_t bytes;
  } cases[] = {
      {Raw(), VideoBuffer::RawFrame, true, 12},
      {Raw(), VideoBuffer::RawEmpty, true, 0},
      {Raw(), VideoBuffer::Compressed, false, 0},
      {Coded(), VideoBuffer::Compressed, true, 0},
      {Coded(), VideoBuffer::RawFrame, false, 0},
      {Raw(), VideoBuffer::AnyKind, true, 0},
      {Coded(), 7, true, 0},
      {nullptr, 0, false, 0},
      {std::make_shared<VideoFormat>(YUV420P, 4, 2, cmn::Rational{0, 25}), 0, false, 0},
  };
  for (const Case& c : cases) {
    auto b = VideoBuffer::Create(c.format, c.mode);
    ASSERT_EQ(static_cast<bool>(b), c.created) << c.mode;
    // A refused creation gives an empty handle, which must not be dereferenced below.
    if (!b) continue;
    EXPECT_EQ(b->GetDataSize(), c.bytes);
    EXPECT_EQ(b->GetPtsTime().base, (cmn::Rational{1, 25}));
    EXPECT_TRUE(b->IsValid());
  }
}

TEST(VideoBufferTest, TimesFormatAndCopy) {
  auto b = VideoBuffer::Create(Raw(), VideoBuffer::RawFrame);
  // Ten frames of 1/25 second put the start at 0.4 seconds, and the end one frame later at 11.
  b->SetPts(10);
  EXPECT_DOUBLE_EQ(b->GetPtsSeconds(), 0.4);
  EXPECT_EQ(b->GetPtsTime().ToMicroseconds(), 400000);
  EXPECT_EQ(b->GetEndPts().count, 11);
  EXPECT_EQ(b->GetEndPts().base, (cmn::Rational{1, 25}));

  auto same = VideoBuffer::Create(Raw(), VideoBuffer::RawFrame);
  std::memset(b->GetData(), 0x42, b->GetDataSize());
  same->CopyFrom(*b);
  // Index 11 is the last of the 12 bytes, so the whole frame was copied. The time stays at 0
  // because CopyFrom leaves it alone.
  EXPECT_EQ(same->GetData()[11], 0x42);
  EXPECT_EQ(same->GetPts(), 0);
  // An 8 by 2 frame has 24 bytes and does not match, so neither its size nor its content may
  // change.
  auto wider = VideoBuffer::Create(Raw(8, 2), VideoBuffer::RawFrame);
  std::memset(wider->GetData(), 0x11, wider->GetDataSize());
  wider->CopyFrom(*b);
  EXPECT_EQ(wider->GetDataSize(), 24u);
  EXPECT_EQ(wider->GetData()[0], 0x11);

  // Zero width makes the format invalid. The call empties the data and clears the time base, yet
  // the former format with width 4 stays readable.
  EXPECT_FALSE(b->SetFormat(std::make_shared<VideoFormat>(YUV420P, 0, 2, cmn::Rational{1, 25})));
  EXPECT_EQ(b->GetDataSize(), 0u);
  EXPECT_EQ(b->GetPtsTime().base.denominator, 0u);
  EXPECT_EQ(b->GetEndPts().count, 0);
  EXPECT_EQ(b->GetFormat()->GetWidth(), 4u);
  EXPECT_TRUE(b->SetFormat(Raw()));
  EXPECT_EQ(b->GetDataSize(), 0u);  // setting a format always empties the data

  // Counts are compared with a starting value because b, same and wider are still alive. The rise
  // by one also needs the environment to supply a counter manager, as buffers are not counted
  // without one.
  const int32_t before = VideoBuffer::GetUsageCount();
  {
    auto extra = VideoBuffer::Create(Coded(), 0);
    EXPECT_EQ(VideoBuffer::GetUsageCount(), before + 1);
  }
  // Leaving the block released the only handle, which destroyed the buffer and lowered the count.
  EXPECT_EQ(VideoBuffer::GetUsageCount(), before);
}

TEST(MediaBufferTest, TimesAndMoves) {
  MediaBuffer empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.GetPtsMicroseconds(), 0);

  MediaBuffer m;
  m.video = VideoBuffer::Create(Raw(), VideoBuffer::RawFrame);
  m.video->SetPts(10);
  EXPECT_FALSE(m.IsEmpty());
  EXPECT_EQ(m.GetPtsMicroseconds(), 400000);
  // Audio time takes precedence over video: 48 samples at 48000 are 1000 microseconds, although
  // the video stands at 400000.
  m.audio = AudioBuffer::Create(AudioFormat(PCM16Fixed, 48000, 1));
  m.audio->SetPts(48);
  EXPECT_EQ(m.GetPtsMicroseconds(), 1000);
  m.audio->SetFormat(nullptr);  // clears the audio pts rate
  // With no usable audio time the result falls back to the video, even though the audio handle is
  // still set.
  EXPECT_EQ(m.GetPtsMicroseconds(), 400000);

  // A made-up address serves as the stream, since the test compares the pointer and never reads
  // through it. The empty deleter keeps the release from touching that address.
  m.stream =
      std::shared_ptr<MediaStreamDesc>(reinterpret_cast<MediaStreamDesc*>(0x10), [](MediaStreamDesc*) {});
  // Move construction takes the stream away from m but leaves its audio and video handles in
  // place, so both objects refer to the same buffers.
  MediaBuffer moved(std::move(m));
  EXPECT_TRUE(m.audio && m.video);  // the handles are shared
  EXPECT_EQ(m.stream, nullptr);
  EXPECT_NE(moved.stream, nullptr);
  MediaBuffer assigned;
  // Move assignment differs from move construction: it empties all three handles of the source.
  assigned = std::move(moved);
  EXPECT_FALSE(moved.audio || moved.video || moved.stream);
  EXPECT_EQ(assigned.audio.get(), m.audio.get());
}

// The operations every graph object implements, doing nothing.
template <class Base>
struct Stub : Base {
  MediaBuffer GetMediaData() override { return {}; }
  AudioCodecType NegotiateAudioType(AudioCodecType, const std::shared_ptr<MediaStreamDesc>&) override { return {}; }
  VideoCodecType NegotiateVideoType(VideoCodecType, const std::shared_ptr<MediaStreamDesc>&) override { return {}; }
  int64_t SetOutputBufferFrames(int64_t, const std::shared_ptr<MediaStreamDesc>&) override { return 0; }
  void SetSource(std::shared_ptr<IMediaSource>) override {}
  std::shared_ptr<IMediaSource> GetSource() override { return nullptr; }
  void SetStreamDesc(const std::shared_ptr<MediaStreamDesc>&, int) override {}
  void Reset() override {}
  void Restart() override {}
};
// Each node below adds the operations its interface has beyond those in Stub, which lets
// ExpectNodeIds create it with no arguments.
struct AudioPreroll : Stub<IAudioPcmPrerollProcessor> {
  void SetPrerollPosition(SampleCounter) override {}
};
struct VideoPreroll : Stub<IVideoPrerollProcessor> {
  void SetPrerollPosition(SampleCounter) override {}
};
struct Resampler : Stub<IAudioStreamResampler> {
  bool SetResampleParams(uint32_t, uint32_t, uint32_t) override { return true; }
};
struct Mixer : Stub<IAudioStreamChannelMixer> {
  bool SetChannels(uint32_t, uint32_t, uint32_t) override { return true; }
};
struct Decoder : Stub<IAudioStreamDecoder> {
  bool SetInputFormat(std::shared_ptr<AudioFormat>) override { return true; }
};
struct Encoder : Stub<IAudioStreamEncoder> {
  bool SetOutputFormat(std::shared_ptr<AudioFormat>) override { return true; }
  std::shared_ptr<AudioFormat> GetOutputFormat() override { return nullptr; }
};

// Every id a node answers: 1, 2 and 8, and its own one.
template <class Node, class Iface>
void ExpectNodeIds(uint32_t ownId) {
  Node node;
  // Queries go through the root interface, as a caller holding only that type would make them.
  IMediaIfaceBase& base = node;
  // The expected pointer is cast to the interface first, because with several bases a subobject
  // may lie at a different address from the node itself.
  EXPECT_EQ(base.QueryIface(kIfaceMediaSource), static_cast<IMediaSource*>(&node));
  EXPECT_EQ(base.QueryIface(kIfaceMediaConnPoint), static_cast<IMediaConnPoint*>(&node));
  EXPECT_EQ(base.QueryIface(kIfaceMediaProcessor), static_cast<IMediaProcessor*>(&node));
  // An ownId of 0 means the node has no id of its own to check; it also takes id 0 out of the loop
  // below.
  if (ownId) { EXPECT_EQ(base.QueryIface(ownId), static_cast<Iface*>(&node)); }
  for (uint32_t k = 0; k < IMediaIfaceBase::kQueryCount; ++k)
    if (k != 1 && k != 2 && k != 8 && k != ownId) { EXPECT_EQ(base.QueryIface(k), nullptr) << k; }
}


TEST(MediaBufferTest, InterfaceQueries) {
  ExpectNodeIds<Stub<IMediaProcessor>, IMediaProcessor>(0);
  // Passing 0 here requires the audio preroll node to answer nothing beyond the common ids,
  // whereas the video one has id 15.
  ExpectNodeIds<AudioPreroll, IAudioPcmPrerollProcessor>(0);
  ExpectNodeIds<VideoPreroll, IVideoPrerollProcessor>(15);
  ExpectNodeIds<Resampler, IAudioStreamResampler>(25);
  ExpectNodeIds<Mixer, IAudioStreamChannelMixer>(26);
  ExpectNodeIds<Decoder, IAudioStreamDecoder>(10);
  ExpectNodeIds<Encoder, IAudioStreamEncoder>(12);
  // A bare source outside the processor family must answer id 1 and no other, so the common ids 2
  // and 8 come from the processor side.
  struct OnlySource : IMediaSource {
    MediaBuffer GetMediaData() override { return {}; }
    AudioCodecType NegotiateAudioType(AudioCodecType, const std::shared_ptr<MediaStreamDesc>&) override { return {}; }
    VideoCodecType NegotiateVideoType(VideoCodecType, const std::shared_ptr<MediaStreamDesc>&) override { return {}; }
    int64_t SetOutputBufferFrames(int64_t, const std::shared_ptr<MediaStreamDesc>&) override { return 0; }
  } source;
  for (uint32_t k = 0; k < IMediaIfaceBase::kQueryCount; ++k)
    EXPECT_EQ(source.QueryIface(k), k == 1 ? static_cast<IMediaSource*>(&source) : nullptr) << k;
  // The root interface on its own answers null even for id 1.
  EXPECT_EQ(IMediaIfaceBase().QueryIface(1), nullptr);
}

}  // namespace
}  // namespace media
