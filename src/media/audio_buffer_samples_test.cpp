/*
 * Tests how AudioBuffer moves samples between caller memory, other buffers and its own storage, in
 * interleaved and planar layout. The usual pattern is to build a small buffer, make a call, check
 * the number of frames returned and compare the raw memory with hand-worked values. Refused calls
 * return 0. Many steps reuse a buffer, so later expected values depend on the earlier calls and
 * their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/audio_buffer.h"

namespace media {
namespace {

// Copies the bytes in memory order, so a planar buffer shows up as one whole plane after another.
// An empty vector may have a null data pointer, which memcpy must not get even for 0 bytes.
template <class T>
std::vector<T> Data(const AudioBufferHandle& b) {
  std::vector<T> out(b->GetDataSize() / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), b->GetData(), out.size() * sizeof(T));
  return out;
}

// Takes the samples in the buffer's own layout, since planar sets both the format and the layout
// given to Write. ASSERT can't be used in a function that returns a value, hence EXPECT.
AudioBufferHandle S16(uint32_t channels, bool planar, const std::vector<int16_t>& samples) {
  auto b = AudioBuffer::Create(AudioFormat(planar ? PCM16FixedP : PCM16Fixed, 48000, channels));
  EXPECT_EQ(b->Write(samples.data(), 16, false, samples.size() / channels, channels, planar),
            static_cast<int64_t>(samples.size() / channels));
  return b;
}

TEST(AudioBufferSamplesTest, ReadAndWriteInEveryLayoutPair) {
  const std::vector<int16_t> interleaved = {1, 4, 2, 5, 3, 6}, planar = {1, 2, 3, 4, 5, 6};
  for (bool bufferPlanar : {false, true}) {
    auto b = S16(2, false, interleaved);
    if (bufferPlanar) {
      auto p = AudioBuffer::Create(AudioFormat(PCM16FixedP, 48000, 2));
      ASSERT_EQ(p->Write(interleaved.data(), 16, false, 3, 2, false), 3);
      EXPECT_EQ(Data<int16_t>(p), planar);
      b = p;
    }
    for (bool callerPlanar : {false, true}) {
      std::vector<int16_t> out(6);
      ASSERT_EQ(b->Read(out.data(), 16, false, 2, callerPlanar), 3);
      EXPECT_EQ(out, callerPlanar ? planar : interleaved);
      std::vector<float> f(6);
      ASSERT_EQ(b->ReadFloat(f.data(), 2, callerPlanar), 3);
      // The value 4 is the second channel's first sample: index 1 when interleaved, index 3 after
      // a plane of three frames. Integers become floats by dividing by 32768.
      EXPECT_FLOAT_EQ(f[callerPlanar ? 3 : 1], 4.0f / 32768);
    }
    std::vector<int16_t> out(6);
    EXPECT_EQ(b->Read(out.data(), 16, false, 1, false), 0);  // channel count differs
    EXPECT_EQ(b->Read(out.data(), 16, true, 2, false), 0);   // no sample type
  }
  auto u8 = AudioBuffer::Create(AudioFormat(PCM8FixedU, 8000, 2));
  // -1.0 maps to 0 and 0.0 to the midpoint 128. Full scale and far larger input both stop at 255
  // instead of wrapping round.
  const float full[4] = {1.0f, -1.0f, 0.0f, 1000000.0f};
  ASSERT_EQ(u8->WriteFloat(full, 2, 2, false), 2);
  EXPECT_EQ(Data<uint8_t>(u8), (std::vector<uint8_t>{255, 0, 128, 255}));
}

TEST(AudioBufferSamplesTest, RefusedTypesChangeNothing) {
  auto b = S16(2, false, {1, 2, 3, 4});
  const int16_t more[8] = {};
  EXPECT_EQ(b->Write(more, 12, false, 4, 2, false), 0);
  EXPECT_EQ(b->GetFrameCount(), 2);
  const void* arrays[2] = {more, more};
  // Offset 5 lies past the 2 frames held, so a type check made only after growing would show up in
  // the frame count.
  EXPECT_EQ(b->WriteChannelsAt(5, arrays, 16, true, 0, 2), 0);
  EXPECT_EQ(b->GetFrameCount(), 2);
  EXPECT_EQ(b->WriteAt(more, 64, false, 3, 2), 0);
  EXPECT_EQ(b->GetFrameCount(), 2);
  // An integer buffer cannot be mixed or down-mixed into: refused before it grows.
  EXPECT_EQ(b->MixFrom(more, 16, false, 3, 1, 4, 1.0, 1.0), 0);
  EXPECT_EQ(b->GetFrameCount(), 2);
  auto monoS16 = S16(1, false, {7});
  EXPECT_EQ(monoS16->DownmixFrom(more, 2, 16, false, 0, 3), 0);
  EXPECT_EQ(monoS16->GetFrameCount(), 1);
  EXPECT_EQ(Data<int16_t>(b), (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(b->DiscardFront(0), 2);
}

TEST(AudioBufferSamplesTest, ChannelArraysAndOffsets) {
  const int16_t left[3] = {1, 2, 3}, right[3] = {4, 5, 6};
  const void* arrays[2] = {left, right};
  auto i = AudioBuffer::Create(AudioFormat(PCM16Fixed, 48000, 2));
  ASSERT_EQ(i->WriteChannels(arrays, 16, false, 3, 2), 3);
  EXPECT_EQ(Data<int16_t>(i), (std::vector<int16_t>{1, 4, 2, 5, 3, 6}));
  auto p = AudioBuffer::Create(AudioFormat(PCM16FixedP, 48000, 2));
  ASSERT_EQ(p->WriteChannels(arrays, 16, false, 3, 2), 3);
  EXPECT_EQ(Data<int16_t>(p), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));

  // A write at an offset past the end grows the planes and zero-fills the gap.
  ASSERT_EQ(p->WriteChannelsAt(5, arrays, 16, false, 1, 2), 2);
  // Array frames 1 and 2 landed at frames 5 and 6. Each plane grew from 3 to 7 frames, so the
  // right one had to move from sample 3 to sample 7.
  EXPECT_EQ(Data<int16_t>(p), (std::vector<int16_t>{1, 2, 3, 0, 0, 2, 3, 4, 5, 6, 0, 0, 5, 6}));
  ASSERT_EQ(i->WriteChannelsAt(4, arrays, 16, false, 0, 1), 1);
  EXPECT_EQ(Data<int16_t>(i), (std::vector<int16_t>{1, 4, 2, 5, 3, 6, 0, 0, 1, 4}));

  std::vector<int16_t> outL(4, -1), outR(4, -1);
  void* out[2] = {outL.data(), outR.data()};
  // Reads from buffer frame 5 into array index 1; the 10 frames asked for are cut to the 2 that
  // remain. The -1 entries show that nothing else is touched.
  EXPECT_EQ(p->ReadChannels(out, 16, false, 1, 10, 5), 2);
  EXPECT_EQ(outL, (std::vector<int16_t>{-1, 2, 3, -1}));
  EXPECT_EQ(outR, (std::vector<int16_t>{-1, 5, 6, -1}));
  EXPECT_EQ(p->ReadChannels(out, 16, false, 0, 1, 7), 0);

  float fl[7], fr[7];
  float* fa[2] = {fl, fr};
  ASSERT_EQ(p->ReadFloatChannels(fa, 2), 7);
  EXPECT_FLOAT_EQ(fr[6], 6.0f / 32768);

  // External memory cannot grow: the write is cut at its end.
  int16_t memory[4] = {};
  // Eight bytes at 4 bytes a frame make room for 2 frames, so 3 frames written at offsets 0, 1 and
  // 2 store 2, 1 and 0.
  auto w = AudioBuffer::Wrap(AudioFormat(PCM16Fixed, 48000, 2), memory, 8, 0);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->WriteChannelsAt(0, arrays, 16, false, 0, 3), 2);
  EXPECT_EQ(w->WriteChannelsAt(1, arrays, 16, false, 0, 3), 1);
  EXPECT_EQ(w->WriteChannelsAt(2, arrays, 16, false, 0, 3), 0);
  EXPECT_EQ(w->WriteAt(left, 16, false, 1, 4), 1);
}

TEST(AudioBufferSamplesTest, ConvertAndCopyBetweenBuffers) {
  auto mono = AudioBuffer::Create(AudioFormat(PCM8FixedU, 8000, 1));
  const uint8_t bytes[3] = {0, 128, 255};
  ASSERT_EQ(mono->Write(bytes, 8, false, 3, 1, false), 3);
  auto stereo = S16(2, false, {9, 9});
  // Source frames 1 and 2 go to frames 2 and 3, leaving frame 1 as a zeroed gap. Mono fills
  // channel 0 and channel 1 stays zero; 255 becomes (255 - 128) * 256 = 32512. The sample rates
  // differ, yet frames map one to one.
  ASSERT_EQ(stereo->ConvertFrom(*mono, 2, 1), 2);
  EXPECT_EQ(Data<int16_t>(stereo), (std::vector<int16_t>{9, 9, 0, 0, 0, 0, 32512, 0}));
  auto planar = AudioBuffer::Create(AudioFormat(PCM32FloatP, 8000, 2));
  ASSERT_EQ(planar->ConvertFrom(*mono, 0, 0, 2), 2);
  EXPECT_EQ(Data<float>(planar), (std::vector<float>{-1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(planar->ConvertFrom(*mono, 0, 3), 0);
  EXPECT_EQ(planar->ConvertFrom(*mono, -1, 0), 0);

  auto copy = AudioBuffer::Create(AudioFormat(PCM32Float, 8000, 2));
  ASSERT_EQ(copy->CopyFrom(*stereo), 4);
  EXPECT_FLOAT_EQ(Data<float>(copy)[6], 32512.0f / 32768);
  EXPECT_EQ(copy->CopyFrom(*planar), 0);  // layouts differ
  EXPECT_EQ(copy->CopyFrom(*mono), 0);    // channel counts differ
}

TEST(AudioBufferSamplesTest, MixDownmixInsertExtractAndSilence) {
  auto f = AudioBuffer::Create(AudioFormat(PCM32Float, 48000, 2));
  const float start[4] = {0.75f, 0.5f, 0.25f, 0.0f};
  ASSERT_EQ(f->WriteFloat(start, 2, 2, false), 2);
  const float add[3] = {0.5f, 0.5f, 0.5f};
  // Channel 1 only, from frame 1, running one frame past the end: the new frame starts at zero.
  ASSERT_EQ(f->MixFrom(add, 32, true, 0b10, 1, 2, 1.0, 1.0), 2);
  EXPECT_EQ(Data<float>(f), (std::vector<float>{0.75f, 0.5f, 0.25f, 0.5f, 0.0f, 0.5f}));

  auto src = S16(2, false, {16384, -16384, 32767, 32767});
  // A buffer source must fill exactly the selected channels.
  auto quad = AudioBuffer::Create(AudioFormat(PCM32Float, 48000, 4));
  EXPECT_EQ(quad->MixFrom(*src, 0b0001, 0, 0, 0, 1.0, 1.0), 0);
  // Skips the first source frame and mixes {32767, 32767} into channels 1 and 3 with a total
  // factor of 2. The result goes beyond 1.0 and isn't clamped.
  ASSERT_EQ(quad->MixFrom(*src, 0b1010, 1, 0, 0, 1.0, 2.0), 1);
  EXPECT_EQ(Data<float>(quad), (std::vector<float>{0.0f, 2 * 32767.0f / 32768, 0.0f, 2 * 32767.0f / 32768}));
  auto mono = AudioBuffer::Create(AudioFormat(PCM32Float, 48000, 1));
  // Channels are averaged: 16384 and -16384 cancel to 0, and two samples of 32767 stay 32767 /
  // 32768.
  ASSERT_EQ(mono->DownmixFrom(*src, 0, 0), 2);
  EXPECT_FLOAT_EQ(Data<float>(mono)[0], 0.0f);
  EXPECT_FLOAT_EQ(Data<float>(mono)[1], 32767.0f / 32768);
  EXPECT_EQ(f->DownmixFrom(*src, 0, 0), 0);  // not mono

  auto three = S16(3, false, {1, 2, 3, 4, 5, 6});
  const int16_t packed[4] = {10, 30, 40, 60};
  // Each mask bit takes the next packed channel: 10 and 30 go to channels 0 and 2, and channel 1
  // keeps its 2. The number of bits must equal the channel count passed, so 0b100 is refused
  // below.
  ASSERT_EQ(three->InsertChannels(packed, 16, false, 2, 2, 0b101, false), 2);
  EXPECT_EQ(Data<int16_t>(three), (std::vector<int16_t>{10, 2, 30, 40, 5, 60}));
  EXPECT_EQ(three->InsertChannels(packed, 16, false, 2, 2, 0b100, false), 0);

  auto pair = AudioBuffer::Create(AudioFormat(PCM16FixedP, 48000, 2));
  ASSERT_EQ(pair->ExtractChannelsFrom(*three, 0b110), 2);
  EXPECT_EQ(Data<int16_t>(pair), (std::vector<int16_t>{2, 5, 30, 60}));
  EXPECT_EQ(pair->ExtractChannelsFrom(*three, 0b1), 0);
  std::vector<float> masked(2);
  ASSERT_EQ(three->ReadFloatMasked(masked.data(), 1, 0b10, false), 2);
  EXPECT_FLOAT_EQ(masked[1], 5.0f / 32768);
  EXPECT_EQ(three->ReadFloatMasked(masked.data(), 2, 0b10, false), 0);

  ASSERT_EQ(three->SilenceChannels(0b010), 2);
  EXPECT_EQ(Data<int16_t>(three), (std::vector<int16_t>{10, 0, 30, 40, 0, 60}));
  // Five frames from frame 1 are cut to the single one left; starting at frame 2, the end, gives
  // 0.
  ASSERT_EQ(three->SilenceRange(1, 5), 1);
  EXPECT_EQ(Data<int16_t>(three), (std::vector<int16_t>{10, 0, 30, 0, 0, 0}));
  EXPECT_EQ(three->SilenceRange(2, 1), 0);
  auto u8 = AudioBuffer::Create(AudioFormat(PCM8FixedUP, 8000, 2));
  const uint8_t mid[4] = {128, 128, 128, 128};
  u8->Write(mid, 8, false, 2, 2, true);
  ASSERT_EQ(u8->SilenceChannels(0xFFFFFFFF), 2);
  EXPECT_EQ(Data<uint8_t>(u8), (std::vector<uint8_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace media
