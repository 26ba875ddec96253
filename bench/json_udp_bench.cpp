// Reliable JSON over UDP on loopback beside a raw UDP ping-pong: the round trip of one
// acknowledged message (Send until OnMsgSent) and the rate of acknowledged messages.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "json_transport/json_udp_connect.h"
#include "net/net_manager.h"
#include "net_testing/udp_peer.h"
#include "support/bench_support.h"

namespace {

using namespace Network;

// Measures acknowledged messages between two UDP endpoints in one process, with a bare socket echo
// for comparison. Pair connects the endpoints to each other and gives each a Counter; the
// benchmarks send from one side and block on its Counter until the expected number of messages is
// confirmed. The round trip keeps one message in flight, while the rate benchmark sends a batch
// before it waits.
class Counter : public IJsonUdpReceiver {
 public:
  void OnMsgSent(IJsonUdpManager*, const std::shared_ptr<JsonMsg>&) override {
    {
      std::lock_guard lock(mutex_);
      ++sent_;
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    cv_.notify_all();
  }
  void OnMsgReceived(IJsonUdpManager*, const std::shared_ptr<JsonMsg>&, const SockAddr&) override {}
  void OnError(IJsonUdpManager*, ErrInfo err) override {}
  // Here n is the total since the Counter was created, not a number of further messages. The
  // predicate covers confirmations that came in before the wait began as well as spurious wakeups.
  void WaitSent(uint64_t n) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return sent_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t sent_ = 0;
};

// Members are initialized in the order of declaration: the log comes before the manager, and both
// before the endpoints built from them. The counters outlive the endpoints that report to them.
struct Pair {
  std::shared_ptr<bench::StderrLog> log = std::make_shared<bench::StderrLog>();
  NetManager net{L"Bench", true, false, NetManagerOptions{log}};
  Counter a, b;
  std::shared_ptr<JsonUdpConnect> ca = JsonUdpConnect::Create({L"A"}, net, log);
  std::shared_ptr<JsonUdpConnect> cb = JsonUdpConnect::Create({L"B"}, net, log);

  Pair() {
    JsonUdpConnectParams pa, pb;
    pa.receiver = &a;
    pb.receiver = &b;
    pa.localAddr = net_testing::FreeUdpLoopbackAddr();
    pb.localAddr = net_testing::FreeUdpLoopbackAddr();
    // Each side sends to the other's local address, so both addresses must be chosen before this
    // point.
    pa.defaultSendAddr = pb.localAddr;
    pb.defaultSendAddr = pa.localAddr;
    ca->Init(pa).SetChecked();
    cb->Init(pb).SetChecked();
    ca->Start().SetChecked();
    cb->Start().SetChecked();
  }
  ~Pair() {
    // Both endpoints stop while the manager is still running and the counters still exist.
    ca->Stop();
    cb->Stop();
    net.Stop();
  }
};

std::shared_ptr<JsonMsg> Message(size_t attachment) {
  auto msg = std::make_shared<JsonMsgPing>();
  msg->attachment.assign(attachment, 0x5A);
  return msg;
}

void BM_JsonUdpRoundTrip(benchmark::State& state) {
  Pair pair;
  uint64_t n = 0;
  for (auto _ : state) {
    pair.ca->Send(Message(static_cast<size_t>(state.range(0))), SockAddr()).SetChecked();
    pair.a.WaitSent(++n);
  }
  state.SetItemsProcessed(static_cast<int64_t>(n));
}
BENCHMARK(BM_JsonUdpRoundTrip)->Arg(0)->Arg(1000)->Arg(5000)->UseRealTime();

void BM_JsonUdpMessageRate(benchmark::State& state) {
  Pair pair;
  constexpr uint64_t kBatch = 100;
  uint64_t n = 0;
  for (auto _ : state) {
    for (uint64_t i = 0; i < kBatch; ++i) pair.ca->Send(Message(100), SockAddr()).SetChecked();
    // The target grows with the total: the second iteration waits for 200 confirmations, not 100.
    n += kBatch;
    pair.a.WaitSent(n);
  }
  state.SetItemsProcessed(static_cast<int64_t>(n));
}
BENCHMARK(BM_JsonUdpMessageRate)->UseRealTime();

// The floor: one datagram out and one back between two plain sockets.
void BM_RawUdpPingPong(benchmark::State& state) {
  net_testing::RawUdpPeer clientPeer, serverPeer;
  const int client = clientPeer.Fd();
  const int server = serverPeer.Fd();
  const SockAddr serverAddr = serverPeer.Addr();
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    std::string buffer(2048, '\0');
    while (!stop.load()) {
      pollfd p{server, POLLIN, 0};
      // The 20 ms limit lets the thread look at the stop flag again; a plain blocking receive
      // would hang once the client falls silent.
      if (poll(&p, 1, 20) <= 0) continue;
      SockAddr from;
      // recvfrom overwrites the length, so it is set anew for each datagram.
      socklen_t len = SockAddr::Length();
      ssize_t got = recvfrom(server, buffer.data(), buffer.size(), 0, from.Get(), &len);
      if (got > 0) sendto(server, buffer.data(), static_cast<size_t>(got), 0, from.Get(), len);
    }
  });
  // The extra byte keeps the datagram from being empty: an argument of 0 sends 1 byte and 1000
  // sends 1001. The echo thread ignores empty datagrams, so the client would wait for an answer in
  // vain.
  std::string out(static_cast<size_t>(state.range(0)) + 1, 'x'), in(2048, '\0');
  for (auto _ : state) {
    sendto(client, out.data(), out.size(), 0, serverAddr.Get(), SockAddr::Length());
    recv(client, in.data(), in.size(), 0);
  }
  stop.store(true);
  echo.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawUdpPingPong)->Arg(0)->Arg(1000)->UseRealTime();

}  // namespace
