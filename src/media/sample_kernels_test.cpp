/*
 * Checks the sample kernels against a reference that converts one sample at a time, across the
 * type pairs and layouts, and then against small cases worked out by hand. Buffers start out
 * filled with a sentinel byte, and the expected block is built the same way, so comparing whole
 * buffers also catches writes outside the intended samples. Refused and empty calls are checked
 * for both their return value and, in several cases, an untouched destination.
 */
#include "media/sample_kernels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/sample_reference.h"

namespace SampleFormatConvert {
namespace {

using media_test::AllTypes;
using media_test::RefConvert;
using media_test::RefPattern;
using media_test::TypeDesc;

// Marks bytes that no kernel has written. Expected blocks start from the same value, so an
// untouched sample compares equal just when the kernel left it alone.
constexpr uint8_t kSentinel = 0xA5;

// A block of frames x channels samples of one type in one layout, with helpers to address sample
// (channel, frame).
struct Block {
  TypeDesc type;
  uint64_t frames;
  uint32_t channels;
  bool planar;
  std::vector<uint8_t> bytes;

  // Allocates exactly frames * channels samples with no padding, and fills them with the sentinel
  // so that a destination needs no further setup.
  Block(const TypeDesc& t, uint64_t f, uint32_t c, bool p) : type(t), frames(f), channels(c), planar(p) {
    bytes.assign(f * c * t.bytes, kSentinel);
  }
  // Works out the address separately from the kernels' own View, so an addressing mistake there
  // shows up as a mismatch here.
  uint8_t* At(uint64_t k, uint64_t f) {
    return bytes.data() + (planar ? k * frames + f : f * channels + k) * type.bytes;
  }
  // The pattern index follows storage order, not channel and frame, so planar and interleaved
  // blocks with the same shape hold different samples at the same (channel, frame).
  void FillPattern() {
    for (uint64_t i = 0; i < frames * channels; ++i) RefPattern(type, i, bytes.data() + i * type.bytes);
  }
};

std::string Name(const TypeDesc& d, const TypeDesc& s) { return std::string(d.name) + "<-" + s.name; }

TEST(SampleKernelsTest, GeneralConverterMatchesTheReferenceInEveryPairAndLayout) {
  for (const TypeDesc& dt : AllTypes()) {
    for (const TypeDesc& st : AllTypes()) {
      for (int layouts = 0; layouts < 4; ++layouts) {
        // The pairs cover equal channel counts, a surplus destination channel that must be zeroed,
        // and surplus source channels that must be ignored.
        for (auto [dc, sc] : {std::pair{2u, 2u}, std::pair{3u, 2u}, std::pair{1u, 3u}}) {
          // Bit 0 of layouts makes the destination planar and bit 1 the source, so the values 0 to
          // 3 cover the four combinations.
          const bool dp = layouts & 1, sp = layouts & 2;
          Block src(st, 9, sc, sp);
          src.FillPattern();
          Block dst(dt, 7, dc, dp);
          const uint64_t n =
              ConvertAudioSamples(dst.bytes.data(), dt.bits, dt.isFloat, 2, 7, dc, dp ? 0 : 1,
                                  src.bytes.data(), st.bits, st.isFloat, 3, 9, sc, sp ? 0 : 1, 100);
          // The count of 100 is cut to the shorter remainder: 7 - 2 = 5 destination frames against
          // 9 - 3 = 6 source frames.
          ASSERT_EQ(n, 5u) << Name(dt, st);
          Block expected(dt, 7, dc, dp);
          for (uint64_t f = 0; f < n; ++f)
            for (uint32_t k = 0; k < dc; ++k) {
              // Channels that exist in the source are converted with both offsets applied; the
              // others become zero bytes over the same 5 frames. Frames 0 and 1 stay at the
              // sentinel.
              if (k < sc)
                RefConvert(dt, expected.At(k, 2 + f), st, src.At(k, 3 + f));
              else
                std::memset(expected.At(k, 2 + f), 0, dt.bytes);
            }
          EXPECT_EQ(dst.bytes, expected.bytes)
              << Name(dt, st) << " layouts " << layouts << " " << dc << "/" << sc;
        }
      }
    }
  }
}

TEST(SampleKernelsTest, GeneralConverterLimitsAndRefusals) {
  const TypeDesc& s16 = AllTypes()[1];
  Block src(s16, 4, 2, false);
  src.FillPattern();
  Block dst(s16, 4, 2, false);
  // The first seven cases must give 0: no count, an offset at the end, no destination frames, a
  // bad layout on either side, a 16-bit float type and a 12-bit type. The last two are clamped, to
  // 4 - 1 = 3 and 4 - 2 = 2 frames.
  struct Case {
    int dstBits;
    bool dstFloat;
    uint64_t dstOffset, dstFrames;
    int dstLayout, srcBits;
    uint64_t srcOffset;
    int srcLayout;
    uint64_t count, expected;
  } cases[] = {
      {16, false, 0, 4, 1, 16, 0, 1, 0, 0}, {16, false, 4, 4, 1, 16, 0, 1, 9, 0},
      {16, false, 0, 0, 1, 16, 0, 1, 9, 0}, {16, false, 0, 4, 2, 16, 0, 1, 9, 0},
      {16, false, 0, 4, 1, 16, 0, 2, 9, 0}, {16, true, 0, 4, 1, 16, 0, 1, 9, 0},
      {16, false, 0, 4, 1, 12, 0, 1, 9, 0}, {16, false, 1, 4, 1, 16, 0, 1, 9, 3},
      {16, false, 0, 4, 1, 16, 2, 1, 9, 2},
  };
  for (const Case& c : cases) {
    // Refilled for each case, because the accepted ones write to the shared destination.
    std::fill(dst.bytes.begin(), dst.bytes.end(), kSentinel);
    const uint64_t n =
        ConvertAudioSamples(dst.bytes.data(), c.dstBits, c.dstFloat, c.dstOffset, c.dstFrames, 2, c.dstLayout,
                            src.bytes.data(), c.srcBits, false, c.srcOffset, 4, 2, c.srcLayout, c.count);
    EXPECT_EQ(n, c.expected);
    if (n == 0) {
      for (uint8_t b : dst.bytes) ASSERT_EQ(b, kSentinel);
    }
  }
  // U8 destination channels beyond the source are zero bytes, not the mid level.
  const TypeDesc& u8 = AllTypes()[0];
  Block mono(u8, 3, 1, false);
  std::fill(mono.bytes.begin(), mono.bytes.end(), 200);
  Block stereo(s16, 3, 2, false);
  ASSERT_EQ(ConvertAudioSamples(stereo.bytes.data(), 16, false, 0, 3, 2, 1, mono.bytes.data(), 8, false, 0, 3,
                                1, 1, 3),
            3u);
  const int16_t* s = reinterpret_cast<const int16_t*>(stereo.bytes.data());
  // The unsigned byte is centred and then widened: (200 - 128) * 256 = 18432.
  EXPECT_EQ(s[0], (200 - 128) * 256);
  EXPECT_EQ(s[1], 0);
  // The same mono source goes into two planes: the first receives the three samples and the
  // second, which has no source channel, is cleared.
  Block u8stereo(u8, 3, 2, true);
  ConvertAudioSamples(u8stereo.bytes.data(), 8, false, 0, 3, 2, 0, mono.bytes.data(), 8, false, 0, 3, 1, 1,
                      3);
  EXPECT_EQ(u8stereo.bytes, (std::vector<uint8_t>{200, 200, 200, 0, 0, 0}));
}

TEST(SampleKernelsTest, LayoutChangesMatchTheReference) {
  for (const TypeDesc& dt : AllTypes()) {
    for (const TypeDesc& st : AllTypes()) {
      for (bool toPlanar : {true, false}) {
        // Three channels give the interleaved side a stride of 3, which takes the runtime-stride
        // loop and not one of the constant ones.
        Block src(st, 5, 3, !toPlanar);
        src.FillPattern();
        Block dst(dt, 5, 3, toPlanar);
        const bool ok = toPlanar ? Deinterleave(dst.bytes.data(), dt.bits, dt.isFloat, src.bytes.data(), 5, 3,
                                                st.bits, st.isFloat)
                                 : Interleave(dst.bytes.data(), dt.bits, dt.isFloat, src.bytes.data(), 5, 3,
                                              st.bits, st.isFloat);
        ASSERT_TRUE(ok);
        Block expected(dt, 5, 3, toPlanar);
        for (uint64_t f = 0; f < 5; ++f)
          for (uint32_t k = 0; k < 3; ++k) RefConvert(dt, expected.At(k, f), st, src.At(k, f));
        EXPECT_EQ(dst.bytes, expected.bytes) << Name(dt, st) << (toPlanar ? " deinterleave" : " interleave");
      }
    }
  }
  // Frames are (1, 4), (2, 5) and (3, 6), so the first plane is 1, 2, 3 and the second 4, 5, 6;
  // interleaving them again must restore the input.
  int16_t lr[6] = {1, 4, 2, 5, 3, 6}, planes[6], back[6];
  ASSERT_TRUE(Deinterleave(planes, 16, false, lr, 3, 2, 16, false));
  EXPECT_EQ(std::vector<int16_t>(planes, planes + 6), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(Interleave(back, 16, false, planes, 3, 2, 16, false));
  EXPECT_EQ(std::vector<int16_t>(back, back + 6), std::vector<int16_t>(lr, lr + 6));
  EXPECT_FALSE(Deinterleave(planes, 16, false, lr, 3, 2, 12, false));
  EXPECT_FALSE(InterleaveFromF32(planes, 16, true, reinterpret_cast<float*>(lr), 1, 1));
  // No frames with valid types is a success that writes nothing, so planes still holds the earlier
  // result.
  EXPECT_TRUE(Deinterleave(planes, 16, false, lr, 0, 2, 16, false));
  EXPECT_EQ(std::vector<int16_t>(planes, planes + 6), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));

  // Offset runs stay inside their planes.
  std::vector<int16_t> plane(200, 7), inter(40, 1);
  // 20 frames are offered, but just 100 - 90 = 10 fit in each plane.
  EXPECT_EQ(DeinterleaveInto(plane.data(), 16, false, 90, 100, inter.data(), 16, false, 20, 2), 10u);
  // i % 100 is the frame within a plane, so frames 90 to 99 of both planes must have changed and
  // the second plane's start must not have been overrun.
  for (size_t i = 0; i < 200; ++i) EXPECT_EQ(plane[i], (i % 100) >= 90 ? 1 : 7) << i;
  // An offset equal to the plane length leaves nothing to read, so the result is 0.
  EXPECT_EQ(InterleaveInto(inter.data(), 16, false, 5, plane.data(), 16, false, 100, 100, 2), 0u);
  EXPECT_EQ(InterleaveInto(inter.data(), 16, false, 5, plane.data(), 16, false, 88, 100, 2), 5u);
  // Reading starts at frame 88: frames 88 and 89 still hold 7 and frames 90 to 92 hold 1. With two
  // channels that makes four 7s and then six 1s.
  EXPECT_EQ(std::vector<int16_t>(inter.begin(), inter.begin() + 10),
            (std::vector<int16_t>{7, 7, 7, 7, 1, 1, 1, 1, 1, 1}));
}

TEST(SampleKernelsTest, MaskedInsertionAndExtractionMatchTheReference) {
  const uint32_t mask = 0b10110;  // channels 1, 2 and 4 of 6 (bit 4) plus nothing above
  const uint32_t channels = 5;
  // Entry j is the full-block channel that packed channel j maps to, the set bits of the mask in
  // ascending order.
  const uint32_t selected[] = {1, 2, 4};
  for (const TypeDesc& dt : AllTypes()) {
    for (const TypeDesc& st : AllTypes()) {
      for (int layouts = 0; layouts < 4; ++layouts) {
        const bool fullPlanar = layouts & 1, packedPlanar = layouts & 2;
        // Insertion: packed source of 3 channels into 5.
        Block packed(st, 4, 3, packedPlanar);
        packed.FillPattern();
        Block full(dt, 4, channels, fullPlanar);
        // The variants share one signature, so a function pointer can be picked by layout: the
        // letter after the 2 is the destination's, which on insertion is the full block.
        auto insert = fullPlanar ? (packedPlanar ? InsertMaskedP2P : InsertMaskedI2P)
                                 : (packedPlanar ? InsertMaskedP2I : InsertMaskedI2I);
        ASSERT_TRUE(insert(full.bytes.data(), dt.bits, dt.isFloat, packed.bytes.data(), 4, channels, mask,
                           st.bits, st.isFloat));
        // Just the selected channels are converted into the expected block, so channels 0 and 3
        // must still hold the sentinel after the insertion.
        Block expected(dt, 4, channels, fullPlanar);
        for (uint64_t f = 0; f < 4; ++f)
          for (uint32_t j = 0; j < 3; ++j) RefConvert(dt, expected.At(selected[j], f), st, packed.At(j, f));
        EXPECT_EQ(full.bytes, expected.bytes) << "insert " << Name(dt, st) << " layouts " << layouts;

        // Extraction: the selected channels of a full source, packed.
        Block source(st, 4, channels, fullPlanar);
        source.FillPattern();
        Block out(dt, 4, 3, packedPlanar);
        // On extraction the full block is the source, so its layout now decides the letter before
        // the 2.
        auto extract = fullPlanar ? (packedPlanar ? ExtractMaskedP2P : ExtractMaskedP2I)
                                  : (packedPlanar ? ExtractMaskedI2P : ExtractMaskedI2I);
        // The added bits 8 to 15 name channels that do not exist in a 5-channel block, and the
        // result must be the same as without them.
        ASSERT_TRUE(extract(out.bytes.data(), dt.bits, dt.isFloat, source.bytes.data(), 4, channels,
                            mask | 0xFF00, st.bits, st.isFloat));
        Block want(dt, 4, 3, packedPlanar);
        for (uint64_t f = 0; f < 4; ++f)
          for (uint32_t j = 0; j < 3; ++j) RefConvert(dt, want.At(j, f), st, source.At(selected[j], f));
        EXPECT_EQ(out.bytes, want.bytes) << "extract " << Name(dt, st) << " layouts " << layouts;
      }
    }
  }
}

TEST(SampleKernelsTest, MaskCountsAndLimits) {
  // Covers bits above the channel count, which are ignored, the full 32-bit mask, where a plain
  // shift would be undefined, and 33 channels, which give 0 whatever the mask.
  struct Case {
    uint32_t channels, mask, count;
  } cases[] = {{2, 0b100, 0},        {3, 0b101, 2},       {2, 6, 1}, {32, 0x7FFFFFFF, 31},
               {32, 0xFFFFFFFF, 32}, {33, 0xFFFFFFFF, 0}, {0, 1, 0}, {1, 0xFFFFFFFE, 0}};
  for (const Case& c : cases) EXPECT_EQ(CountMaskedChannels(c.channels, c.mask), c.count) << c.channels;

  // 33 channels: nothing written, still true.
  std::vector<int16_t> big(33 * 2, 3), packed(33 * 2, 9);
  EXPECT_TRUE(InsertMaskedI2I(big.data(), 16, false, packed.data(), 2, 33, 1, 16, false));
  EXPECT_TRUE(ExtractMaskedP2P(packed.data(), 16, false, big.data(), 2, 33, 1, 16, false));
  for (int16_t v : big) ASSERT_EQ(v, 3);
  for (int16_t v : packed) ASSERT_EQ(v, 9);
  // Masked silence over 33 channels only touches the selected ones among 0..31.
  EXPECT_TRUE(SilenceMaskedI(big.data(), 16, false, 2, 33, 0x80000001));
  // i % 33 is the channel within a frame. Bits 0 and 31 are set, so channels 0 and 31 are cleared
  // in both frames and channel 32 keeps its 3.
  for (size_t i = 0; i < big.size(); ++i) EXPECT_EQ(big[i], (i % 33 == 0 || i % 33 == 31) ? 0 : 3) << i;

  // 32 planar channels with all but the last selected leave plane 31.
  std::vector<uint8_t> planes(32 * 2, 50), src(31 * 2, 200);
  EXPECT_TRUE(InsertMaskedP2P(planes.data(), 8, false, src.data(), 2, 32, 0x7FFFFFFF, 8, false));
  // The 31 selected planes of 2 frames fill the first 62 bytes; the last plane, bytes 62 and 63,
  // keeps its 50.
  for (size_t i = 0; i < planes.size(); ++i) EXPECT_EQ(planes[i], i < 62 ? 200 : 50) << i;

  // A type pair that names no type is refused and nothing is written.
  EXPECT_FALSE(InsertMaskedI2I(big.data(), 12, false, packed.data(), 2, 2, 3, 16, false));
  EXPECT_FALSE(InsertMaskedI2I(big.data(), 16, false, packed.data(), 2, 2, 3, 16, true));
  EXPECT_FALSE(
      ExtractMaskedI2IToF32(reinterpret_cast<float*>(big.data()), packed.data(), 2, 2, 3, 64, false));
  EXPECT_FALSE(SilenceMaskedP(big.data(), 24, true, 2, 2, 3));
  // Channel 1 was not selected in the silence call above, so it still holds 3 unless one of the
  // refused calls wrote to it.
  EXPECT_EQ(big[1], 3);
}

TEST(SampleKernelsTest, MixAndDownmixWorkedValues) {
  float d[4] = {0.75f, 0.1f, 0.2f, 0.3f};
  const float s[2] = {0.5f, -0.25f};
  // Mask 0b01 over two channels: one packed channel into channel 0.
  EXPECT_TRUE(MixMasked(d, 32, true, s, 32, true, 2, 2, 0b01, 1.0, 1.0));
  EXPECT_FLOAT_EQ(d[0], 1.25f);  // not clamped
  EXPECT_FLOAT_EQ(d[1], 0.1f);
  EXPECT_FLOAT_EQ(d[2], -0.05f);
  EXPECT_FLOAT_EQ(d[3], 0.3f);
  const uint8_t mid[2] = {128, 128};
  double dd[2] = {0.5, -0.5};
  // The byte 128 is the midpoint and loads as 0, so the source gain of 3 adds nothing and the
  // destination is just halved.
  EXPECT_TRUE(MixMasked(dd, 64, true, mid, 8, false, 1, 2, 0b11, 0.5, 3.0));
  EXPECT_DOUBLE_EQ(dd[0], 0.25);
  EXPECT_DOUBLE_EQ(dd[1], -0.25);
  const int16_t half[2] = {16384, -32768};
  // A destination gain of 0 drops the old values: 16384 / 32768 * 2 = 1 and -32768 / 32768 * 2 =
  // -2.
  EXPECT_TRUE(MixMasked(dd, 64, true, half, 16, false, 1, 2, 0b11, 0.0, 2.0));
  EXPECT_DOUBLE_EQ(dd[0], 1.0);
  EXPECT_DOUBLE_EQ(dd[1], -2.0);
  int16_t ints[2] = {1, 2};
  EXPECT_FALSE(MixMasked(ints, 16, false, half, 16, false, 1, 2, 3, 1, 1));
  EXPECT_FALSE(MixMasked(dd, 64, true, half, 16, true, 1, 2, 3, 1, 1));
  EXPECT_EQ(ints[0], 1);

  float mono[2] = {9, 9};
  // Frame 0 cancels to 0, and frame 1 averages two equal samples, so it must come back as that
  // sample on the unit scale.
  const int16_t opposite[4] = {16384, -16384, 100, 100};
  EXPECT_TRUE(DownmixToMono(mono, 32, true, opposite, 16, false, 2, 2));
  EXPECT_FLOAT_EQ(mono[0], 0.0f);
  EXPECT_FLOAT_EQ(mono[1], 100.0f / 32768);
  const uint8_t top[2] = {255, 255};
  double monoD = 0;
  EXPECT_TRUE(DownmixToMono(&monoD, 64, true, top, 8, false, 1, 2));
  // Each 255 loads as 127, so the result is (127 + 127) / (128 * 2) = 0.9921875.
  EXPECT_DOUBLE_EQ(monoD, 0.9921875);
  const float one[1] = {0.3f};
  EXPECT_TRUE(DownmixToMono(mono, 32, true, one, 32, true, 1, 1));
  // Compared exactly and not approximately, because a single channel goes through the row
  // converter without any averaging.
  EXPECT_EQ(mono[0], 0.3f);
  EXPECT_FALSE(DownmixToMono(ints, 16, false, one, 32, true, 1, 1));
  EXPECT_FALSE(DownmixToMono(mono, 32, true, one, 12, false, 1, 1));
  EXPECT_TRUE(DownmixToMono(mono, 32, true, one, 32, true, 0, 1));
}

TEST(SampleKernelsTest, SilenceIsZeroBytes) {
  std::vector<uint8_t> u8(6, 77);
  // In interleaved order channel 1 of 2 is the second byte of each frame, so bytes 1, 3 and 5 are
  // cleared.
  EXPECT_TRUE(SilenceMaskedI(u8.data(), 8, false, 3, 2, 0b10));
  EXPECT_EQ(u8, (std::vector<uint8_t>{77, 0, 77, 0, 77, 0}));
  // The same six bytes are now read as two planes of three, so channel 0 is bytes 0 to 2. Bytes 3
  // and 5 were already cleared by the previous call.
  EXPECT_TRUE(SilenceMaskedP(u8.data(), 8, false, 3, 2, 0b01));
  EXPECT_EQ(u8, (std::vector<uint8_t>{0, 0, 0, 0, 77, 0}));
  std::vector<int16_t> block(8, 5);
  // Just one frame remains after offset 3 of 4, so the count of 9 is cut to 1 and the last two
  // samples are cleared.
  SilenceRangeI(block.data(), 16, false, 3, 9, 4, 2);
  EXPECT_EQ(block, (std::vector<int16_t>{5, 5, 5, 5, 5, 5, 0, 0}));
  // An offset equal to the frame count returns before anything is written.
  SilenceRangeI(block.data(), 16, false, 4, 1, 4, 2);
  EXPECT_EQ(block[5], 5);
  std::fill(block.begin(), block.end(), 5);
  // Frames 1 and 2 are cleared in each plane of four, which leaves the first and last sample of
  // both planes.
  SilenceRangeP(block.data(), 16, false, 1, 2, 4, 2);
  EXPECT_EQ(block, (std::vector<int16_t>{5, 0, 0, 5, 5, 0, 0, 5}));
}

TEST(SampleKernelsTest, ChannelArraysMatchTheReference) {
  for (const TypeDesc& dt : AllTypes()) {
    for (const TypeDesc& st : AllTypes()) {
      for (bool planar : {false, true}) {
        // Write: three arrays (the middle one null) into a block at frame offset 2.
        std::vector<std::vector<uint8_t>> arrays(3, std::vector<uint8_t>(6 * st.bytes));
        // The array's index is recovered from its address and shifts the pattern by 3 per array,
        // so reading the wrong array gives different samples.
        for (auto& a : arrays)
          for (uint64_t i = 0; i < 6; ++i)
            RefPattern(st, i + 3 * (&a - arrays.data()), a.data() + i * st.bytes);
        const void* pointers[3] = {arrays[0].data(), nullptr, arrays[2].data()};
        Block block(dt, 8, 3, planar);
        // Four frames go from frame 1 of each array to frame 2 of the block; the planar call also
        // needs the plane length of 8 to find each channel.
        const bool ok = planar ? WritePlanesFromChannels(block.bytes.data(), dt.bits, dt.isFloat, 2, 8,
                                                         pointers, st.bits, st.isFloat, 1, 4, 3)
                               : WriteInterleavedFromChannels(block.bytes.data(), dt.bits, dt.isFloat, 2,
                                                              pointers, st.bits, st.isFloat, 1, 4, 3);
        ASSERT_TRUE(ok);
        // Channel 1 is left out because its pointer is null, so the block must still hold the
        // sentinel there.
        Block expected(dt, 8, 3, planar);
        for (uint64_t f = 0; f < 4; ++f)
          for (uint32_t c : {0u, 2u})
            RefConvert(dt, expected.At(c, 2 + f), st, arrays[c].data() + (1 + f) * st.bytes);
        EXPECT_EQ(block.bytes, expected.bytes) << "write " << Name(dt, st) << (planar ? " planar" : "");

        // Read: a block into arrays at offset 1 from frame 3.
        Block source(st, 8, 3, planar);
        source.FillPattern();
        std::vector<std::vector<uint8_t>> out(3, std::vector<uint8_t>(6 * dt.bytes, kSentinel));
        void* outPointers[3] = {out[0].data(), nullptr, out[2].data()};
        const bool read = planar
                              ? ReadPlanesToChannels(outPointers, dt.bits, dt.isFloat, 1, source.bytes.data(),
                                                     st.bits, st.isFloat, 3, 8, 4, 3)
                              : ReadInterleavedToChannels(outPointers, dt.bits, dt.isFloat, 1,
                                                          source.bytes.data(), st.bits, st.isFloat, 3, 4, 3);
        ASSERT_TRUE(read);
        for (uint32_t c : {0u, 2u}) {
          // Entries 0 and 5 stay at the sentinel, since 4 frames are written from offset 1 into a
          // buffer of 6.
          std::vector<uint8_t> want(6 * dt.bytes, kSentinel);
          for (uint64_t f = 0; f < 4; ++f)
            RefConvert(dt, want.data() + (1 + f) * dt.bytes, st, source.At(c, 3 + f));
          EXPECT_EQ(out[c], want) << "read " << Name(dt, st) << (planar ? " planar" : "") << " channel " << c;
        }
        // This buffer was never passed to the kernel, whose list has a null in its place.
        for (uint8_t b : out[1]) ASSERT_EQ(b, kSentinel);
      }
    }
  }
  const void* none[1] = {nullptr};
  int16_t block[2] = {4, 4};
  // A list with nothing but null entries is still a valid request, so it returns true and the
  // block keeps its values.
  EXPECT_TRUE(WriteInterleavedFromChannels(block, 16, false, 0, none, 16, false, 0, 2, 1));
  EXPECT_EQ(block[0], 4);
  EXPECT_FALSE(WriteInterleavedFromChannels(block, 24, true, 0, none, 16, false, 0, 2, 1));
  void* outNone[1] = {nullptr};
  // The type check comes before the null check, so a 12-bit source is refused even though there is
  // no buffer to fill.
  EXPECT_FALSE(ReadPlanesToChannels(outNone, 16, false, 0, block, 12, false, 0, 2, 2, 1));
}

}  // namespace
}  // namespace SampleFormatConvert
