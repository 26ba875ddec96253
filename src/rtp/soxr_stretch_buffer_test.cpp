#include "rtp/soxr_stretch_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base_testing/fake_process_log.h"
#include "rtp/media_metric_ids.h"
#include "rtp/soxr_stretch_buffer_on_pull.h"
#include "rtp/soxr_stretch_buffer_on_push.h"
#include "rtp_testing/media_environment.h"

namespace Media {
namespace {

using testing_support::FakeProcessLog;

// 48 kHz stereo, target 20 ms (960 frames), 60 ms of room, soxr resampler, all switches on.
SyncStretchBufferParams Params(int32_t resampler = 7) {
  SyncStretchBufferParams p;
  p.RtpFormat = media::AudioFormat(media::PCM32Float, 48000, 2);
  p.RecvDelay = 20;
  p.RecvDelayMax = 60;
  p.RtpIoSyncParams.ResamplerType = resampler;
  p.BufferName = L"Rx";
  p.LogOn = p.StateLogOn = p.TraceLogOn = true;
  return p;
}

class SoxrBufferTest : public ::testing::Test {
 protected:
  template <class Kind = SoxrStretchBufferOnPull>
  std::shared_ptr<SoxrStretchBuffer> Make(const SyncStretchBufferParams& p) {
    auto b = std::make_shared<Kind>(registry_, Network::MakeDeviceLabels(L"Rx"), L"Rx");
    ErrInfo err = b->Init(p);
    EXPECT_TRUE(err.IsOk()) << err.GetText();
    return b;
  }
  // Interleaved stereo frames whose samples all hold value.
  static std::vector<float> Block(int64_t frames, float value) { return std::vector<float>(frames * 2, value); }
  // Pushes one block (planar memory, both channels at value) and pulls one into `out`.
  static bool Push(SoxrStretchBuffer& b, float value, int64_t frames = 480) {
    const std::vector<float> planes(frames * 2, value);
    return b.PushPlanar(planes.data(), frames);
  }
  static bool Pull(SoxrStretchBuffer& b, std::vector<float>& out, int64_t frames = 480) {
    out.assign(frames * 2, -9.0f);
    return b.PullPlanar(out.data(), frames);
  }
  static bool AllEqual(const std::vector<float>& v, float x) {
    for (float f : v)
      if (f != x) return false;
    return true;
  }

  rtp_testing::MediaEnvironment media_;
  testing_support::ScopedFakeLog log_{FakeProcessLog::kAllLevels, L"\r\n"};
  metrics::Registry registry_{metrics::InsertBehavior::Merge};
};

TEST_F(SoxrBufferTest, BadParametersAreCorrected) {
  SyncStretchBufferParams p = Params();
  p.RtpFormat = media::AudioFormat(media::PCM32Float, 0, 0);
  p.RecvDelayMax = 5;
  p.RecvDelay = 2;
  auto b = Make(p);
  const SoxrStretchBufferParams& q = b->GetParams();
  EXPECT_EQ(q.RtpFormat.GetSampleFreq(), 16000u);
  EXPECT_EQ(q.RtpFormat.GetNumChans(), 1u);
  EXPECT_EQ(q.RecvDelayMax, 20u);
  EXPECT_EQ(q.RecvDelay, 5u);
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Bad init parameter: "), 4);
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Bad init parameter: Stretch buffer frequency is changed from 0 to 16000"), 1);
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Your attention is needed to the following parameters: frequency, channels "
                        L"amount, buffer size, buffer target."),
            1);
  EXPECT_EQ(q.RtpFormat.GetCodecType(), media::PCM32Float);

  log_->Clear();
  p = Params();
  p.RecvDelay = 30;
  p.RecvDelayMax = 20;
  EXPECT_EQ(Make(p)->GetParams().RecvDelay, 15u);

  log_->Clear();
  p = Params();
  p.RtpFormat.SetSampleFreq(44100);
  p.InitialRatio = 3.0;
  auto odd = Make(p);
  EXPECT_EQ(odd->GetParams().RtpFormat.GetSampleFreq(), 44100u);
  EXPECT_EQ(odd->GetRatio(), 1.0);
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Frequency is not a multiplier of 1000."), 1);
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Your attention is needed to the following parameters: frequency, initial io ratio."),
            1);
}

TEST_F(SoxrBufferTest, InitOnceAndRefusalsBefore) {
  auto b = std::make_shared<SoxrStretchBufferOnPull>(registry_, Network::MakeDeviceLabels(L"Rx"), L"Rx");
  std::vector<float> out(960, 3.0f);
  EXPECT_FALSE(b->PullPlanar(out.data(), 480));
  EXPECT_FALSE(Push(*b, 1.0f));
  EXPECT_EQ(out[0], 3.0f);
  EXPECT_TRUE(b->Init(Params()).IsOk());
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Soxr StretchBuffer created."), 1);
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Soxr StretchBuffer init OK."), 1);
  EXPECT_EQ(b->Init(Params()).GetText(), L"SoxrStretchBuffer is already Initialized");

  SyncStretchBufferParams huge = Params();
  huge.RecvDelayMax = SoxrStretchBuffer::kMaxBufferMs + 1;
  auto refused = std::make_shared<SoxrStretchBufferOnPush>(registry_, Network::MakeDeviceLabels(L"Rx"), L"Rx");
  EXPECT_EQ(refused->Init(huge).GetText(), L"Wrong setup parameters for Soxr buffer");
  EXPECT_FALSE(Push(*refused, 1.0f));
}

// Pass-through (no resampler) so that frames can be counted exactly.
TEST_F(SoxrBufferTest, StartGateThenSilenceUntilTheTarget) {
  for (bool onPull : {true, false}) {
    SCOPED_TRACE(onPull);
    auto b = onPull ? Make<SoxrStretchBufferOnPull>(Params(-1)) : Make<SoxrStretchBufferOnPush>(Params(-1));
    std::vector<float> out;
    EXPECT_TRUE(Push(*b, 1.0f));  // before any pull: dropped
    EXPECT_TRUE(Push(*b, 1.0f));
    EXPECT_EQ(b->GetFillFrames(), 0);
    // A pull after the first push: silent, and false on the push side while it fills.
    EXPECT_EQ(Pull(*b, out), onPull);
    EXPECT_TRUE(AllEqual(out, 0.0f));
    int silent = 0;
    for (int i = 0; i < 10; ++i) {
      Push(*b, 0.5f);
      Pull(*b, out);
      if (AllEqual(out, 0.5f)) break;
      EXPECT_TRUE(AllEqual(out, 0.0f));
      ++silent;
    }
    // Two blocks make the target; the state turns at the next check that finds them.
    EXPECT_EQ(silent, 2);
    EXPECT_EQ(b->GetState(), SoxrStretchBuffer::StateRunning);
    EXPECT_EQ(b->GetFillFrames(), 960);
  }
  // Pulls before the first push are silent and let the next push through.
  auto b = Make(Params(-1));
  std::vector<float> out;
  EXPECT_TRUE(Pull(*b, out));
  EXPECT_TRUE(AllEqual(out, 0.0f));
  EXPECT_TRUE(Push(*b, 0.5f));
  Pull(*b, out);
  EXPECT_EQ(b->GetFillFrames(), 480);
}

TEST_F(SoxrBufferTest, SyncErrorReinitialisesOnTheResamplingSide) {
  auto b = Make(Params(-1));
  std::vector<float> out;
  Pull(*b, out);
  for (int i = 0; i < 20; ++i) {
    Push(*b, 0.5f);
    if (i == 10) Push(*b, 0.5f);  // once running: a block over the target
    Pull(*b, out);
  }
  ASSERT_EQ(b->GetState(), SoxrStretchBuffer::StateRunning);
  ASSERT_GT(b->GetFillFrames(), 960);
  b->SetRatio(1.01);
  b->OnSyncError();
  EXPECT_EQ(log_->Count(L"Rx.Soxr: OnSyncError"), 1);
  EXPECT_FALSE(Push(*b, 0.5f));  // the push gate refuses while the re-initialisation waits
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Reinited"), 0);
  // The pull re-initialises: the ring is cut to the target (newest audio kept), the ratio is back,
  // and the target is already there, so this pull still plays.
  EXPECT_FALSE(Pull(*b, out));
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Reinited"), 1);
  EXPECT_TRUE(AllEqual(out, 0.5f));
  EXPECT_EQ(b->GetFillFrames(), 960 - 480);
  EXPECT_EQ(b->GetRatio(), 1.0);
  // Both sides must be active again before audio flows.
  EXPECT_TRUE(Pull(*b, out));
  EXPECT_TRUE(AllEqual(out, 0.0f));
  EXPECT_EQ(b->GetFillFrames(), 480);
}

TEST_F(SoxrBufferTest, UnderflowAndOverflow) {
  auto b = Make(Params(-1));
  std::vector<float> out;
  Pull(*b, out);
  for (int i = 0; i < 6; ++i) {
    Push(*b, 0.5f);
    Pull(*b, out);
  }
  // Pulls without pushes run dry.
  EXPECT_TRUE(Pull(*b, out));
  EXPECT_TRUE(Pull(*b, out));
  EXPECT_FALSE(Pull(*b, out));
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Total underflow"), 1);

  // More pushed between two pulls than the swap half holds.
  auto c = Make(Params(-1));
  Pull(*c, out);
  bool refused = false;
  for (int i = 0; i < 8; ++i) refused |= !Push(*c, 0.5f);
  EXPECT_TRUE(refused);
  EXPECT_EQ(log_->Count(L"Rx.Soxr: Total overflow (push)"), 1);
}

// A burst of packets overflows the buffer; it comes back to its target with room for the next
// packet and plays on, at any pair of delays (a maximum below the delay plus a packet included),
// on either side and with or without a stated packet length.
TEST_F(SoxrBufferTest, AnOverflowComesBackToTheTargetAndPlaysOn) {
  struct Case {
    uint32_t delay, delayMax;
  } cases[] = {{15, 30}, {15, 20}, {5, 10}, {20, 25}, {20, 60}, {40, 120}};
  for (const Case& c : cases)
    for (bool onPull : {false, true})
      for (bool length : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.delay << "/" << c.delayMax << (onPull ? " on pull" : " on push")
                                        << (length ? " 10 ms packets" : " no packet length"));
        log_->Clear();
        SyncStretchBufferParams p = Params();
        p.RecvDelay = c.delay;
        p.RecvDelayMax = c.delayMax;
        if (length) p.RtpAudioDataLength = 10;
        auto b = onPull ? Make<SoxrStretchBufferOnPull>(p) : Make<SoxrStretchBufferOnPush>(p);
        std::vector<float> out;
        auto sounding = [&] { return std::fabs(out[0]) > 0.3f && std::fabs(out.back()) > 0.3f; };
        Pull(*b, out);
        for (int i = 0; i < 300; ++i) {
          Push(*b, 0.5f);
          Pull(*b, out);
        }
        ASSERT_TRUE(sounding()) << log_->Dump();
        ASSERT_EQ(log_->Count(L"overflow"), 0) << log_->Dump();
        // Twice the room in one go, as a network hiccup delivers it.
        for (uint32_t i = 0; i < 2 * (c.delayMax + 30) / 10; ++i) Push(*b, 0.5f);
        int silent = 0, silentLater = 0;
        for (int i = 0; i < 1000; ++i) {
          Push(*b, 0.5f);
          Pull(*b, out);
          if (!sounding()) (i < 10 ? silent : silentLater)++;
        }
        EXPECT_GE(log_->Count(L"overflow"), 1);
        // A few blocks' silence while it refills (the kind that resamples on the pull side drops
        // the first push after its re-initialisation); then it plays and holds about its target
        // (that kind measures after the pull, and its resampler holds some frames back).
        EXPECT_LE(silent, 3) << log_->Dump();
        EXPECT_EQ(silentLater, 0);
        EXPECT_LE(log_->Count(L"Reinited"), 2);
        const int64_t target = int64_t{c.delay} * 48;
        EXPECT_GE(b->GetFillFrames(), target - 2 * 480);
        EXPECT_LE(b->GetFillFrames(), target + 480);
      }
}

TEST_F(SoxrBufferTest, ConvertsBuffersOfOtherLayouts) {
  auto b = Make(Params(-1));
  std::vector<float> out;
  Pull(*b, out);
  // Mono 16-bit: converted to the stream's stereo float.
  auto mono = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM16Fixed, 48000, 1), 480);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(b->PushBuffer(*mono));
  auto stereo = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM32Float, 48000, 2), 480);
  b->PullBuffer(*stereo);
  b->PushBuffer(*mono);
  auto out16 = media::AudioBuffer::CreateWithFrames(media::AudioFormat(media::PCM16Fixed, 48000, 2), 480);
  EXPECT_TRUE(b->PullBuffer(*out16));
  // Four blocks in, one pulled, and the playout started at the target: one of the three that came
  // in while it filled was dropped.
  EXPECT_EQ(b->GetFillFrames(), 960);
}

// The ratio line once per processed second: with the fill held 480 frames over the target the
// median moves after five one-second means and r_b settles at 1 + 480 / (48000 x 60).
TEST_F(SoxrBufferTest, RatioFollowsTheMedianDeviation) {
  struct Case {
    int64_t extra;
    const wchar_t* settledRb;
    const wchar_t* settledBuf;
  };
  for (const Case& c : {Case{480, L"r_b=1.000166667", L"buf=10.00(10.00) ms"},
                        Case{40, L"r_b=1.000000000", L"buf=0.83(0.83) ms"}}) {
    SCOPED_TRACE(c.extra);
    log_->Clear();
    auto b = Make(Params(-1));
    std::vector<float> out;
    Pull(*b, out);
    // 120 s: the means cover the last 10000 steps, so the first few seconds have left them.
    for (int i = 0; i < 12000; ++i) {
      Push(*b, 0.5f);
      if (i == 5) Push(*b, 0.5f, c.extra);  // once running: the fill stays this much over the target
      Pull(*b, out);
    }
    const auto lines = log_->Matching(L"Rx.Soxr: HandleRatio: ");
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0].level, 2);
    // Five means move the median half-way; it stays 0 before.
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(lines[i].text.find(L"r_b=1.000000000"), std::wstring::npos) << i;
    EXPECT_NE(lines[0].text.find(L"buf=0.00("), std::wstring::npos);
    EXPECT_NE(lines.back().text.find(c.settledRb), std::wstring::npos) << lines.back().text;
    EXPECT_NE(lines.back().text.find(c.settledBuf), std::wstring::npos) << lines.back().text;
    EXPECT_NE(lines.back().text.find(L"r_fix=1.000000000"), std::wstring::npos);
  }
}

TEST_F(SoxrBufferTest, FixedRatioWaitsForFiftyMeasurements) {
  SyncStretchBufferParams p = Params(-1);
  p.UseIoRatioMeter = true;
  p.InitialRatio = 1.5;
  auto b = Make(p);
  std::vector<float> out;
  Pull(*b, out);
  for (int i = 0; i < 1500; ++i) {
    Push(*b, 0.5f);
    Pull(*b, out);
  }
  // Measurements start after two seconds each way and close every 100 ms: the 50th comes after
  // about seven seconds.
  const auto lines = log_->Matching(L"Rx.Soxr: HandleRatio: ");
  ASSERT_GE(lines.size(), 14u);
  for (size_t i = 0; i < 6; ++i) EXPECT_NE(lines[i].text.find(L"r_fix=1.500000000"), std::wstring::npos) << i;
  EXPECT_NE(lines.back().text.find(L"r_fix=1.000000000"), std::wstring::npos) << lines.back().text;
  EXPECT_EQ(b->GetFixedRatio(), 1.0);
}

TEST_F(SoxrBufferTest, StatisticsTextNamesTheResampler) {
  for (int32_t type : {7, 5}) {
    auto b = Make(Params(type));
    std::vector<float> out;
    Pull(*b, out);
    log_->Clear();
    std::wostringstream text;
    EXPECT_FALSE(b->WriteStats(text));
    const std::wstring expected = std::wstring(L"STATISTICS: SoxrStretchBuffer: Type: ") + (type == 7 ? L"Soxr" : L"Bez6");
    EXPECT_NE(text.str().find(expected), std::wstring::npos) << text.str();
    ASSERT_EQ(log_->Entries().size(), 1u);
    EXPECT_EQ(log_->Entries()[0].level, -1);  // whatever the level
  }
}

}  // namespace
}  // namespace Media
