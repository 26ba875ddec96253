/*
 * Tests that the factories build the expected engine for a type number, that engine curves match
 * textbook formulas, and that the resampler keeps its place in the input across blocks, ratio
 * ramps and pass-through. Several stream tests feed a ramp whose values are the input frame
 * indices, so an output value shows the position it was read from. Runner carries the data: it
 * pushes each block through Process, requires full consumption and gathers the output for
 * comparison. The order of blocks matters, since the resampler holds history between calls.
 */
#include "dsp/audio_resampler_t.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/audio_resampler_engine_bez3f.h"
#include "dsp/audio_resampler_engine_chb.h"
#include "dsp/audio_resampler_engines.h"
#include "media/audio_resampler_soxr.h"

namespace {

using namespace dsp;
using Chb = AudioResamplerEngineChb<4, 4>;

// A null pointer casts to null, so a factory that built nothing fails this check just as a wrong
// engine does.
template <class E>
bool Is(IAudioResamplerDirect* r) {
  return dynamic_cast<AudioResamplerT<E>*>(r) != nullptr;
}

TEST(ResamplerFactory, TypeTables) {
  using Check = bool (*)(IAudioResamplerDirect*);
  const Check direct[] = {
      Is<AudioResamplerEngineLin>,   Is<AudioResamplerEngineBez2>, Is<AudioResamplerEngineBez3>, Is<Chb>,
      Is<AudioResamplerEngineBez3f>, Is<AudioResamplerEngineBez6>, Is<AudioResamplerEngineLg6>};
  for (unsigned type = 0; type < 7; ++type) {
    std::unique_ptr<IAudioResamplerDirect> r(CreateAudioResamplerDirect(type));
    EXPECT_TRUE(direct[type](r.get())) << type;
  }
  std::unique_ptr<IAudioResamplerDirect> soxr(CreateAudioResamplerDirect(7));
  EXPECT_NE(dynamic_cast<AudioResamplerSoxr*>(soxr.get()), nullptr);
  EXPECT_EQ(CreateAudioResamplerDirect(8), nullptr);
  EXPECT_EQ(CreateAudioResamplerDirect(static_cast<unsigned>(-1)), nullptr);

  // The sender factory numbers its types differently: 7 is soxr above but Bez6 here, and soxr sits
  // at 10. Types 0, 2, 4, 7 and -1 must give Bez6.
  const struct {
    unsigned type;
    Check check;
  } sender[] = {{0, Is<AudioResamplerEngineBez6>},
                {1, Is<AudioResamplerEngineBez3>},
                {2, Is<AudioResamplerEngineBez6>},
                {3, Is<AudioResamplerEngineBez3f>},
                {4, Is<AudioResamplerEngineBez6>},
                {7, Is<AudioResamplerEngineBez6>},
                {static_cast<unsigned>(-1), Is<AudioResamplerEngineBez6>}};
  for (const auto& c : sender) {
    std::unique_ptr<IAudioResamplerDirect> r(CreateStretchSenderResampler(c.type));
    EXPECT_TRUE(c.check(r.get())) << c.type;
  }
  std::unique_ptr<IAudioResamplerDirect> sender_soxr(CreateStretchSenderResampler(10));
  EXPECT_NE(dynamic_cast<AudioResamplerSoxr*>(sender_soxr.get()), nullptr);
}

// Engines against textbook forms of their curves, on random histories.
template <class E, size_t H>
void CheckEngine(double (*reference)(const float*, double), bool exact_at_ends) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  // Index of the sample that fraction 0 must return, the left one of the middle pair: 0, 1 and 2
  // for histories of 2, 4 and 6.
  constexpr size_t c = H / 2 - 1;
  for (int round = 0; round < 20; ++round) {
    E engine;
    float h[H];
    for (auto& v : h) {
      v = value(rng);
      engine.Push(v);
    }
    if (exact_at_ends)
      EXPECT_EQ(engine.Interpolate(0.0), h[c]);
    else
      EXPECT_NEAR(engine.Interpolate(0.0), h[c], 1e-6);
    EXPECT_NEAR(engine.Interpolate(1.0 - 1e-9), h[c + 1], 1e-6);
    EXPECT_EQ(engine.PassThroughOutput(), h[c]);
    for (double f : {0.1, 0.25, 0.5, 0.6, 0.9})
      EXPECT_NEAR(engine.Interpolate(f), reference(h, f), 2e-6) << f;
  }
}

// Cubic with end values p0, p1 and end slopes m0, m1 per sample. At f = 0.5 it gives (p0 + p1) / 2
// + (m0 - m1) / 8.
double Hermite(double p0, double p1, double m0, double m1, double f) {
  const double f2 = f * f, f3 = f2 * f;
  return (2 * f3 - 3 * f2 + 1) * p0 + (f3 - 2 * f2 + f) * m0 + (-2 * f3 + 3 * f2) * p1 + (f3 - f2) * m1;
}

// Sums each sample times a weight that is 1 at its own node and 0 at the others. Nodes lie one
// apart from first_node on: n = 6 with -2 spans -2 to 3, which puts h[2] at f = 0.
double Lagrange(const float* h, int n, int first_node, double f) {
  double y = 0.0;
  for (int i = 0; i < n; ++i) {
    double w = h[i];
    for (int k = 0; k < n; ++k)
      if (k != i) w *= (f - (first_node + k)) / static_cast<double>(i - k);
    y += w;
  }
  return y;
}

TEST(ResamplerEngines, MatchReferenceCurves) {
  CheckEngine<AudioResamplerEngineLin, 2>([](const float* h, double f) { return h[0] * (1 - f) + h[1] * f; },
                                          true);
  CheckEngine<AudioResamplerEngineBez2, 4>(
      [](const float* h, double f) {
        // Two quadratic pieces meet at m. As the midpoint of the control points c1 and c2, it
        // gives both pieces the same slope there, so the joint has no kink.
        const double c1 = h[1] + (h[2] - h[0]) / 8.0, c2 = h[2] + (h[1] - h[3]) / 8.0, m = (c1 + c2) / 2;
        const auto quad = [](double a, double b, double e, double u) {
          return (1 - u) * (1 - u) * a + 2 * u * (1 - u) * b + u * u * e;
        };
        // Each half of the interval is stretched to 0..1 for its piece: f = 0.25 becomes u = 0.5
        // of the first, f = 0.6 becomes u = 0.2 of the second.
        return f <= 0.5 ? quad(h[1], c1, m, 2 * f) : quad(m, c2, h[2], 2 * f - 1);
      },
      true);
  // Catmull-Rom spline.
  CheckEngine<AudioResamplerEngineBez3, 4>(
      [](const float* h, double f) {
        return Hermite(h[1], h[2], (h[2] - h[0]) / 2.0, (h[3] - h[1]) / 2.0, f);
      },
      true);
  // Hermite with slopes that blend the central difference with its neighbours.
  CheckEngine<AudioResamplerEngineBez6, 6>(
      [](const float* h, double f) {
        const double d1 = h[3] - h[1], d2 = h[4] - h[2];
        const double m0 = (d1 + 0.45 * (2 * d1 - (h[2] - h[0]) - d2)) / 2.0;
        const double m1 = (d2 + 0.45 * (2 * d2 - (h[5] - h[3]) - d1)) / 2.0;
        return Hermite(h[2], h[3], m0, m1, f);
      },
      true);
  CheckEngine<AudioResamplerEngineLg6, 6>([](const float* h, double f) { return Lagrange(h, 6, -2, f); },
                                          false);
  CheckEngine<Chb, 4>([](const float* h, double f) { return Lagrange(h, 4, -1, f); }, false);
}

// Runs blocks through a resampler, checking that every block is consumed whole.
struct Runner {
  IAudioResamplerDirect& r;
  unsigned channels = 1;
  std::vector<float> out;
  std::vector<float> buffer;

  size_t Feed(const std::vector<float>& in) {
    const size_t frames = in.size() / channels;
    // Ratios below 1 make more output than input: 300 frames at 0.98 give about 306, and the
    // buffer then holds 345. The -99 fill makes a frame that was counted but not written stand
    // out.
    buffer.assign((frames + frames / 8 + 8) * channels, -99.0f);
    size_t consumed = 0, produced = 0;
    EXPECT_TRUE(r.Process(in.data(), frames, &consumed, buffer.data(), frames + frames / 8 + 8, &produced));
    EXPECT_EQ(consumed, frames);
    out.insert(out.end(), buffer.begin(), buffer.begin() + produced * channels);
    return produced;
  }
};

std::vector<float> Ramp(float first, size_t frames) {
  std::vector<float> v(frames);
  for (size_t k = 0; k < frames; ++k) v[k] = first + static_cast<float>(k);
  return v;
}

TEST(AudioResamplerT, FreshFourPointStartAndBulkCopy) {
  AudioResamplerT<AudioResamplerEngineBez3> r;
  ASSERT_TRUE(r.Init(1.1, 1.0, 1, true, 0));
  Runner run{r};
  // A four-point engine needs two samples beyond the one it outputs, so the last two of the first
  // block wait for the next.
  EXPECT_EQ(run.Feed(Ramp(0.0f, 100)), 98u);
  EXPECT_TRUE(r.PassThrough());
  EXPECT_EQ(run.out, Ramp(0.0f, 98));
  run.out.clear();
  EXPECT_EQ(run.Feed(Ramp(100.0f, 100)), 100u);
  EXPECT_TRUE(r.TailValid());
  EXPECT_EQ(run.out, Ramp(98.0f, 100));  // 98, 99 of the first block, then 0..97 of the second
  run.out.clear();
  // A block too small for the bulk copy continues from the saved tail, 197..199.
  EXPECT_EQ(run.Feed(Ramp(200.0f, 4)), 4u);
  EXPECT_FALSE(r.TailValid());
  EXPECT_EQ(run.out, Ramp(198.0f, 4));
}

template <class E>
void CheckDelay(size_t delay, bool bulk) {
  // The bulk argument says whether TailValid must be set after each block from the second on. The
  // second channel carries the negated ramp, so swapped or mixed channels show up.
  AudioResamplerT<E> r;
  ASSERT_TRUE(r.Init(1.1, 1.0, 2, true, 0));
  Runner run{r, 2};
  std::vector<float> in;
  for (int block = 0; block < 4; ++block) {
    in.clear();
    for (int k = 0; k < 64; ++k) {
      in.push_back(static_cast<float>(block * 64 + k));
      in.push_back(-static_cast<float>(block * 64 + k));
    }
    run.Feed(in);
    if (block > 0) {
      EXPECT_EQ(r.TailValid(), bulk);
    }
  }
  // Every frame, both channels, comes out after the delay, in step with the input.
  ASSERT_EQ(run.out.size(), (256 - delay) * 2);
  EXPECT_TRUE(r.PassThrough());
  for (size_t k = 0; k < 256 - delay; ++k) {
    const float expected = static_cast<float>(k);
    if constexpr (std::is_same_v<E, AudioResamplerEngineBez3f>) {
      // The upsampler adds its own group delay; once its line is full the ramp advances by the
      // gain of its first phase each frame.
      if (k > 16) {
        // The first row of kCoefficients sums to 8205 / 8192, about 1.0016, hence this step for an
        // input rising by 1.
        EXPECT_NEAR(run.out[2 * k] - run.out[2 * k - 2], 8205.0f / 8192, 1e-4f) << k;
        EXPECT_NEAR(run.out[2 * k] + run.out[2 * k + 1], 0.0f, 1e-3f) << k;
      }
    } else if constexpr (std::is_same_v<E, Chb> || std::is_same_v<E, AudioResamplerEngineLg6>) {
      // Their weights at fraction 0 are exact only up to rounding.
      EXPECT_NEAR(run.out[2 * k], expected, 1e-5f) << k;
      EXPECT_NEAR(run.out[2 * k + 1], -expected, 1e-5f) << k;
    } else {
      EXPECT_EQ(run.out[2 * k], expected) << k;
      EXPECT_EQ(run.out[2 * k + 1], -expected) << k;
    }
  }
}

TEST(AudioResamplerT, DelaysAndBulkCopyPerEngine) {
  CheckDelay<AudioResamplerEngineLin>(1, true);
  CheckDelay<AudioResamplerEngineBez2>(2, true);
  CheckDelay<AudioResamplerEngineBez3>(2, true);
  CheckDelay<Chb>(2, true);
  CheckDelay<AudioResamplerEngineBez6>(3, true);
  CheckDelay<AudioResamplerEngineLg6>(3, true);
  CheckDelay<AudioResamplerEngineBez3f>(2, false);
}

TEST(AudioResamplerT, RampSteps) {
  // A frames_to_target of 0 means the target holds at once, either because the slew is 0 or
  // because the ratio is already 1.0. The downward ramp is pinned at 33 frames, one more than its
  // slew, yet must end exactly on 0.98.
  const struct {
    double target;
    size_t slew;
    int frames_to_target;
  } cases[] = {{1.02, 32, 32}, {0.98, 32, 33}, {1.05, 0, 0}, {1.0, 32, 0}};
  for (const auto& c : cases) {
    AudioResamplerT<AudioResamplerEngineBez6> r;
    r.Init(1.1, 1.0, 1, true, 0);
    r.SetRatio(c.target, c.slew);
    if (c.frames_to_target == 0) {
      EXPECT_EQ(r.Ratio(), c.target);
      EXPECT_EQ(r.Step(), 0.0);
      continue;
    }
    EXPECT_NEAR(r.Step(), (c.target - 1.0) / 32, 1e-15);
    std::vector<float> out(4);
    size_t consumed = 0, produced = 0;
    float sample = 0.5f;
    int frames = 0;
    // Feed single frames; each interpolated output frame advances the ramp once.
    while (r.Step() != 0.0 && frames < 100) {
      r.Process(&sample, 1, &consumed, out.data(), 4, &produced);
      // Counts outputs, not inputs: the first inputs only fill the six-point history and do not
      // advance the ramp.
      frames += static_cast<int>(produced);
    }
    EXPECT_EQ(frames, c.frames_to_target) << c.target;
    EXPECT_EQ(r.Ratio(), c.target);
  }
}

// Outputs of a linear input are the read positions themselves: consecutive outputs must differ by
// the ratio in effect, never by 0 (a repeated frame) or 2 (a lost one), and no zeros may slip in.
template <class E>
void RandomRampsAgainstInputIndex(unsigned seed) {
  AudioResamplerT<E> r;
  ASSERT_TRUE(r.Init(1.1, 1.0, 1, true, 0));
  Runner run{r};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> block(1, 300);
  // At a magnitude of 150000 a float step is 1/64, rounding that the final bounds of 0.95 and 1.05
  // must absorb on top of the ratio's own 0.98 to 1.02.
  float next = -150000.0f;
  size_t bulk_copies = 0;
  // Feeds one block of 1 to 300 frames and returns the advanced count, so a loop to 3000 can
  // overshoot by up to 299.
  const auto feed = [&](size_t frames) {
    const size_t n = static_cast<size_t>(block(rng));
    run.Feed(Ramp(next, n));
    next += static_cast<float>(n);
    bulk_copies += r.TailValid();
    return frames + n;
  };
  std::uniform_real_distribution<double> ratio(0.98, 1.02);
  for (int segment = 0; segment < 6; ++segment) {
    r.SetRatio(ratio(rng), 32);
    for (size_t frames = 0; frames < 3000;) frames = feed(frames);
    r.SetRatio(1.0, 32);
    // Reaching ratio 1.0 is not enough for pass-through: the read position must also drift to a
    // whole frame, and the 70000-frame limit leaves time for that.
    for (size_t frames = 0; frames < 70000 && !r.PassThrough();) frames = feed(frames);
    ASSERT_TRUE(r.PassThrough()) << segment;
    EXPECT_EQ(r.ReadPosition(), 1.0);
    for (size_t frames = 0; frames < 3000;) frames = feed(frames);
  }
  if constexpr (!E::kNoBulkCopy) {
    EXPECT_GT(bulk_copies, 100u);
  }
  for (size_t k = 8; k < run.out.size(); ++k) {
    const float d = run.out[k] - run.out[k - 1];
    ASSERT_TRUE(d > 0.95f && d < 1.05f) << "frame " << k << " diff " << d;
  }
}

TEST(AudioResamplerT, RandomRampsKeepTheInputIndexContinuous) {
  RandomRampsAgainstInputIndex<AudioResamplerEngineLin>(1);
  RandomRampsAgainstInputIndex<AudioResamplerEngineBez2>(2);
  RandomRampsAgainstInputIndex<AudioResamplerEngineBez3>(3);
  RandomRampsAgainstInputIndex<Chb>(4);
  RandomRampsAgainstInputIndex<AudioResamplerEngineBez6>(5);
  RandomRampsAgainstInputIndex<AudioResamplerEngineLg6>(6);
}

TEST(AudioResamplerT, ReturnToUnityWalksIntoPassThroughWithoutAJump) {
  AudioResamplerT<AudioResamplerEngineLin> r;
  r.Init(1.1, 1.0, 1, true, 0);
  Runner run{r};
  r.SetRatio(1.013, 32);
  float next = 0.0f;
  for (int k = 0; k < 10; ++k, next += 100) run.Feed(Ramp(next, 100));
  r.SetRatio(1.0, 32);
  for (int k = 0; k < 10; ++k, next += 100) run.Feed(Ramp(next, 100));
  const size_t settled = run.out.size();
  // Single frames, so every read position of the walk is seen.
  double last_fraction = -1.0;
  while (!r.PassThrough() && next < 60000.0f) {
    // Taken before the frame goes in, so after the loop it holds the fraction from just before the
    // switch. It must lie within 2e-5 of a whole frame on either side, which keeps the final snap
    // that small.
    last_fraction = r.ReadPosition() - std::floor(r.ReadPosition());
    run.Feed(Ramp(next, 1));
    next += 1.0f;
  }
  ASSERT_TRUE(r.PassThrough());
  EXPECT_TRUE(last_fraction < 2e-5 || last_fraction > 1.0 - 2e-5) << last_fraction;
  run.Feed(Ramp(next, 100));
  for (size_t k = settled; k < run.out.size(); ++k) {
    const float d = run.out[k] - run.out[k - 1];
    ASSERT_NEAR(d, 1.0f, 0.01f) << k;
  }
  // A target of exactly 1.0 keeps pass-through; any other value leaves it.
  r.SetRatio(1.0, 0);
  EXPECT_TRUE(r.PassThrough());
  r.SetRatio(1.0, 32);
  EXPECT_TRUE(r.PassThrough());
  r.SetRatio(1.001, 0);
  EXPECT_FALSE(r.PassThrough());
}

TEST(AudioResamplerT, InitAndClear) {
  AudioResamplerT<AudioResamplerEngineBez6> r;
  // Fixed-ratio use is refused but the resampler still works.
  EXPECT_FALSE(r.Init(48000, 44100, 1, false, 0));
  Runner run{r};
  // Ten frames give seven because the six-point engine holds back three.
  EXPECT_EQ(run.Feed(Ramp(1.0f, 10)), 7u);
  // Init again with more channels restarts the history.
  ASSERT_TRUE(r.Init(1.1, 1.0, 3, true, 0));
  Runner three{r, 3};
  // Thirty floats are ten frames of three channels. Seven come out again, not ten, which shows the
  // old history is gone.
  EXPECT_EQ(three.Feed(std::vector<float>(30, 1.0f)), 7u);
  for (float v : three.out) EXPECT_EQ(v, 1.0f);
  r.SetRatio(0.99, 0);
  three.Feed(std::vector<float>(300, 2.0f));
  r.Clear();
  // Clear rewinds the read position but keeps the ratio, so a stream can restart without a new
  // SetRatio.
  EXPECT_EQ(r.ReadPosition(), 4.0);
  EXPECT_EQ(r.Ratio(), 0.99);
  three.out.clear();
  three.Feed(std::vector<float>(30, 3.0f));
  // Nothing of the audio before Clear leaks out: the first frame is the new block's.
  ASSERT_FALSE(three.out.empty());
  EXPECT_EQ(three.out[0], 3.0f);
}

}  // namespace
