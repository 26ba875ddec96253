#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base_testing/fake_process_log.h"
#include "rtp/soxr_stretch_buffer_on_pull.h"
#include "rtp/soxr_stretch_buffer_on_push.h"
#include "rtp_testing/media_environment.h"

namespace Media {
namespace {

struct DriftCase {
  bool onPull;
  bool ioMeter;
  int ppm;
  uint32_t delay = 20, delayMax = 60;  // ms
  int minutes = 60;
};

std::string Name(const ::testing::TestParamInfo<DriftCase>& info) {
  return std::string(info.param.onPull ? "OnPull" : "OnPush") + (info.param.ioMeter ? "IoMeter" : "NoMeter") +
         (info.param.ppm > 0 ? "Fast" : "Slow") + std::to_string(info.param.delay) + "_" +
         std::to_string(info.param.delayMax);
}

class SoxrDriftTest : public ::testing::TestWithParam<DriftCase> {
 protected:
  rtp_testing::MediaEnvironment media_;
  testing_support::ScopedFakeLog log_{2, L"\r\n"};
  metrics::Registry registry_{metrics::InsertBehavior::Merge};
};

// A sender whose clock runs 100 ppm fast or slow pushes 480-frame blocks; the playback side pulls
// 480 frames every 10 ms; the simulated time of the case: no block is dropped or inserted.
TEST_P(SoxrDriftTest, HoldsTheFillWithoutDroppingOrInserting) {
  const DriftCase c = GetParam();
  constexpr int kRate = 48000;
  constexpr int kBlock = 480;
  const int kTicks = c.minutes * 60 * 100;
  const double trueRatio = 1.0 + c.ppm * 1e-6;

  SyncStretchBufferParams p;
  p.RtpFormat = media::AudioFormat(media::PCM32Float, kRate, 2);
  p.RecvDelay = c.delay;
  p.RecvDelayMax = c.delayMax;
  p.RtpIoSyncParams.ResamplerType = 7;
  p.BufferName = L"Rx";
  p.LogOn = p.TraceLogOn = true;
  p.UseIoRatioMeter = c.ioMeter;
  std::shared_ptr<SoxrStretchBuffer> b;
  if (c.onPull)
    b = std::make_shared<SoxrStretchBufferOnPull>(registry_, metrics::Labels{}, L"Rx");
  else
    b = std::make_shared<SoxrStretchBufferOnPush>(registry_, metrics::Labels{}, L"Rx");
  ASSERT_TRUE(b->Init(p).IsOk());

  const auto began = std::chrono::steady_clock::now();
  std::vector<float> block(kBlock * 2), out(kBlock * 2);
  // A 480 Hz tone: exactly 100 samples a period.
  std::vector<float> tone(100);
  for (int i = 0; i < 100; ++i) tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * i / 100));
  int64_t sent = 0;
  double owed = 0;
  int firstSound = -1;
  int silentAfter = 0;
  for (int tick = 0; tick < kTicks; ++tick) {
    owed += kBlock * trueRatio;
    while (owed >= kBlock) {
      for (int i = 0; i < kBlock; ++i, ++sent)
        block[i] = block[kBlock + i] = tone[sent % 100];
      b->PushPlanar(block.data(), kBlock);
      owed -= kBlock;
    }
    b->PullPlanar(out.data(), kBlock);
    float peak = 0;
    for (float f : out) peak = std::max(peak, std::fabs(f));
    if (firstSound < 0 && peak > 0.3f) firstSound = tick;
    if (firstSound >= 0 && tick > firstSound + 10 && peak < 0.3f) ++silentAfter;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  EXPECT_EQ(log_->Count(L"underflow"), 0);
  EXPECT_EQ(log_->Count(L"overflow"), 0);
  EXPECT_GE(firstSound, 0);
  EXPECT_EQ(silentAfter, 0);

  // "buf=<median>(<mean>) ms" of each processed second; from the second minute on the mean stays
  // within one packet (10 ms) of the target.
  const std::wregex line(L"r_fix=([0-9.]+), buf=(-?[0-9.]+)\\((-?[0-9.]+)\\) ms");
  const auto lines = log_->Matching(L"Rx.Soxr: HandleRatio: ");
  ASSERT_GT(lines.size(), size_t(c.minutes) * 58);
  double worst = 0, lastFix = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::wsmatch m;
    ASSERT_TRUE(std::regex_search(lines[i].text, m, line)) << lines[i].text;
    lastFix = std::stod(m[1].str());
    if (i >= 60) worst = std::max(worst, std::fabs(std::stod(m[3].str())));
  }
  EXPECT_LE(worst, 10.0);
  std::printf("[ drift ] %s: r_fix %.9f against %.9f, worst mean deviation %.2f ms, %.1f s wall\n",
              Name({c, 0}).c_str(), lastFix, trueRatio, worst, seconds);
  RecordProperty("final_r_fix", std::to_string(lastFix));
  RecordProperty("true_ratio", std::to_string(trueRatio));
}

// Every kind for an hour at 20/60 ms and for 20 minutes at the client's default delays 15/30 ms;
// the kind the client uses (resampling on push) for 20 minutes at 40/120 ms.
std::vector<DriftCase> Cases() {
  std::vector<DriftCase> cases;
  for (bool onPull : {true, false})
    for (bool ioMeter : {true, false})
      for (int ppm : {100, -100}) {
        cases.push_back({onPull, ioMeter, ppm});
        cases.push_back({onPull, ioMeter, ppm, 15, 30, 20});
        if (!onPull) cases.push_back({onPull, ioMeter, ppm, 40, 120, 20});
      }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoxrDriftTest, ::testing::ValuesIn(Cases()), Name);

}  // namespace
}  // namespace Media
