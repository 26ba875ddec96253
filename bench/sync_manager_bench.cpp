/*
 * Measures how late periodic ticks arrive and how much work one audio tick takes. The first two
 * benchmarks gather the same number of samples into a Lateness, one from the sync manager's
 * callbacks and one from a plain sleeping thread, and report them alike. The third feeds packets
 * to an audio manager and lets its ticks drive a device that times its own calls. Callbacks hand
 * results to the benchmark thread under a mutex, with a condition variable to wake it.
 */
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "net/net_manager.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_audio_manager.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_packet.h"
#include "rtp/sync_manager.h"

// The sync clock's 250 us poll against a bare clock_nanosleep(250 us) loop in the same run: tick
// lateness p50/p99 (us after the tick was due) and the polling thread's CPU share (goal: p99 within
// 1.5x of the bare loop). Then one device tick of the RTP audio manager, RecvAudio plus SendAudio for
// two receive and two send channels of 10 ms stereo, against the 10 ms packet period (goal: under 1 %).
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTicks = 300;  // 3 s of 10 ms ticks

// The clock belongs to the calling thread, so a difference means something only when both readings
// are taken on the same thread.
int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Samples in microseconds, with the CPU and wall time over which they were taken. Report needs at
// least one sample and sorts them in place; with 300 it reads index 150 for p50 and 297 for p99.
struct Lateness {
  std::vector<double> us;
  int64_t cpuNs = 0;
  double wallNs = 0;

  void Report(benchmark::State& state) {
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["cpu_pct"] = 100.0 * static_cast<double>(cpuNs) / wallNs;
  }
};

class LatenessTarget : public Network::ISyncTarget {
 public:
  void Sync(Network::ISyncSource*, int64_t position, uint32_t rate) override {
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    // The first call only sets the time reference and the CPU start, on the thread that delivers
    // the ticks; it yields no sample.
    if (result.us.empty() && first_ == Clock::time_point{}) {
      first_ = now;
      cpuStart_ = ThreadCpuNs();
    } else {
      // Due times come from the position, not from the previous tick, so lateness does not add up.
      // Position 960 at a rate of 48000 is due 20,000 us after the first tick.
      const auto due = first_ + std::chrono::microseconds(position * 1'000'000 / rate);
      result.us.push_back(std::chrono::duration<double, std::micro>(now - due).count());
      // Equality makes the totals be taken once, at the 300th sample, though further ticks may
      // still arrive before the manager is stopped.
      if (result.us.size() == kTicks) {
        result.cpuNs = ThreadCpuNs() - cpuStart_;
        result.wallNs = std::chrono::duration<double, std::nano>(now - first_).count();
        done_.notify_all();
      }
    }
  }
  Lateness Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return result.us.size() >= kTicks; });
    // Returned as a copy made under the lock, so ticks that follow cannot change it.
    return result;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  Clock::time_point first_{};
  int64_t cpuStart_ = 0;
  Lateness result;
};

void BM_SyncManagerTickLateness(benchmark::State& state) {
  for (auto _ : state) {
    Network::SyncManager manager(L"bench", false);
    LatenessTarget target;
    manager.AddTarget(&target);
    manager.SetSyncFreq(48000, 480).SetChecked();
    manager.Start().SetChecked();
    Lateness result = target.Wait();
    // The manager was given a bare pointer to target, which is destroyed before it, so ticking has
    // to end here first.
    manager.Stop().SetChecked();
    result.Report(state);
  }
}
// A single iteration already holds the whole run of ticks.
BENCHMARK(BM_SyncManagerTickLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareNanosleepTickLateness(benchmark::State& state) {
  for (auto _ : state) {
    Lateness result;
    std::thread thread([&] {
      const auto first = Clock::now();
      // Read inside the thread, because its CPU clock cannot be read this way from outside.
      const int64_t cpuStart = ThreadCpuNs();
      int64_t ticks = 0;
      while (ticks < kTicks) {
        // A relative sleep, about 40 polls for each 10 ms tick, each stretched by its own wake-up
        // delay.
        const timespec pause{0, 250'000};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
        const auto now = Clock::now();
        // Due times count from the start: the third tick (ticks = 2) is due at 30 ms. After a
        // stall each poll records one overdue tick, until the loop has caught up.
        const auto due = first + std::chrono::milliseconds(10 * (ticks + 1));
        if (now < due) continue;
        result.us.push_back(std::chrono::duration<double, std::micro>(now - due).count());
        ++ticks;
      }
      result.cpuNs = ThreadCpuNs() - cpuStart;
      result.wallNs = std::chrono::duration<double, std::nano>(Clock::now() - first).count();
    });
    thread.join();
    result.Report(state);
  }
}
BENCHMARK(BM_BareNanosleepTickLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

// A device tick on the network thread: RecvAudio of four buffers and SendAudio of four, timed there.
class TimedDevice : public Network::ISyncTarget {
 public:
  // Four planes of 480 samples, one for each side of two stereo channels, used for both receiving
  // and sending.
  explicit TimedDevice(Network::IRtpAudio* audio) : audio_(audio), buffers_(4, std::vector<float>(480, 0.1f)) {}
  void Sync(Network::ISyncSource*, int64_t position, uint32_t) override {
    // Ticks at negative positions are neither timed nor counted.
    if (position < 0) return;
    std::vector<float*> planes;
    for (auto& b : buffers_) planes.push_back(b.data());
    // The clock starts after the pointer list is built and is read again before the lock is taken,
    // so neither counts as audio work.
    const auto start = Clock::now();
    audio_->RecvAudio(planes, 480);
    audio_->SendAudio(planes, 480);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    std::lock_guard<std::mutex> lock(mutex_);
    durationsNs_.push_back(ns);
    changed_.notify_all();
  }
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // False after 10 s without reaching n, so a manager that never ticks cannot hang the
    // benchmark.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return durationsNs_.size() >= n; });
  }
  std::vector<double> Durations() {
    std::lock_guard<std::mutex> lock(mutex_);
    return durationsNs_;
  }

 private:
  Network::IRtpAudio* audio_;
  std::vector<std::vector<float>> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<double> durationsNs_;
};

void BM_RtpAudioManagerDeviceTick(benchmark::State& state) {
  auto net = Network::CreateNetManager(L"bench", true, 0, false);
  Network::net_testing::RawUdpPeer peer, sink;
  auto manager = Network::CreateRtpAudioManager(L"bench.RtpManager", net);
  TimedDevice device(manager.get());
  manager->AddTarget(&device);
  const Network::SockAddr in1 = Network::net_testing::FreeUdpLoopbackAddr();
  const Network::SockAddr in2 = Network::net_testing::FreeUdpLoopbackAddr();
  Network::RtpManagerInfo info;
  info.SampleFreq = 48000;
  info.PacketSmplSize = 480;
  info.RecvChans.resize(2);
  info.RecvChans[0].IpAddress1 = in1;
  info.RecvChans[1].IpAddress1 = in2;
  info.SendChans.resize(2);
  // Both send channels go to the one sink, which the loop below empties.
  for (auto& s : info.SendChans) {
    s.IpAddress1 = sink.Addr();
    s.PayloadType = 100;
  }
  if (!manager->Init(info).IsOk()) {
    state.SkipWithError("Init failed");
    return;
  }
  auto packet = Network::CreateRtpPcmPacket(100, 480);
  size_t ticks = 0;
  uint16_t seq = 0;
  for (auto _ : state) {
    Network::SetRtpSequence(packet->Data(), seq);
    // The timestamp advances by one packet's samples: sequence 3 carries 1440.
    Network::SetRtpTimestamp(packet->Data(), 480u * seq);
    ++seq;
    const std::string bytes(packet->Vector().begin(), packet->Vector().end());
    peer.SendBytes(in1, bytes);
    peer.SendBytes(in2, bytes);
    // Iteration k waits for k ticks in total, which paces sending to the ticks; one that fired
    // while the packets were being sent counts as well.
    if (!device.WaitFor(++ticks)) {
      state.SkipWithError("no tick");
      break;
    }
    // Takes out what has arrived so far, so that packets do not pile up in the sink's socket.
    while (sink.Receive(0)) {
    }
  }
  std::vector<double> d = device.Durations();
  if (d.empty()) return;
  std::sort(d.begin(), d.end());
  state.counters["tick_work_p50_us"] = d[d.size() / 2] / 1000;
  state.counters["tick_work_max_us"] = d.back() / 1000;
  // The median in ns over the 10 ms period, 1e7 ns: a tick of 50,000 ns gives 0.5 %.
  state.counters["share_of_10ms_pct"] = d[d.size() / 2] / 1e7 * 100;
}
BENCHMARK(BM_RtpAudioManagerDeviceTick)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
