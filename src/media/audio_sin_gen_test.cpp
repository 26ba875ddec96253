/*
 * Checks the tone generator against the exact sine, at small periods and in each output format.
 * The cases choose periods and steps that land on the quarter points, where the expected sample is
 * 0 or plus or minus the gain and can be written by hand. Phase checks between calls show what
 * Init and Generate leave untouched.
 */
#include "media/audio_sin_gen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(AudioSinGenTest, OnePeriodOfAThousandHertz) {
  AUDIO_SIN_GEN gen;
  EXPECT_EQ(gen.NextSample(), 0.0);  // no table yet
  // A step of 1000 in a period of 48000 gives 48 samples per cycle, so samples 12 and 36 are the
  // positive and negative peaks.
  gen.Init(48000, 1000);
  EXPECT_EQ(gen.GetQuarter(), 12000u);
  EXPECT_DOUBLE_EQ(gen.SetGainDb(-6.0), std::pow(10.0, -0.3));
  const double gain = gen.GetGain();
  std::vector<double> period;
  for (int i = 0; i < 49; ++i) period.push_back(gen.NextSample());
  EXPECT_EQ(period[0], 0.0);
  EXPECT_EQ(period[12], gain);
  EXPECT_EQ(period[36], -gain);
  EXPECT_EQ(period[48], 0.0);  // the next period starts
  for (int i = 0; i < 48; ++i) EXPECT_NEAR(period[i], gain * std::sin(2 * M_PI * i / 48), 1e-12) << i;

  // The same quarter keeps table and phase; only the step changes.
  gen.Init(48003, 2000);
  // The 49 samples taken so far moved the phase by 49000, which wraps to 1000. Reading one more
  // then adds the new step of 2000.
  EXPECT_EQ(gen.GetPhase(), 1000u);
  EXPECT_NEAR(gen.NextSample(), gain * std::sin(2 * M_PI * 1000 / 48000), 1e-12);
  EXPECT_EQ(gen.GetPhase(), 3000u);

  EXPECT_EQ(gen.SetGainDb(std::numeric_limits<double>::quiet_NaN()), gain);
  EXPECT_EQ(gen.SetGainDb(std::numeric_limits<double>::infinity()), gain);
  EXPECT_EQ(gen.SetGainDb(1e6), gain);  // 10^50000 is no gain
}

TEST(AudioSinGenTest, TinyPeriodAndUnusualSteps) {
  AUDIO_SIN_GEN gen;
  // A period below 4 is raised to 4, hence the cycle 0, 1, 0, -1.
  gen.Init(2, 1);
  std::vector<double> v;
  for (int i = 0; i < 8; ++i) v.push_back(gen.NextSample());
  EXPECT_EQ(v, (std::vector<double>{0, 1, 0, -1, 0, 1, 0, -1}));
  gen.Init(2, -1);  // backwards, never outside the table
  for (int i = 0; i < 8; ++i) ASSERT_LT(gen.GetPhase(), 4u) << gen.NextSample();
  gen.Init(2, std::numeric_limits<int32_t>::max());
  for (int i = 0; i < 8; ++i) ASSERT_LT(gen.GetPhase(), 4u) << gen.NextSample();
  gen.Init(2, std::numeric_limits<int32_t>::min());
  for (int i = 0; i < 8; ++i) ASSERT_LT(gen.GetPhase(), 4u) << gen.NextSample();
}

// Each row takes one stereo frame at a chosen phase and compares its bytes, low byte first. The
// full positive peak in 16 bits is 0x7FFF, stored as FF 7F. The mask selects channel 0 alone, so
// the second half of the frame is silence, which is 128 for unsigned 8-bit samples and 0
// elsewhere.
TEST(AudioSinGenTest, GenerateInEveryType) {
  struct Case {
    int bits;
    bool isFloat;
    int phaseSteps;              // into the period of 4 (0, 1, 0, -1)
    std::vector<uint8_t> frame;  // channel 0 tone, channel 1 silence
  } cases[] = {
      {8, false, 1, {255, 128}},
      {8, false, 3, {0, 128}},
      {16, false, 1, {0xFF, 0x7F, 0, 0}},
      {16, false, 3, {0x00, 0x80, 0, 0}},
      {24, false, 1, {0xFF, 0xFF, 0x7F, 0, 0, 0}},
      {32, false, 3, {0, 0, 0, 0x80, 0, 0, 0, 0}},
      {32, true, 1, {0, 0, 0x80, 0x3F, 0, 0, 0, 0}},
      {64, true, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    AUDIO_SIN_GEN gen;
    gen.Init(4, 1);
    for (int i = 0; i < c.phaseSteps; ++i) gen.NextSample();
    // One extra byte with a known value reveals a write past the end of the frame.
    std::vector<uint8_t> out(c.frame.size() + 1, 0xEE);
    gen.Generate(out.data(), 1, 2, c.bits, c.isFloat, 0b01);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.frame) << c.bits << c.isFloat;
    EXPECT_EQ(out.back(), 0xEE);
  }
  // U8 rounds down after the offset: a tone value just below zero gives 127.
  AUDIO_SIN_GEN quiet;
  quiet.Init(4, 1);
  quiet.SetGainDb(20 * std::log10(0.001));
  quiet.NextSample();
  quiet.NextSample();
  quiet.NextSample();  // phase 3: -0.001
  uint8_t u8 = 0;
  quiet.Generate(&u8, 1, 1, 8, false, 1);
  // -0.001 * 128 + 128 = 127.872, which is cut to 127.
  EXPECT_EQ(u8, 127);
  // Channels from 32 up always get silence; an unknown type writes nothing and keeps the phase.
  AUDIO_SIN_GEN wide;
  wide.Init(4, 1);
  wide.NextSample();
  std::vector<int16_t> frame(34, 5);
  wide.Generate(frame.data(), 1, 34, 16, false, 0xFFFFFFFF);
  EXPECT_EQ(frame[0], 32767);
  EXPECT_EQ(frame[31], 32767);
  EXPECT_EQ(frame[32], 0);
  EXPECT_EQ(frame[33], 0);
  const uint32_t phase = wide.GetPhase();
  // There is no 16-bit float format, and the next call has no channels; both return before the
  // phase moves.
  wide.Generate(frame.data(), 1, 2, 16, true, 1);
  wide.Generate(frame.data(), 1, 0, 16, false, 1);
  EXPECT_EQ(wide.GetPhase(), phase);
}

}  // namespace
