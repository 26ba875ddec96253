#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base_testing/fake_clock.h"
#include "base_testing/temp_folder.h"
#include "core/metrics_registry.h"
#include "media/library_init.h"
#include "net/net_manager.h"
#include "net_testing/udp_peer.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_io_info.h"
#include "rtp/rtp_stretch_receiver.h"
#include "support/bench_support.h"

// A real receiver on a loopback socket, flooded from many source addresses and SSRCs while the
// server's stream (100 packets/s) plays, with or without the minute's statistics tick run against
// it every 100 ms (each tick a new minute on the receiver's fake clock, so the refusals are
// summed, their sources named and the log written anew each time). It reports how long the
// receiving thread went without rendering the server's stream (10 ms normally, plus how late the
// server's thread sent; a lost packet holds the next ones back until the reorder queue gives it
// up), the server's packets lost, the datagrams the kernel dropped at the socket for want of
// room in its receive buffer, and the longest tick.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kFrames = 160;  // 10 ms of 16 kHz mono
constexpr size_t kSize = Network::kRtpHeaderSize + kFrames * 2;
constexpr uint32_t kServerSsrc = 0x5E12;

std::string Rtp(uint16_t seq, uint32_t ssrc) {
  std::string p(kSize, '\x11');
  auto* d = reinterpret_cast<uint8_t*>(p.data());
  Network::InitRtpHeader(d, 2);
  Network::SetRtpPayloadType(d, 80);
  Network::SetRtpSequence(d, seq);
  Network::SetRtpTimestamp(d, uint32_t{seq} * kFrames);
  Network::SetRtpSsrc(d, ssrc);
  return p;
}

// Datagrams the kernel dropped at the socket bound to the port (its /proc/net/udp line).
uint64_t KernelDrops(uint16_t port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  char want[8];
  std::snprintf(want, sizeof want, ":%04X", port);
  uint64_t drops = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, field;
    f >> slot >> local;
    if (local.size() < 5 || local.compare(local.size() - 5, 5, want) != 0) continue;
    while (f >> field) {
    }
    drops += std::stoull(field);
  }
  return drops;
}

// As the outside check runs them: the server raised, the flood at a realtime priority below it
// (where permitted; else they run as they are).
void Raise(int priority) {
  sched_param p{};
  p.sched_priority = priority;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
}

// Times each packet the receiver renders on its delivering thread.
class Deliveries : public Network::ISyncTarget {
 public:
  void Sync(Network::ISyncSource*, int64_t, uint32_t) override {
    const int64_t now = Clock::now().time_since_epoch().count();
    const int64_t last = last_.exchange(now);
    if (last != 0) longest_.store(std::max(longest_.load(), now - last));
  }
  void Reset() {
    last_.store(0);
    longest_.store(0);
  }
  double LongestMs() const { return double(longest_.load()) / 1e6; }

 private:
  std::atomic<int64_t> last_{0};
  std::atomic<int64_t> longest_{0};
};

void BM_FloodWithMinuteTick(benchmark::State& state) {
  const bool flood = state.range(0) != 0;
  const bool tick = state.range(1) != 0;
  media::impl::LibraryInitTerm library;
  testing_support::TempFolder folder;
  auto log = bench::DiskLog(folder);
  log->SetLoggingLevel(2);
  cmn::SetProcessLog(log);
  metrics::Registry registry;
  auto net = Network::CreateNetManager(L"bench", true, 0, false);
  testing_support::FakeClock clock;
  auto receiver = Network::RtpStretchReceiver::Create(registry, {}, Network::ComponentInfo{L"bench"}, net, clock);
  Network::net_testing::RawUdpPeer server("127.0.0.1");
  Network::RtpStretchReceiverParams params;
  params.RtpFormat = media::AudioFormat(media::PCM16Fixed, 16000, 1);
  params.ProtocolVersion = Network::RtpProtocolMultiPcm;
  params.RtpAudioDataLength = 10;
  params.IpAddress1 = Network::net_testing::FreeUdpLoopbackAddr();
  params.StretchBufferType = static_cast<uint32_t>(Network::StretchBufferType::Bypass);
  params.RecvDelay = 15;
  params.RecvDelayMax = 30;
  receiver->SetAcceptedHosts({server.Addr()});
  receiver->SetServerAddresses({server.Addr()});
  Deliveries deliveries;
  receiver->AddTarget(&deliveries);
  std::atomic<uint64_t> lost{0};
  receiver->SetQueueObserver([&](Network::RtpInQueueEvent e) {
    if (e == Network::RtpInQueueEvent::PacketLost) lost.fetch_add(1);
  });
  if (!receiver->Init(params).IsOk()) {
    state.SkipWithError("receiver init failed");
    cmn::SetProcessLog(nullptr);
    return;
  }
  const Network::SockAddr to = params.IpAddress1;
  const uint16_t port = ntohs(to.In().sin_port);

  double longestMs = 0, tickMs = 0, sendLateMs = 0;
  uint64_t sent = 0, kernel = 0, flooded = 0, lostTotal = 0;
  for (auto _ : state) {
    deliveries.Reset();
    lost.store(0);
    const uint64_t kernelBefore = KernelDrops(port);
    std::atomic<bool> running{true};
    // The flood: two threads at 25,000 packets/s each, in 1 ms batches, from 16 hosts of their
    // own (refused for their source) and 4 ports of the server's host (refused for their SSRC),
    // every packet with another SSRC.
    std::vector<std::thread> threads;
    std::atomic<uint64_t> floodSent{0};
    for (int t = 0; flood && t < 2; ++t) {
      threads.emplace_back([&, t] {
        Raise(10);
        std::vector<std::unique_ptr<Network::net_testing::RawUdpPeer>> peers;
        for (int k = 0; k < 16; ++k)
          peers.push_back(std::make_unique<Network::net_testing::RawUdpPeer>(
              ("127.0." + std::to_string(t + 1) + "." + std::to_string(k + 2)).c_str()));
        for (int k = 0; k < 4; ++k) peers.push_back(std::make_unique<Network::net_testing::RawUdpPeer>("127.0.0.1"));
        uint32_t ssrc = 0xF00D0000u + uint32_t(t) * 0x1000000u;
        uint16_t seq = 0;
        size_t next = 0;
        for (auto step = Clock::now(); running.load(); step += 1ms) {
          for (int i = 0; i < 25; ++i) {
            peers[next++ % peers.size()]->SendBytes(to, Rtp(seq++, ++ssrc));
            floodSent.fetch_add(1, std::memory_order_relaxed);
          }
          std::this_thread::sleep_until(step + 1ms);
        }
      });
    }
    std::atomic<double> longestTick{0};
    if (tick) {
      threads.emplace_back([&] {
        while (running.load()) {
          std::this_thread::sleep_for(100ms);
          const auto t0 = Clock::now();
          clock.Advance(1min);
          std::wostringstream out;
          out << L"STATISTICS: bench: RtpIoErrors:";
          if (receiver->WriteStats(out)) log->Write(0, out.str());
          benchmark::DoNotOptimize(registry.Collect());
          const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
          longestTick.store(std::max(longestTick.load(), ms));
        }
      });
    }
    // The server's stream: 300 packets, one every 10 ms, from a raised thread that notes how late
    // it sent (the delivery gap includes that).
    double late = 0;
    std::thread serverThread([&] {
      Raise(40);
      const auto start = Clock::now();
      for (uint16_t seq = 0; seq < 300; ++seq) {
        std::this_thread::sleep_until(start + seq * 10ms);
        late = std::max(late, std::chrono::duration<double, std::milli>(Clock::now() - (start + seq * 10ms)).count());
        server.SendBytes(to, Rtp(seq, kServerSsrc));
      }
    });
    serverThread.join();
    sendLateMs = std::max(sendLateMs, late);
    std::this_thread::sleep_for(50ms);
    running.store(false);
    for (std::thread& t : threads) t.join();
    std::this_thread::sleep_for(50ms);
    sent += 300;
    flooded += floodSent.load();
    kernel += KernelDrops(port) - kernelBefore;
    lostTotal += lost.load();
    longestMs = std::max(longestMs, deliveries.LongestMs());
    tickMs = std::max(tickMs, longestTick.load());
  }
  receiver->Deinit();
  receiver->DelTarget(&deliveries);
  state.counters["server_sent"] = double(sent);
  state.counters["server_lost"] = double(lostTotal);
  state.counters["flood_sent"] = double(flooded);
  state.counters["kernel_drops"] = double(kernel);
  state.counters["longest_delivery_gap_ms"] = longestMs;
  state.counters["longest_tick_ms"] = tickMs;
  state.counters["server_send_late_ms"] = sendLateMs;
  cmn::SetProcessLog(nullptr);
  log->Shutdown();
}

BENCHMARK(BM_FloodWithMinuteTick)
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"flood", "tick"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Name("RtpReceive/server stream under a flood, minute tick");

}  // namespace
