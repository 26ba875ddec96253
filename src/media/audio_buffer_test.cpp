/*
 * Checks how AudioBuffer is created, wrapped around caller memory, resized, trimmed, timed and
 * counted, mostly with 16-bit stereo of 4 bytes per frame. Refused calls report false, null or 0,
 * and some tests then check what became of the data. Steps within a test often share a buffer, so
 * their order matters.
 */
#include "media/audio_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace media {
namespace {

const AudioFormat kStereoS16(PCM16Fixed, 48000, 2);
const AudioFormat kPlanarS16(PCM16FixedP, 48000, 2);

std::vector<int16_t> Samples(const AudioBufferHandle& b) {
  std::vector<int16_t> out(b->GetDataSize() / 2);
  if (!out.empty()) std::memcpy(out.data(), b->GetData(), out.size() * 2);
  return out;
}

// The buffer must already have the size of v, as this fills it without growing it. A failed ASSERT
// leaves just this helper, so the calling test goes on.
void SetSamples(const AudioBufferHandle& b, const std::vector<int16_t>& v) {
  ASSERT_EQ(b->GetDataSize(), v.size() * 2);
  std::memcpy(b->GetData(), v.data(), v.size() * 2);
}

TEST(AudioBufferTest, Creation) {
  EXPECT_FALSE(AudioBuffer::Create(AudioFormat(PCM16Fixed, 0, 2)));
  auto compressed = AudioBuffer::Create(AudioFormat(OPUS, 48000, 2));
  ASSERT_TRUE(compressed);
  EXPECT_TRUE(compressed->IsCompressed());
  EXPECT_EQ(compressed->GetFrameCount(), 0);
  EXPECT_EQ(compressed->GetPtsTime(), SampleTime(0, 48000));

  // PCM sizes must be whole frames: 10 bytes at 4 per frame are refused, 12 give 3 frames.
  // Compressed data isn't held to a frame size, so 417 bytes are accepted below.
  EXPECT_FALSE(AudioBuffer::CreateWithBytes(kStereoS16, 10));
  auto bytes = AudioBuffer::CreateWithBytes(kStereoS16, 12);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->GetFrameCount(), 3);
  EXPECT_TRUE(AudioBuffer::CreateWithBytes(AudioFormat(MP3, 44100, 2), 417));

  auto frames = AudioBuffer::CreateWithFrames(kStereoS16, 100);
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->GetDataSize(), 400u);
  EXPECT_TRUE(frames->IsValid());
  EXPECT_FALSE(AudioBuffer::CreateWithFrames(AudioFormat(OPUS, 48000, 2), 10));
  EXPECT_FALSE(AudioBuffer::CreateWithFrames(kStereoS16, -1));
}

TEST(AudioBufferTest, WrapUsesCallerMemory) {
  int16_t memory[6] = {1, 2, 3, 4, 5, 6};
  // A used size of 0 counts the whole capacity as data, so 12 bytes give 3 frames at once. Growing
  // to 4 frames then fails and leaves the 3 in place, while shrinking works.
  auto wrapped = AudioBuffer::Wrap(kStereoS16, memory, 12, 0);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->GetFrameCount(), 3);
  EXPECT_EQ(wrapped->GetData(), reinterpret_cast<uint8_t*>(memory));
  EXPECT_FALSE(wrapped->ResizeFrames(4));
  EXPECT_EQ(wrapped->GetFrameCount(), 3);
  EXPECT_TRUE(wrapped->ResizeFrames(1));

  EXPECT_FALSE(AudioBuffer::Wrap(kStereoS16, memory, 12, 16));  // more used than capacity
  EXPECT_FALSE(AudioBuffer::Wrap(kStereoS16, memory, 10, 0));
  EXPECT_FALSE(AudioBuffer::Wrap(kStereoS16, memory, 0, 0));
  EXPECT_TRUE(AudioBuffer::Wrap(AudioFormat(OPUS, 48000, 1), memory, 7, 3));

  float floats[8] = {};
  auto f = AudioBuffer::WrapFloat(AudioFormat(PCM32FloatP, 48000, 2), floats, 4, 2);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->GetDataSize(), 16u);
  EXPECT_EQ(f->GetCapacity(), 32u);
  EXPECT_FALSE(AudioBuffer::WrapFloat(kStereoS16, floats, 4, 0));
  EXPECT_FALSE(AudioBuffer::WrapSamples(kStereoS16, memory, 16, false, 3, 4));
  EXPECT_FALSE(AudioBuffer::WrapSamples(kStereoS16, memory, 16, false, -3, 0));
  EXPECT_TRUE(AudioBuffer::WrapSamples(AudioFormat(PCM16FixedM, 8000, 2), memory, 16, false, 3, 0));
}

TEST(AudioBufferTest, InvalidFormatClearsTimeAndDataKeepsFormat) {
  auto b = AudioBuffer::CreateWithFrames(kStereoS16, 100);
  b->SetPts(77);
  // A refused format is not a no-op: the old format stays, but data and time are gone.
  EXPECT_FALSE(b->SetFormat(std::make_shared<AudioFormat>(PCM16Fixed, 0, 2)));
  EXPECT_EQ(*b->GetFormat(), kStereoS16);
  EXPECT_EQ(b->GetDataSize(), 0u);
  EXPECT_EQ(b->GetPtsTime(), SampleTime());
  EXPECT_FALSE(b->IsValid());
  EXPECT_FALSE(b->SetFormat(nullptr));
}

TEST(AudioBufferTest, PlanarDiscardAndResizeKeepThePlanes) {
  auto b = AudioBuffer::CreateWithFrames(kPlanarS16, 5);
  SetSamples(b, {10, 11, 12, 13, 14, 20, 21, 22, 23, 24});
  EXPECT_EQ(b->DiscardFront(2), 3);
  EXPECT_EQ(Samples(b), (std::vector<int16_t>{12, 13, 14, 22, 23, 24}));
  // A negative count also returns 0, yet the data stays, so 0 alone doesn't mean the buffer is
  // empty.
  EXPECT_EQ(b->DiscardFront(-1), 0);
  EXPECT_EQ(Samples(b).size(), 6u);
  EXPECT_EQ(b->DiscardFront(3), 0);
  EXPECT_EQ(b->GetDataSize(), 0u);

  auto g = AudioBuffer::CreateWithFrames(kPlanarS16, 4);
  SetSamples(g, {0, 1, 2, 3, 100, 101, 102, 103});
  // Growing from 4 to 6 frames moves the second plane from sample 4 to sample 6. The new slots
  // aren't compared, so nothing here fixes their contents.
  ASSERT_TRUE(g->ResizeFrames(6));
  const auto grown = Samples(g);
  EXPECT_EQ(std::vector<int16_t>(grown.begin(), grown.begin() + 4), (std::vector<int16_t>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<int16_t>(grown.begin() + 6, grown.begin() + 10),
            (std::vector<int16_t>{100, 101, 102, 103}));
  ASSERT_TRUE(g->ResizeFrames(2, true));
  EXPECT_EQ(Samples(g), (std::vector<int16_t>{0, 1, 100, 101}));
  EXPECT_FALSE(g->ResizeFrames(-2));

  auto i = AudioBuffer::CreateWithFrames(kStereoS16, 3);
  SetSamples(i, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(i->DiscardFront(1), 2);
  EXPECT_EQ(Samples(i), (std::vector<int16_t>{3, 4, 5, 6}));
  EXPECT_EQ(i->GetFramePointer(1), i->GetData() + 4);
  EXPECT_EQ(i->GetFramePointer(2), nullptr);
  EXPECT_EQ(i->GetFramePointer(-1), nullptr);
  EXPECT_EQ(b->GetFramePointer(0), nullptr);
}

TEST(AudioBufferTest, PrepareSpanZeroFillsTheGap) {
  auto b = AudioBuffer::CreateWithFrames(kStereoS16, 1);
  SetSamples(b, {7, 8});
  // Reserving first makes room for the 20 bytes PrepareSpan will need, and the 0x5A fill proves
  // that zeros found in the gap were written by it.
  ASSERT_TRUE(b->GetMemory()->Reserve(64));
  std::memset(b->GetData() + 4, 0x5A, 60);  // stale bytes beyond the data
  // Asks for frames 3 and 4 when just frame 0 is present: the buffer grows to 5 frames, frames 1
  // and 2 are zeroed, and the span covers 2 * 4 = 8 bytes from byte 12.
  const ByteSpan span = b->PrepareSpan(3, 2);
  ASSERT_NE(span.data, nullptr);
  EXPECT_EQ(span.bytes, 8u);
  EXPECT_EQ(span.data, b->GetData() + 12);
  EXPECT_EQ(b->GetFrameCount(), 5);
  EXPECT_EQ(Samples(b)[0], 7);
  for (int k = 2; k < 6; ++k) EXPECT_EQ(Samples(b)[k], 0) << k;
  // An empty span inside the data still has a pointer; a null pointer marks a refusal.
  const ByteSpan none = b->PrepareSpan(1, 0);
  EXPECT_EQ(none.data, b->GetData() + 4);
  EXPECT_EQ(none.bytes, 0u);
  EXPECT_EQ(b->PrepareSpan(-1, 2).data, nullptr);
  EXPECT_EQ(AudioBuffer::Create(AudioFormat(OPUS, 48000, 1))->PrepareSpan(0, 1).data, nullptr);
}

TEST(AudioBufferTest, PresentationTime) {
  auto b = AudioBuffer::CreateWithFrames(kStereoS16, 960);
  b->SetPts(480);
  EXPECT_EQ(b->GetEndPts(), SampleTime(1440, 48000));
  EXPECT_EQ(b->GetDuration(), SampleTime(960, 48000));
  b->AdvancePts(20);
  EXPECT_EQ(b->GetPts(), 500);
  // The time is converted to the buffer's rate: 441 / 44100 is 0.01 s, or 480 ticks at 48000.
  EXPECT_TRUE(b->SetPtsFrom(SampleTime(441, 44100)));
  EXPECT_EQ(b->GetPts(), 480);
  EXPECT_TRUE(b->SetPtsSeconds(0.5));
  EXPECT_DOUBLE_EQ(b->GetPtsSeconds(), 0.5);
  EXPECT_EQ(AudioBuffer::Create(AudioFormat(OPUS, 48000, 1))->GetEndPts(), SampleTime());
}

TEST(AudioBufferTest, UsageCounterTracksLiveBuffers) {
  { auto warm = AudioBuffer::Create(kStereoS16); }  // the first buffer registers the counter
  const int32_t before = AudioBuffer::GetUsageCount();
  {
    auto a = AudioBuffer::Create(kStereoS16);
    auto b = AudioBuffer::CreateWithFrames(kStereoS16, 4);
    // This handle shares the buffer of a, so three handles add 2 to the count.
    AudioBufferHandle copy = a;
    EXPECT_EQ(AudioBuffer::GetUsageCount(), before + 2);
  }
  EXPECT_EQ(AudioBuffer::GetUsageCount(), before);
}

}  // namespace
}  // namespace media
