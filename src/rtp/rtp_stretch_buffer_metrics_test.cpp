/*
 * Checks the stretch buffer metrics and their Soxr variant against a real metrics registry, with a
 * bypass buffer as the sampled owner and a clock set by hand. The tests feed the hooks and then
 * look at the text of WriteStats() or at the metrics collected from the registry. Order matters
 * within a test, because a printed report sets the period counts back to zero and so changes what
 * the next one shows.
 */
#include "rtp/rtp_stretch_buffer_metrics.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "media/library_init.h"
#include "rtp/bypass_stretch_buffer.h"
#include "rtp/media_metric_ids.h"
#include "rtp/rtp_soxr_stretch_buffer_metrics.h"
#include "rtp_testing/collected_metric.h"
#include "rtp_testing/recorded_debug_log.h"

namespace Network {
namespace {

namespace ids = metrics::media_ids;

// Shared by the whole test program and not restored by the fixture, so a test that depends on a
// duration sets it itself.
int64_t g_nowUs = 1000;
int64_t FakeNowUs() { return g_nowUs; }

// A 48 kHz stereo bypass buffer holding its 960 primed frames (20 ms) as the sampled owner.
class StretchMetricsTest : public ::testing::Test {
 protected:
  StretchMetricsTest() {
    params_.RtpFormat = media::AudioFormat(media::PCM32Float, 48000, 2);
    params_.StretchBufferType = static_cast<uint32_t>(StretchBufferType::Bypass);
    params_.ResampleOnPull = false;
    params_.RecvDelay = 15;
    params_.RecvDelayMax = 30;
    params_.BufferName = L"Rx";
    Media::BypassStretchBufferParams b{L"Rx", 48000, 2, 20, 60};
    owner_ = std::make_unique<Media::BypassStretchBuffer>(registry_, metrics::Labels{}, b);
  }
  // Reads params_ at the call, so a test changes params_ first and makes its recorder afterwards.
  std::unique_ptr<RtpStretchBufferMetrics> Make() {
    return std::make_unique<RtpStretchBufferMetrics>(registry_, MakeDeviceLabels(L"Rx"), "Rx.StretchBuffer", params_,
                                                     owner_.get(), &FakeNowUs);
  }
  static std::wstring Text(IRtpAudioStatsData& m) {
    std::wostringstream out;
    EXPECT_FALSE(m.WriteStats(out));
    return out.str();
  }
  // -1 stands for a metric that was not found, so an expected 0 also proves that the counter
  // exists.
  int64_t Counter(const std::string& family, const metrics::Labels& own) {
    auto m = rtp_testing::CollectedMetric(registry_, family, own);
    return m ? std::get<metrics::ClientMetric::Counter>(m->value).value : -1;
  }

  // Members are destroyed from last to first, so owner_ goes before the registry it was built on,
  // and the library guard goes last.
  media::impl::LibraryInitTerm library_;
  rtp_testing::RecordedDebugLog log_;
  metrics::Registry registry_{metrics::InsertBehavior::Merge};
  Media::SyncStretchBufferParams params_;
  std::unique_ptr<Media::BypassStretchBuffer> owner_;
};

TEST_F(StretchMetricsTest, FamiliesLabelsAndDescription) {
  auto m = Make();
  EXPECT_EQ(m->GetComponentLabel(), (std::pair<std::string, std::string>("comp_id", "Rx.StretchBuffer")));
  const auto info = rtp_testing::CollectedMetric(registry_, "info", {ids::kParamDescription});
  ASSERT_TRUE(info);
  EXPECT_EQ(std::get<metrics::ClientMetric::Info>(info->value).value, "Bypass.OnPush[15:30]");
  // Every error counter and gauge exists at 0, the totals under the lifecycle period.
  for (const auto& p : {ids::kParamPullErrors, ids::kParamPushErrors, ids::kParamDroppedPackets}) {
    EXPECT_EQ(Counter("period_rtp_errors", {p, {"device_id", "Rx"}}), 0);
    EXPECT_EQ(Counter("total_rtp_errors", {p, ids::kLifecycle}), 0);
  }
  for (const auto& p : {ids::kParamLastPullErrTime, ids::kParamLastPushErrTime, ids::kParamLastDropPacketTime})
    EXPECT_TRUE(rtp_testing::CollectedMetric(registry_, "rtp_stretch_last_err_time", {p}));
  for (const auto& p : {ids::kParamBufferPushTime, ids::kParamBufferPullTime})
    EXPECT_TRUE(rtp_testing::CollectedMetric(registry_, "buffer_timing", {p}));
  // Only the delays are set here, so the expected OnPull shows the default of ResampleOnPull.
  EXPECT_EQ(RtpStretchBufferMetrics::Describe(L"Soxr", [] {
              Media::SyncStretchBufferParams p;
              p.RecvDelay = 20;
              p.RecvDelayMax = 100;
              return p;
            }()),
            "Soxr.OnPull[20:100]");
}

TEST_F(StretchMetricsTest, NothingBeforeTheFirstSample) {
  auto m = Make();
  m->OnDroppedPacket();
  // The drop adds no size sample, so nothing is printed, yet it is kept and appears as drops=1/1
  // in the report after the first pull.
  EXPECT_EQ(Text(*m), L"");
  g_nowUs = 1000;
  m->OnPullDone(900, true);
  const std::wstring text = Text(*m);
  EXPECT_NE(text.find(L"STATISTICS: RtpStretchBuffer: BufferSize: "), std::wstring::npos) << text;
  // The time comes from the wall clock, not from g_nowUs, so a pattern is matched; the error times
  // were not set and print as "()".
  EXPECT_TRUE(std::regex_search(text, std::wregex(L"drops=1/1\\(\\d\\d:\\d\\d:\\d\\d\\), pull_errors=0/0\\(\\), "
                                                  L"push_errors=0/0\\(\\)")))
      << text;
}

TEST_F(StretchMetricsTest, ErrorCountsPerPeriodAndInTotal) {
  auto m = Make();
  m->OnPullDone(0, false);
  const std::wstring first = Text(*m);
  std::wsmatch at;
  ASSERT_TRUE(std::regex_search(first, at, std::wregex(L"pull_errors=1/1\\((\\d\\d:\\d\\d:\\d\\d)\\)"))) << first;
  const std::wstring when = at[1];
  // A good pull gives the second report a size sample without a new error, so the period part
  // falls to 0 while the total and the time stay.
  m->OnPullDone(0, true);
  const std::wstring second = Text(*m);
  EXPECT_NE(second.find(L"pull_errors=0/1(" + when + L")"), std::wstring::npos) << second;
  EXPECT_EQ(Counter("total_rtp_errors", {ids::kParamPullErrors, ids::kLifecycle}), 1);

  // A failed push counts only with the state flag, but is always timed and sampled.
  m->OnPushDone(0, false);
  EXPECT_NE(Text(*m).find(L"push_errors=0/0()"), std::wstring::npos);
  // The flag is copied in the constructor, so it takes a new recorder to see the change.
  params_.StateLogOn = true;
  auto withState = Make();
  withState->OnPushDone(0, false);
  EXPECT_TRUE(std::regex_search(Text(*withState), std::wregex(L"push_errors=1/1\\(\\d\\d:")));
}

TEST_F(StretchMetricsTest, SamplesFillAndTimings) {
  auto m = Make();
  g_nowUs = 5000;
  // With the clock at 5000, the starts 4000 and 4500 give durations of 1000 and 500.
  m->OnPushDone(4000, true);
  m->OnPullDone(4500, true);
  m->AddBufferSize(40);
  const auto size = rtp_testing::CollectedValueStat(registry_, "buffer_size", {ids::kParamBufferSize, {"device_id", "Rx"}});
  // The push, the pull and the direct AddBufferSize() call add one sample each.
  EXPECT_EQ(size.steps, 3u);
  EXPECT_EQ(size.min, 20);  // 960 frames at 48 kHz
  EXPECT_EQ(size.max, 40);
  const std::wstring text = Text(*m);
  EXPECT_NE(text.find(L"PushTime (mks): Steps = 1 max=1000"), std::wstring::npos) << text;
  EXPECT_NE(text.find(L"PullTime (mks): Steps = 1 max=500"), std::wstring::npos) << text;
}

TEST_F(StretchMetricsTest, SoxrRecordLinesByFlags) {
  struct Case {
    bool state, trace;
    int32_t resampler;
  };
  for (const Case& c : {Case{false, false, 7}, Case{true, true, 5}}) {
    SCOPED_TRACE(c.state);
    // A registry of its own keeps each case from finding metrics that the other case registered.
    metrics::Registry registry(metrics::InsertBehavior::Merge);
    Media::SyncStretchBufferParams p = params_;
    p.StateLogOn = c.state;
    p.TraceLogOn = c.trace;
    p.RtpIoSyncParams.ResamplerType = c.resampler;
    RtpSoxrStretchBufferMetrics m(registry, MakeDeviceLabels(L"Rx"), p, owner_.get(), &FakeNowUs);
    EXPECT_EQ(m.GetComponentLabel().second, "soxr_stretch");
    m.OnPullDone(0, true);
    m.AddIoRatio(1.0);
    m.AddConversionTime(0);
    m.AddResamplerTime(0);
    std::wostringstream out;
    EXPECT_FALSE(m.WriteStats(out));
    const std::wstring text = out.str();
    // The resampler type shows in this line, 7 as Soxr and 5 as Bez6, but not in the description,
    // which reads Soxr in both cases.
    EXPECT_NE(text.find(std::wstring(L"STATISTICS: SoxrStretchBuffer: Type: ") + (c.resampler == 7 ? L"Soxr" : L"Bez6")),
              std::wstring::npos)
        << text;
    // The trace flag decides about the ratio and the state flag about the durations, in the report
    // and in the registry alike.
    EXPECT_EQ(text.find(L"IoRatio: ") != std::wstring::npos, c.trace);
    EXPECT_EQ(text.find(L"SoxrResamplerTime (mks)") != std::wstring::npos, c.state);
    EXPECT_EQ(rtp_testing::CollectedMetric(registry, "buffer_size", {ids::kParamIoRatio}).has_value(), c.trace);
    EXPECT_EQ(rtp_testing::CollectedMetric(registry, "buffer_timing", {ids::kParamResamplingTime}).has_value(), c.state);
    EXPECT_EQ(rtp_testing::CollectedMetric(registry, "buffer_timing", {ids::kParamConversionTime}).has_value(), c.state);
    const auto info = rtp_testing::CollectedMetric(registry, "info", {{"comp_id", "soxr_stretch"}});
    ASSERT_TRUE(info);
    EXPECT_EQ(std::get<metrics::ClientMetric::Info>(info->value).value, "Soxr.OnPush[15:30]");
  }
}

TEST_F(StretchMetricsTest, RateUnder1000HzSamplesWithoutDividingByZero) {
  // 800 / 1000 is 0 in whole numbers, so this rate takes the exact formula: 960 * 1000 / 800 =
  // 1200 ms.
  params_.RtpFormat = media::AudioFormat(media::PCM32Float, 800, 2);
  auto m = Make();
  m->OnPullDone(0, true);
  const auto size = rtp_testing::CollectedValueStat(registry_, "buffer_size", {ids::kParamBufferSize, {"device_id", "Rx"}});
  EXPECT_EQ(size.steps, 1u);
  EXPECT_EQ(size.max, 960 * 1000 / 800);
}

}  // namespace
}  // namespace Network
