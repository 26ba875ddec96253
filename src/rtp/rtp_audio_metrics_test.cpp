/*
 * Checks the metrics that the RTP receiver, sender and Soxr sender records publish in a registry,
 * and the statistics text they write. Each test builds records on a registry of its own, feeds
 * them events, and reads the results back through Collect, with helpers that search by family name
 * and labels. Timings come from a fake clock where exact durations matter. The last two tests
 * install a recording process log to see what the records report when registration fails and when
 * LogStats is called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/process_log.h"
#include "base_log/debug_log.h"
#include "base_log_testing/recording_sniffer.h"
#include "rtp/media_metric_ids.h"
#include "rtp/rtp_audio_receiver_metrics.h"
#include "rtp/rtp_audio_sender_metrics.h"
#include "rtp/rtp_io_info.h"
#include "rtp/rtp_soxr_audio_sender_metrics.h"

namespace Network {
namespace {

namespace ids = metrics::media_ids;

// The clock is a plain function, so its time lives in a global that keeps its value from one test
// to the next. A test that depends on exact times has to set it before its first event.
std::atomic<int64_t> g_nowUs{1000};
int64_t FakeNowUs() { return g_nowUs.load(); }

metrics::Labels ComponentLabels(const std::wstring& name, const ids::LabelPair& component) {
  metrics::Labels labels = MakeDeviceLabels(name);
  labels.insert(component);
  return labels;
}

// "family|help|type|k=v,k=v" per collected metric, labels in name order.
std::set<std::string> Describe(metrics::Registry& registry) {
  std::set<std::string> out;
  for (const metrics::MetricFamily& f : registry.Collect()) {
    for (const metrics::ClientMetric& m : f.metrics) {
      std::string line = f.name + "|" + f.help + "|" + std::to_string(f.type) + "|";
      for (size_t i = 0; i < m.labels.size(); ++i)
        line += (i ? "," : "") + m.labels[i].name + "=" + m.labels[i].value;
      out.insert(line);
    }
  }
  return out;
}

// The collected metric of a family whose labels include all of `own`.
const metrics::ClientMetric* Find(const std::vector<metrics::MetricFamily>& families,
                                  const std::string& family, const metrics::Labels& own) {
  for (const metrics::MetricFamily& f : families) {
    if (f.name != family) continue;
    for (const metrics::ClientMetric& m : f.metrics) {
      // Matches when each wanted label is present with the same value; further labels on the
      // metric are ignored. The first match wins, so labels that fit several metrics, such as a
      // param_id without its net, select whichever is collected first. The result points into
      // families, which must outlive it.
      size_t hits = 0;
      for (const auto& l : m.labels) hits += own.count(l.name) && own.at(l.name) == l.value;
      if (hits == own.size()) return &m;
    }
  }
  return nullptr;
}

// Returns -1 for a metric that isn't there, which sets it apart from a registered counter at 0.
// The family must hold counters, because std::get throws on another kind of value.
int64_t CounterValue(metrics::Registry& registry, const std::string& family, const metrics::Labels& own) {
  const auto families = registry.Collect();
  const metrics::ClientMetric* m = Find(families, family, own);
  return m ? std::get<metrics::ClientMetric::Counter>(m->value).value : -1;
}

metrics::ClientMetric::DurationStat Timing(metrics::Registry& registry, const std::string& family,
                                           const metrics::Labels& own) {
  const auto families = registry.Collect();
  const metrics::ClientMetric* m = Find(families, family, own);
  // An accumulator without intervals is collected as an empty counter.
  const auto* d = m ? std::get_if<metrics::ClientMetric::DurationStat>(&m->value) : nullptr;
  // A missing metric and one without intervals both give an empty statistic, so zero steps does
  // not prove that the metric is registered.
  return d ? *d : metrics::ClientMetric::DurationStat{};
}

// The process log as a memory-only debug log whose records a sniffer keeps.
struct RecordedLog {
  RecordedLog() {
    DebugLogParams p;
    p.writeToDisk = false;
    // Synchronous, so a record can be read from the sniffer as soon as the logging call returns.
    p.synchronous = true;
    p.debugLogName = L"rtp-metrics";
    log = CreateDebugLog(p, L"/nonexistent-app-folder");
    log->AddSniffer(&sniffer);
    cmn::SetProcessLog(log);
  }
  ~RecordedLog() {
    // The process-wide log is cleared first and the own reference dropped next, while the sniffer
    // member still exists. The log was given the sniffer's address, so the sniffer has to outlive
    // it.
    cmn::SetProcessLog(nullptr);
    log.reset();
  }
  std::vector<IDebugLog::LogItem> Items() { return sniffer.Items(); }
  testing_support::RecordingSniffer sniffer;
  std::shared_ptr<IDebugLog> log;
};

TEST(RtpAudioMetricsTest, FamiliesAndLabelsAsServed) {
  metrics::Registry registry(metrics::InsertBehavior::Merge);
  RtpAudioReceiverMetrics receiver(registry, ComponentLabels(L"Dev", ids::kCompReceiver));
  RtpAudioSenderMetrics sender(registry, ComponentLabels(L"Dev", ids::kCompRtpSender));
  // Carries the same labels as the sender above; its metric stays separate because its family has
  // another name.
  RtpSoxrAudioSenderMetrics soxr(registry, ComponentLabels(L"Dev", ids::kCompRtpSender));

  // Label names are sorted, so comp_id and device_id come first, then net, observation_period and
  // param_id where present.
  const std::string rx = "comp_id=receiver,device_id=Dev,";
  const std::string tx = "comp_id=rtp_sender,device_id=Dev,";
  const std::set<std::string> expected = {
      "Benchmarks|Receiver runtime timing metrics|3|" + rx + "net=0,param_id=processing_total_time",
      "Benchmarks|Receiver runtime timing metrics|3|" + rx + "net=0,param_id=processing_idle_time",
      "Benchmarks|Receiver runtime timing metrics|3|" + rx + "net=1,param_id=processing_total_time",
      "Benchmarks|Receiver runtime timing metrics|3|" + rx + "net=1,param_id=processing_idle_time",
      "Benchmarks|Receiver runtime timing metrics|3|" + rx + "param_id=decoding_time",
      "Counters|Receiver runtime counters|0|" + rx + "net=0,param_id=packets_count",
      "Counters|Receiver runtime counters|0|" + rx +
          "net=0,observation_period=lifecycle,param_id=total_data_processed",
      "Counters|Receiver runtime counters|0|" + rx + "net=1,param_id=packets_count",
      "Counters|Receiver runtime counters|0|" + rx +
          "net=1,observation_period=lifecycle,param_id=total_data_processed",
      "Counters|Receiver runtime counters|0|" + rx +
          "observation_period=lifecycle,param_id=total_audio_processed_mks",
      "Counters|Receiver runtime counters|0|" + rx + "param_id=total_stream_errors",
      "Counters|Receiver runtime counters|0|" + rx + "param_id=dropped_packets",
      "sender_counters|Rtp sender counters|0|" + tx + "param_id=packets_count",
      "sender_counters|Rtp sender counters|0|" + tx +
          "observation_period=lifecycle,param_id=total_data_processed",
      "sender_counters|Rtp sender counters|0|" + tx +
          "observation_period=lifecycle,param_id=total_audio_processed_mks",
      "sender_timing|Rtp sender timing statistics|3|" + tx + "param_id=encoding_time_statistics",
      "sender_timing|Rtp sender timing statistics|3|" + tx + "param_id=processing_total_time",
      "sender_timing|Rtp sender timing statistics|3|" + tx + "param_id=processing_idle_time",
      "sender_timing|Rtp sender timing statistics|3|" + tx + "param_id=send_packets_time_statistics",
      "soxr|Soxr sender statistics|4|" + tx + "param_id=tx_stream_rate_ratio_ppm",
  };
  EXPECT_EQ(Describe(registry), expected);

  std::vector<std::string> order;
  // Family order is checked separately, because the set used above loses it.
  for (const auto& f : registry.Collect()) order.push_back(f.name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"Benchmarks", "Counters", "sender_counters", "sender_timing", "soxr"}));

  EXPECT_EQ(receiver.GetComponentLabel(), (std::pair<std::string, std::string>("comp_id", "receiver")));
  // The component label a record reports is not the one it is registered under: comp_id is
  // rtp_sender in the registry but sender and soxr here.
  EXPECT_EQ(sender.GetComponentLabel().second, "sender");
  EXPECT_EQ(soxr.GetComponentLabel().second, "soxr");
}

TEST(RtpAudioMetricsTest, EqualLabelsShareResetMetricsOtherDevicesGetTheirOwn) {
  metrics::Registry registry(metrics::InsertBehavior::Merge);
  const metrics::Labels labels = ComponentLabels(L"Dev", ids::kCompReceiver);
  const metrics::Labels packets0{ids::kNetworks[0], ids::kParamPacketsCount};
  RtpAudioReceiverMetrics first(registry, labels);
  first.OnPacketBegin(0, 100);
  first.OnDroppedPacket();
  EXPECT_EQ(CounterValue(registry, "Counters", packets0), 1);

  RtpAudioReceiverMetrics second(registry, labels);
  // Creating a second record with equal labels reuses the existing metrics and sets them back to
  // zero, so the packet counted through the first record is gone.
  EXPECT_EQ(CounterValue(registry, "Counters", packets0), 0);
  // Still just Benchmarks and Counters: the second record added no family.
  EXPECT_EQ(registry.Collect().size(), 2u);
  first.OnDroppedPacket();
  first.OnDroppedPacket();
  std::wostringstream text;
  EXPECT_TRUE(second.WriteStats(text));  // the drops counted through the first record
  // Two drops, not three: the one before the second record was created fell to the reset.
  EXPECT_EQ(text.str(), L"\r\nRtpAudioReceiver: rtp_drops=2, rtp_stream_errors=0, rtp_empty_pulls=0");

  RtpAudioReceiverMetrics other(registry, ComponentLabels(L"Other", ids::kCompReceiver));
  other.OnPacketBegin(1, 7);
  const auto families = registry.Collect();
  // A different device label gives the other record families of its own under the same names, so
  // Benchmarks and Counters each appear twice.
  EXPECT_EQ(families.size(), 4u);
  EXPECT_EQ(
      std::count_if(families.begin(), families.end(), [](const auto& f) { return f.name == "Counters"; }), 2);
  EXPECT_EQ(CounterValue(registry, "Counters",
                         {{"device_id", "Other"}, ids::kNetworks[1], ids::kParamPacketsCount}),
            1);
  // Dev's second input stays at 0, so the packet counted for Other did not leak across.
  EXPECT_EQ(
      CounterValue(registry, "Counters", {{"device_id", "Dev"}, ids::kNetworks[1], ids::kParamPacketsCount}),
      0);
}

TEST(RtpAudioMetricsTest, ReceiverUpdatesAndStatisticsText) {
  metrics::Registry registry;
  RtpAudioReceiverMetrics r(registry, ComponentLabels(L"Dev", ids::kCompReceiver), &FakeNowUs);
  const auto own = [](int net, const ids::LabelPair& param) {
    return metrics::Labels{ids::kNetworks[net], param};
  };

  g_nowUs = 1000;
  r.OnPacketBegin(0, 200);
  g_nowUs = 1030;
  // Closes the interval opened at 1000, giving 30; the next packet runs from 2000 to 2010 and
  // gives 10. These are the maximum and minimum checked below.
  r.OnPacketEnd(0);
  g_nowUs = 2000;
  r.OnPacketBegin(0, 0);  // counted, no bytes
  g_nowUs = 2010;
  r.OnPacketEnd(0);
  r.OnPacketBegin(1, 50);
  r.OnPacketBegin(2, 50);  // no such input: ignored
  EXPECT_EQ(CounterValue(registry, "Counters", own(0, ids::kParamPacketsCount)), 2);
  EXPECT_EQ(CounterValue(registry, "Counters", own(0, ids::kParamTotalDataProcessed)), 200);
  EXPECT_EQ(CounterValue(registry, "Counters", own(1, ids::kParamPacketsCount)), 1);
  const auto total = Timing(registry, "Benchmarks", own(0, ids::kParamProcessingTotalTime));
  EXPECT_EQ(total.steps, 2u);
  EXPECT_EQ(total.min, 10);
  EXPECT_EQ(total.max, 30);
  const auto idle = Timing(registry, "Benchmarks", own(0, ids::kParamProcessingIdleTime));
  // One step for two packets, as the first has no predecessor to measure from. The value 1000 is
  // the distance between the two begins, 1000 and 2000, and not the 970 since the first packet
  // ended.
  EXPECT_EQ(idle.steps, 1u);
  EXPECT_EQ(idle.max, 1000);

  // The clock still stands at 2010, so ending at 2500 gives 490.
  r.OnDecodeBegin();
  g_nowUs = 2500;
  r.OnDecodeEnd(10000);
  // Adds nothing to the audio total, which stays at 10000.
  r.OnDecodeEnd(0);
  EXPECT_EQ(Timing(registry, "Benchmarks", {ids::kParamDecodingTime}).max, 490);
  EXPECT_EQ(CounterValue(registry, "Counters", {ids::kParamTotalAudioProcessedMks}), 10000);

  std::wostringstream quiet;
  // Without drops or errors the receiver writes nothing and returns false.
  EXPECT_FALSE(r.WriteStats(quiet));
  EXPECT_EQ(quiet.str(), L"");

  for (int i = 0; i < 3; ++i) r.OnDroppedPacket();
  std::wostringstream text;
  EXPECT_TRUE(r.WriteStats(text));
  EXPECT_EQ(text.str(), L"\r\nRtpAudioReceiver: rtp_drops=3, rtp_stream_errors=0, rtp_empty_pulls=0");
  std::wostringstream again;
  // Each written text covers what happened since the one before, so the three drops are not
  // reported twice.
  EXPECT_FALSE(r.WriteStats(again));
  EXPECT_EQ(again.str(), L"");

  // A stream reset zeroes the audio total despite its lifecycle label and counts one error.
  r.OnStreamReset();
  EXPECT_EQ(CounterValue(registry, "Counters", {ids::kParamTotalAudioProcessedMks}), 0);
  std::wostringstream errors;
  EXPECT_TRUE(r.WriteStats(errors));
  // The drops were already reported, so only the error from the reset shows.
  EXPECT_EQ(errors.str(), L"\r\nRtpAudioReceiver: rtp_drops=0, rtp_stream_errors=1, rtp_empty_pulls=0");

  r.ResetStats();
  EXPECT_EQ(CounterValue(registry, "Counters", own(0, ids::kParamPacketsCount)), 0);
  EXPECT_EQ(Timing(registry, "Benchmarks", own(0, ids::kParamProcessingTotalTime)).steps, 0u);
}

TEST(RtpAudioMetricsTest, SenderUpdatesAndStatisticsText) {
  metrics::Registry registry;
  RtpAudioSenderMetrics s(registry, ComponentLabels(L"Dev", ids::kCompRtpSender), &FakeNowUs);

  // Unlike the receiver, the sender writes its text even when nothing was measured, and still
  // returns false.
  const std::wstring empty =
      L"\r\nSTATISTICS: RtpAudioSender.State: [AudioSender]:"
      L"\r\nSTATISTICS: RtpAudioSender.State: CycleTime (mks):steps = 0"
      L"\r\nSTATISTICS: RtpAudioSender.State: IdleTime (mks):steps = 0"
      L"\r\nSTATISTICS: RtpAudioSender.State: EncodeTime (mks):steps = 0";
  std::wostringstream first;
  EXPECT_FALSE(s.WriteStats(first));
  EXPECT_EQ(first.str(), empty);

  // Encoding runs from 10000 to 10040 and gives 40, the process step ends at 10050 and gives 50,
  // the pause until the send at 10070 gives 20 of idle time, and the send itself takes 5.
  g_nowUs = 10000;
  s.OnProcessBegin();
  s.OnEncodeBegin();
  g_nowUs = 10040;
  s.OnEncodeEnd();
  g_nowUs = 10050;
  s.OnProcessEnd(10000);
  g_nowUs = 10070;
  s.OnSendBegin();
  g_nowUs = 10075;
  s.OnSendEnd(972);
  // Ends a process step without audio: the total stays at the 10000 added by the first end.
  s.OnProcessEnd(0);
  // The packet and its 972 bytes are counted by OnSendEnd.
  EXPECT_EQ(CounterValue(registry, "sender_counters", {ids::kParamPacketsCount}), 1);
  EXPECT_EQ(CounterValue(registry, "sender_counters", {ids::kParamTotalDataProcessed}), 972);
  EXPECT_EQ(CounterValue(registry, "sender_counters", {ids::kParamTotalAudioProcessedMks}), 10000);
  EXPECT_EQ(Timing(registry, "sender_timing", {ids::kParamSendPacketsTimeStatistics}).max, 5);
  const auto idle = Timing(registry, "sender_timing", {ids::kParamProcessingIdleTime});
  EXPECT_EQ(idle.steps, 1u);
  EXPECT_EQ(idle.max, 20);

  std::wostringstream text;
  EXPECT_FALSE(s.WriteStats(text));
  const std::wstring t = text.str();
  EXPECT_EQ(t.rfind(L"\r\nSTATISTICS: RtpAudioSender.State: [AudioSender]:\r\n", 0), 0u) << t;
  // The steps are not a count of process calls: OnProcessEnd ran twice, yet the text shows three.
  // The maximum of 50 is the first process step.
  EXPECT_NE(t.find(L"CycleTime (mks):Steps = 3 max=50"), std::wstring::npos) << t;
  EXPECT_NE(t.find(L"EncodeTime (mks):Steps = 1 max=40"), std::wstring::npos) << t;
  // The printed timings cover one period; the send timing and the counters keep accumulating.
  std::wostringstream next;
  s.WriteStats(next);
  EXPECT_EQ(next.str(), empty);
  EXPECT_EQ(Timing(registry, "sender_timing", {ids::kParamSendPacketsTimeStatistics}).steps, 1u);

  // Clears the counters but leaves the send timing alone, which still holds its one step
  // afterwards.
  s.ResetStats();
  EXPECT_EQ(CounterValue(registry, "sender_counters", {ids::kParamPacketsCount}), 0);
  EXPECT_EQ(Timing(registry, "sender_timing", {ids::kParamSendPacketsTimeStatistics}).steps, 1u);
}

TEST(RtpAudioMetricsTest, SoxrSenderRatio) {
  metrics::Registry registry;
  RtpSoxrAudioSenderMetrics s(registry, ComponentLabels(L"Dev", ids::kCompRtpSender));
  std::wostringstream empty;
  EXPECT_FALSE(s.WriteStats(empty));
  EXPECT_EQ(empty.str(),
            L"\r\nSTATISTICS: RtpSoxrAudioSender.State: [SoxrStretchSender]: \r\nSTATISTICS: IoRateRatio: : "
            L"steps=0");
  // Ratios are kept multiplied by a million: 1.000123 becomes 1000123 and 0.999877 becomes 999877,
  // and their average is 1000000.
  s.AddIoRatio(1.000123);
  s.AddIoRatio(0.999877);
  std::wostringstream text;
  EXPECT_FALSE(s.WriteStats(text));
  EXPECT_NE(text.str().find(L"IoRateRatio:  steps=2 max=1000123"), std::wstring::npos) << text.str();
  EXPECT_NE(text.str().find(L" avg=1000000 min=999877"), std::wstring::npos) << text.str();
}

TEST(RtpAudioMetricsTest, RegistrationErrorsAreLoggedAndTheRecordWorksWithoutThoseMetrics) {
  RecordedLog log;
  metrics::Registry registry;
  // "Counters" taken by another type: the receiver keeps its timings and skips the counters.
  registry.Add<metrics::Gauge<long long>>("Counters", "", {});
  // The constructor logs the type clash instead of throwing, so the record is usable. The calls
  // that follow must cope with counters that were never registered.
  RtpAudioReceiverMetrics typeClash(registry, ComponentLabels(L"A", ids::kCompReceiver));
  typeClash.OnPacketBegin(0, 10);
  typeClash.OnPacketEnd(0);
  typeClash.OnDroppedPacket();
  typeClash.OnStreamReset();
  std::wostringstream none;
  // Drops and errors had no counters to go to, so there is nothing to report.
  EXPECT_FALSE(typeClash.WriteStats(none));
  EXPECT_EQ(none.str(), L"");
  EXPECT_EQ(
      Timing(registry, "Benchmarks", {{"device_id", "A"}, ids::kNetworks[0], ids::kParamProcessingTotalTime})
          .steps,
      1u);
  // Resetting must also work while the counters are missing.
  typeClash.ResetStats();

  // An own label that repeats a constant one: the metrics registered before it keep working.
  metrics::Labels clash = ComponentLabels(L"B", ids::kCompReceiver);
  // The lifecycle label now belongs to the record's constant labels, and the data total brings the
  // same label itself, so registering that metric fails.
  clash.insert(ids::kLifecycle);
  metrics::Registry second;
  RtpAudioReceiverMetrics labelClash(second, clash);
  labelClash.OnPacketBegin(0, 10);
  // The packet counter was registered before the clash and counts normally; the drop counter would
  // have come after it and is absent, hence -1.
  EXPECT_EQ(CounterValue(second, "Counters", {ids::kNetworks[0], ids::kParamPacketsCount}), 1);
  EXPECT_EQ(CounterValue(second, "Counters", {ids::kParamDroppedPackets}), -1);

  metrics::Labels paramClash = ComponentLabels(L"C", ids::kCompRtpSender);
  // Each sender metric carries a param_id of its own, so this clash leaves the sender and the Soxr
  // record without metrics. The calls below only have to run without failing.
  paramClash.insert({"param_id", "x"});
  RtpAudioSenderMetrics sender(second, paramClash);
  sender.OnSendBegin();
  sender.OnSendEnd(10);
  std::wostringstream senderText;
  EXPECT_FALSE(sender.WriteStats(senderText));
  RtpSoxrAudioSenderMetrics soxr(second, paramClash);
  soxr.AddIoRatio(1.0);

  std::vector<std::pair<int, std::wstring>> lines;
  for (const auto& item : log.Items()) lines.emplace_back(item.level, item.text);
  // One line for each of the four records: a constructor gives up at its first failed registration
  // and does not report the metrics after it.
  const std::vector<std::pair<int, std::wstring>> expected = {
      {0, L"RtpAudioReceiver exception: Family name already exists with different type"},
      {0, L"RtpAudioReceiver exception: Label name already present in constant labels"},
      {0, L"RtpAudioSender exception: Label name already present in constant labels"},
      {0, L"RtpSoxrAudioSenderMetrics exception: Label name already present in constant labels"},
  };
  EXPECT_EQ(lines, expected);
}

TEST(RtpAudioMetricsTest, LogStatsWritesTheTextUnconditionally) {
  RecordedLog log;
  // The level is lowered to -5, yet both texts must still arrive at level -1, so LogStats does not
  // depend on the set level.
  log.log->SetLoggingLevel(-5);
  metrics::Registry registry;
  RtpAudioReceiverMetrics r(registry, ComponentLabels(L"Dev", ids::kCompReceiver));
  for (int i = 0; i < 3; ++i) r.OnDroppedPacket();
  r.LogStats();
  RtpAudioSenderMetrics s(registry, ComponentLabels(L"Dev", ids::kCompRtpSender));
  // WriteStats returns false for the sender, and LogStats writes the text all the same.
  s.LogStats();
  const auto items = log.Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].level, -1);
  // The receiver's text keeps its plain line break at the start, where the sender's takes the
  // log's separator.
  EXPECT_EQ(items[0].text, L"\r\nRtpAudioReceiver: rtp_drops=3, rtp_stream_errors=0, rtp_empty_pulls=0");
  // The sender's lines are joined with the log's own continuation separator.
  const std::wstring sep = log.log->GetContinuationSeparator();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(items[1].text.rfind(sep + L"STATISTICS: RtpAudioSender.State: [AudioSender]:" + sep, 0), 0u);
}

}  // namespace
}  // namespace Network
