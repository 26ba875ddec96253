/*
 * Exercises the two libsoxr wrappers: AudioResamplerSoX, which stores its output, and
 * AudioResamplerSoxr, which writes straight to the caller's buffer. The first tests cover format
 * codes, the refusals of Init and the output estimate. Later ones push real signals through and
 * compare frame counts, and in one case tone purity, with what the rates predict. Tests of the
 * storing wrapper follow the order it needs: set both formats, call Init, then Process and Drain
 * before counting frames. Frame counts carry a tolerance, as the filter may round at the ends.
 */
#include "media/audio_resampler_sox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "media/audio_resampler_soxr.h"

namespace {

using dsp::AudioResamplerSoX;

TEST(AudioResamplerSoX, InputFormatTable) {
  // The expected type is libsoxr's number, with 4 added for planar data: 16-bit integer is 3, so
  // planar gives 7. Rejected rows expect type 2 and 4 bytes, the defaults that SetSide writes
  // before it checks the format.
  const struct {
    unsigned bits;
    bool is_float, planar, ok;
    unsigned type, bytes;
  } cases[] = {
      {32, true, false, true, 0, 4},   {64, true, false, true, 1, 8},  {32, false, false, true, 2, 4},
      {16, false, false, true, 3, 2},  {16, false, true, true, 7, 2},  {64, true, true, true, 5, 8},
      {24, false, false, false, 2, 4}, {24, true, false, false, 2, 4}, {8, false, false, false, 2, 4},
      {16, true, false, false, 2, 4},
  };
  for (const auto& c : cases) {
    auto r = AudioResamplerSoX::Create();
    ASSERT_TRUE(r->SetInputFormat(48000, 2, 16, true, false) == false);  // a float of 16 bits
    ASSERT_TRUE(r->SetInputFormat(48000, 2, 64, true, false));           // leaves 8-byte samples behind
    EXPECT_EQ(r->SetInputFormat(44100, 0, c.bits, c.is_float, c.planar), c.ok) << c.bits;
    EXPECT_EQ(r->InputType(), c.type) << c.bits;
    EXPECT_EQ(r->InputSampleBytes(), c.bytes) << c.bits;
    EXPECT_EQ(r->InputChannels(), 2u);  // a count of 0 keeps the previous one
  }
}

TEST(AudioResamplerSoX, InitChannelRules) {
  auto r = AudioResamplerSoX::Create();
  // A channel count of 0 on a fresh object leaves it unset, so Init has to supply the default of
  // 2.
  r->SetInputFormat(48000, 0, 16, false, false);
  r->SetOutputFormat(44100, 0, 16, false, false);
  ASSERT_TRUE(r->Init(0, false, 2.0));
  EXPECT_EQ(r->InputChannels(), 2u);
  EXPECT_EQ(r->OutputChannels(), 2u);
  EXPECT_GE(r->GetDelay(), 0.0);

  // Only the output becomes mono, so the counts are now 2 and 1 and Init has to refuse them.
  r->SetOutputFormat(44100, 1, 16, false, false);
  EXPECT_FALSE(r->Init(0, false, 2.0));
  // Split layouts are only accepted where they are the same bytes as interleaved ones.
  r->SetInputFormat(48000, 1, 32, true, true);
  EXPECT_TRUE(r->Init(0, false, 2.0));
  r->SetInputFormat(48000, 2, 32, true, true);
  r->SetOutputFormat(44100, 2, 32, true, false);
  EXPECT_FALSE(r->Init(0, false, 2.0));

  // Unset rates would crash the library later: refused.
  auto no_rates = AudioResamplerSoX::Create();
  EXPECT_FALSE(no_rates->Init(0, false, 2.0));
  // Only the input gets a rate here; the output rate is still unset, which is enough for a
  // refusal.
  no_rates->SetInputFormat(48000, 2, 16, false, false);
  EXPECT_FALSE(no_rates->Init(0, false, 2.0));

  auto fresh = AudioResamplerSoX::Create();
  const int16_t frame[2] = {1, 2};
  EXPECT_FALSE(fresh->Process(frame, 1));  // no converter yet
  // Process tests for zero frames before it looks for a converter, so this succeeds where the call
  // above fails.
  EXPECT_TRUE(fresh->Process(frame, 0));
}

TEST(AudioResamplerSoX, OutputEstimate) {
  const uint64_t e = AudioResamplerSoX::EstimateOutputFrames(480, 48000, 44100, false, 2.0);
  // 480 * 44100 / 48000 is 441, plus 1. The headroom of 2.0 counts only in the last check, where
  // the ratio is variable and 442 becomes 884.
  EXPECT_EQ(e, 442u);
  EXPECT_EQ(AudioResamplerSoX::OutputRoomFrames(e), 485u);
  EXPECT_EQ(AudioResamplerSoX::EstimateOutputFrames(480, 48000, 44100, true, 2.0), 884u);
}

// Records the size of each block handed to Process. It relies on PushSilence calling Process
// virtually, so the override sees the blocks that the base class cuts.
class CountingSoX : public AudioResamplerSoX {
 public:
  bool Process(const void* in, size_t frames) override {
    blocks.push_back(frames);
    return AudioResamplerSoX::Process(in, frames);
  }
  std::vector<size_t> blocks;
};

TEST(AudioResamplerSoX, SilenceIsPushedInScratchSizedBlocks) {
  const struct {
    size_t frames;
    // A 16-bit stereo frame has 4 bytes, so 1024 frames fill the 4096-byte scratch block. 2500 is
    // 2 * 1024 + 452, while 2048 divides evenly and must not produce an empty last block.
    std::vector<size_t> blocks;
  } cases[] = {{1000, {1000}}, {2500, {1024, 1024, 452}}, {2048, {1024, 1024}}, {0, {}}};
  for (const auto& c : cases) {
    CountingSoX r;
    r.SetInputFormat(48000, 2, 16, false, false);
    r.SetOutputFormat(48000, 2, 16, false, false);
    // Priming with 0 frames keeps the list empty, so it holds only the blocks of the PushSilence
    // call below.
    ASSERT_TRUE(r.Init(0, false, 2.0));
    r.PushSilence(c.frames);
    EXPECT_EQ(r.blocks, c.blocks) << c.frames;
  }
}

TEST(AudioResamplerSoX, StoreReadPeekConsume) {
  auto r = AudioResamplerSoX::Create();
  r->SetInputFormat(48000, 1, 32, false, false);
  r->SetOutputFormat(48000, 1, 32, false, false);
  ASSERT_TRUE(r->Init(0, false, 2.0));
  std::vector<int32_t> in(4800, 1 << 20);
  ASSERT_TRUE(r->Process(in.data(), in.size()));
  ASSERT_TRUE(r->Drain());
  const size_t available = r->GetAvailableFrames();
  EXPECT_NEAR(static_cast<double>(available), 4800.0, 2.0);

  // Ten spare frames keep the oversized Read below within the buffer even if it were to succeed.
  std::vector<int32_t> out(available + 10);
  EXPECT_EQ(r->Peek(available + 1), nullptr);
  EXPECT_FALSE(r->Read(out.data(), available + 1));
  EXPECT_EQ(r->GetAvailableFrames(), available);  // a failed read keeps the store
  const auto* front = static_cast<const int32_t*>(r->Peek(10));
  ASSERT_NE(front, nullptr);
  // The value is copied before Read, which shifts the store and leaves front pointing at later
  // samples.
  const int32_t first = front[0];
  ASSERT_TRUE(r->Read(out.data(), 10));
  EXPECT_EQ(out[0], first);
  EXPECT_TRUE(r->Consume(100));
  // 10 frames went with Read and 100 with Consume.
  EXPECT_EQ(r->GetAvailableFrames(), available - 110);
  EXPECT_FALSE(r->Consume(available));  // more than stored: empties the store
  EXPECT_EQ(r->GetAvailableFrames(), 0u);
  EXPECT_FALSE(r->Read(out.data(), 0));  // an empty store reads nothing
  EXPECT_EQ(r->Peek(0), nullptr);
}

// Power of a sine at the given frequency relative to the total power of the signal.
double ToneShare(const std::vector<int16_t>& stereo, size_t from, size_t to, double freq, double rate) {
  double re = 0, im = 0, total = 0;
  for (size_t k = from; k < to; ++k) {
    const double v = stereo[2 * k];
    re += v * std::cos(2 * M_PI * freq * k / rate);
    im += v * std::sin(2 * M_PI * freq * k / rate);
    total += v * v;
  }
  const double n = static_cast<double>(to - from);
  return (2 * (re * re + im * im) / n) / total;
}

TEST(AudioResamplerSoX, ToneSurvives48000To44100) {
  auto r = AudioResamplerSoX::Create();
  r->SetInputFormat(48000, 2, 16, false, false);
  r->SetOutputFormat(44100, 2, 16, false, false);
  ASSERT_TRUE(r->Init(0, false, 2.0));
  std::vector<int16_t> block(480 * 2);
  std::vector<int16_t> out;
  // Runs on across the blocks, so the sine has no jumps at block borders that would spread power
  // to other frequencies.
  size_t t = 0;
  for (int b = 0; b < 100; ++b) {
    for (size_t k = 0; k < 480; ++k, ++t) {
      const auto v = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 1000.0 * t / 48000)));
      block[2 * k] = block[2 * k + 1] = v;
    }
    ASSERT_TRUE(r->Process(block.data(), 480));
    const size_t n = r->GetAvailableFrames();
    // The filter may hold back its first output, and Read would fail on an empty store.
    if (n == 0) continue;
    const size_t old = out.size();
    out.resize(old + 2 * n);
    ASSERT_TRUE(r->Read(out.data() + old, n));
  }
  // What the converter still holds comes out with the flush.
  EXPECT_GT(out.size() / 2, 44100u - 1000u);
  ASSERT_TRUE(r->Drain());
  const size_t tail = r->GetAvailableFrames();
  const size_t old = out.size();
  out.resize(old + 2 * tail);
  ASSERT_TRUE(r->Read(out.data() + old, tail));
  // 100 blocks of 480 frames are one second, so 44100 frames are due in the end.
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 44100.0, 2.0);
  // The range leaves out a tenth of a second at each end, where the filter sees the signal start
  // and stop. Its 35280 frames hold 800 whole periods of the tone.
  EXPECT_GT(ToneShare(out, 4410, 39690, 1000.0, 44100.0), 0.999);
  // Both channels carry the tone; 16-bit output is dithered independently.
  for (size_t k = 4410; k < 39690; ++k) ASSERT_NEAR(out[2 * k], out[2 * k + 1], 2) << k;
}

TEST(AudioResamplerSoX, DrainFlushesEverythingEvenWithoutSpareRoom) {
  // Output fills the store exactly, leaving no spare room for the flush.
  auto r = AudioResamplerSoX::Create();
  r->SetInputFormat(44100, 1, 32, true, false);
  r->SetOutputFormat(48000, 1, 32, true, false);
  ASSERT_TRUE(r->Init(0, false, 2.0));
  std::vector<float> in(44100, 0.25f);
  // Each 441-frame block corresponds to 480 output frames, so 100 blocks add up to 48000.
  for (size_t k = 0; k < in.size(); k += 441) ASSERT_TRUE(r->Process(in.data() + k, 441));
  ASSERT_TRUE(r->Drain());
  EXPECT_NEAR(static_cast<double>(r->GetAvailableFrames()), 48000.0, 2.0);
  r->Clear();
  EXPECT_EQ(r->GetAvailableFrames(), 0u);
}

TEST(AudioResamplerSoX, VariableRatio) {
  auto r = AudioResamplerSoX::Create();
  r->SetInputFormat(48000, 1, 32, true, false);
  r->SetOutputFormat(48000, 1, 32, true, false);
  // Set before Init on purpose: there is no converter yet, so the ratio is stored and Init has to
  // apply it.
  EXPECT_TRUE(r->SetRatio(1.05, 0));
  ASSERT_TRUE(r->Init(0, true, 2.0));
  std::vector<float> in(48000, 0.5f);
  for (size_t k = 0; k < in.size(); k += 480) ASSERT_TRUE(r->Process(in.data() + k, 480));
  ASSERT_TRUE(r->Drain());
  // The ratio is input frames per output frame, so a value above 1 shortens the signal, here to
  // about 45714 frames.
  EXPECT_NEAR(static_cast<double>(r->GetAvailableFrames()), 48000 / 1.05, 100.0);
}

TEST(AudioResamplerSoxr, InitRecipeAndUseBeforeInit) {
  dsp::AudioResamplerSoxr r;
  float in[8] = {}, out[8] = {};
  // Starting from 9 shows that Process sets both counts to 0 even when it fails.
  size_t consumed = 9, produced = 9;
  EXPECT_FALSE(r.Process(in, 8, &consumed, out, 8, &produced));
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(produced, 0u);
  r.SetRatio(1.01, 32);  // nothing to do yet
  r.Clear();
  // Quality 9 is above the highest accepted value and is clamped to 7.
  ASSERT_TRUE(r.Init(48000, 44100, 1, false, 9));
  EXPECT_EQ(r.Recipe(), 7u);
  // Settings that libsoxr takes but later crashes on are refused, and leave no converter.
  for (auto [in_rate, out_rate, channels] :
       {std::tuple{48000.0, 44100.0, 0u}, {0.0, 44100.0, 1u}, {48000.0, 0.0, 1u}}) {
    EXPECT_FALSE(r.Init(in_rate, out_rate, channels, false, 0));
    // The first refused Init follows a successful one, so a failing Process also shows that the
    // earlier converter is gone.
    EXPECT_FALSE(r.Process(in, 8, &consumed, out, 8, &produced));
  }
}

TEST(AudioResamplerSoxr, VariableRatioAsTheStretchBuffersUseIt) {
  dsp::AudioResamplerSoxr r;
  // With a variable ratio the first two arguments set the largest ratio, 1.1 / 1.0, and the steps
  // below stay under it.
  ASSERT_TRUE(r.Init(1.1, 1.0, 2, true, 0));
  EXPECT_EQ(r.Recipe(), 0u);
  const struct { double ratio; } steps[] = {{1.0}, {1.05}, {0.95}};
  // The slowest step, 0.95, turns 4800 frames into about 5053, so room for 6000 lets every call
  // take its whole input.
  std::vector<float> in(2 * 4800), out(2 * 6000);
  for (size_t k = 0; k < 4800; ++k) in[2 * k] = in[2 * k + 1] = std::sin(k * 0.05f);
  for (const auto& s : steps) {
    r.SetRatio(s.ratio, 0);
    size_t total_in = 0, total_out = 0;
    for (int round = 0; round < 10; ++round) {
      size_t consumed = 0, produced = 0;
      ASSERT_TRUE(r.Process(in.data(), 4800, &consumed, out.data(), 6000, &produced));
      EXPECT_EQ(consumed, 4800u);
      total_in += consumed;
      total_out += produced;
    }
    // The counts differ a little from the exact quotient because frames held by the converter
    // carry over from one ratio to the next.
    EXPECT_NEAR(static_cast<double>(total_out), total_in / s.ratio, 400.0) << s.ratio;
  }
}

}  // namespace
