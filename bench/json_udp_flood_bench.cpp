// A reliable JSON-over-UDP connection flooded by its own peer with 48-byte datagrams, side by side:
// announcing a 16 MiB attachment against announcing none. Processed datagrams per second, and the
// CPU the receiving side spent per datagram (the process minus the flooding thread). Announced bytes
// that never arrive must cost nothing: the goal is within 1.5x.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "json_transport/json_udp_connect.h"
#include "net/net_manager.h"
#include "net_testing/udp_peer.h"
#include "support/bench_support.h"

namespace {

using namespace Network;

int64_t CpuNs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class Quiet : public IJsonUdpReceiver {
 public:
  void OnMsgSent(IJsonUdpManager*, const std::shared_ptr<JsonMsg>&) override {}
  void OnMsgReceived(IJsonUdpManager*, const std::shared_ptr<JsonMsg>&, const SockAddr&) override {}
  void OnError(IJsonUdpManager*, ErrInfo err) override { err.SetChecked(); }
};

// The same datagram shape for both: 48 bytes of text and the 0 byte, "att" of the given size.
std::string Datagram(uint32_t msgId, uint32_t announced) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "{\"att\":%u,\"msg\":\"ping\",\"msg_id\":%u", announced, msgId);
  std::string d(text, static_cast<size_t>(n));
  d.append(47 - d.size(), ' ');
  d += '}';
  d.push_back('\0');
  return d;
}

void BM_JsonUdpFlood(benchmark::State& state) {
  const auto announced = static_cast<uint32_t>(state.range(0));
  auto log = std::make_shared<bench::StderrLog>();
  NetManager net{L"Flood", true, false, NetManagerOptions{log}};
  Quiet quiet;
  net_testing::RawUdpPeer flooderPeer;
  const int flooder = flooderPeer.Fd();
  int sendBuffer = 1 << 20;
  setsockopt(flooder, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  auto receiver = JsonUdpConnect::Create({L"Receiver"}, net, log);
  JsonUdpConnectParams params;
  params.receiver = &quiet;
  params.localAddr = net_testing::FreeUdpLoopbackAddr();
  params.defaultSendAddr = flooderPeer.Addr();  // the flood comes from the peer itself
  receiver->Init(params).SetChecked();
  receiver->Start().SetChecked();
  const SockAddr to = receiver->GetLocalAddr();

  constexpr uint32_t kBatch = 1000;
  uint32_t msgId = 1;
  uint64_t sent = 0;
  const int64_t cpuStart = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
  const int64_t flooderCpuStart = CpuNs(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kBatch; ++i) {
      const std::string d = Datagram(msgId++, announced);
      sendto(flooder, d.data(), d.size(), 0, to.Get(), SockAddr::Length());
    }
    sent += kBatch;
    // Until the receiver has taken what reached it: everything, or nothing more for 20 ms.
    uint64_t seen = receiver->GetStatistics().msgAccepted;
    auto lastProgress = std::chrono::steady_clock::now();
    while (seen < sent && std::chrono::steady_clock::now() - lastProgress < std::chrono::milliseconds(20)) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const uint64_t now = receiver->GetStatistics().msgAccepted;
      if (now != seen) {
        seen = now;
        lastProgress = std::chrono::steady_clock::now();
      }
    }
  }
  const int64_t flooderCpu = CpuNs(CLOCK_THREAD_CPUTIME_ID) - flooderCpuStart;
  const int64_t receiverCpu = CpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart - flooderCpu;
  const auto processed = static_cast<double>(receiver->GetStatistics().msgAccepted);
  receiver->Stop();
  net.Stop();
  state.counters["processed"] = benchmark::Counter(processed, benchmark::Counter::kIsRate);
  state.counters["lost"] = static_cast<double>(sent) - processed;
  state.counters["receiver_cpu_ns_per_datagram"] = processed > 0 ? static_cast<double>(receiverCpu) / processed : 0;
}
BENCHMARK(BM_JsonUdpFlood)->ArgName("announced")->Arg(0)->Arg(16 << 20)->UseRealTime()->MinTime(1.0);

}  // namespace
