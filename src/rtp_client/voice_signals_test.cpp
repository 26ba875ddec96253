#include "rtp_client_testing/voice_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kRate = 16000;

// One second: silence, with a 1000 Hz tone of the given amplitude in the spans [from, to) (ms).
std::vector<float> Second(std::vector<std::pair<int, int>> spans, float amplitude = 1.0f) {
  std::vector<float> samples(kRate, 0.0f);
  for (const auto& [from, to] : spans)
    for (size_t i = size_t(from) * 16; i < size_t(to) * 16; ++i)
      samples[i] = amplitude * float(std::sin(2 * M_PI * 1000.0 * double(i) / kRate));
  return samples;
}

// The tone's frequency is measured on its loud half-waves, so a second that carries it only in a
// few bursts still reads as the tone; its share tells the bursts from a continuous tone.
TEST(VoiceSignals, ToneShareTellsBurstsFromAContinuousTone) {
  const struct {
    const char* what;
    std::vector<float> samples;
    double hz;
    double shareMin, shareMax;
  } rows[] = {
      {"continuous", Second({{0, 1000}}), 1000, 0.99, 1.0},
      {"weak continuous", Second({{0, 1000}}, 0.05f), 1000, 0.99, 1.0},
      {"three 40 ms bursts", Second({{100, 140}, {450, 490}, {800, 840}}), 1000, 0.1, 0.13},
      {"half the second", Second({{500, 1000}}), 1000, 0.49, 0.51},
      {"silence", Second({}), 0, 0, 0},
      {"two periods", Second({{0, 2}}), 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_NEAR(rtp_client_testing::HeardHz(row.samples, kRate, kRate), row.hz, 1);
    const double share = rtp_client_testing::ToneShare(row.samples, kRate);
    EXPECT_GE(share, row.shareMin);
    EXPECT_LE(share, row.shareMax);
  }
  // Only the last `count` samples count.
  std::vector<float> tail = Second({});
  const std::vector<float> tone = Second({{0, 1000}});
  tail.insert(tail.end(), tone.begin(), tone.begin() + kRate / 2);
  EXPECT_GT(rtp_client_testing::ToneShare(tail, kRate / 2), 0.99);
  EXPECT_NEAR(rtp_client_testing::ToneShare(tail, kRate), 0.5, 0.01);
}

}  // namespace
