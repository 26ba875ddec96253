// Fairness of one network thread: the round trip of a quiet client's small request while another
// link of the same thread is flooded as fast as loopback allows, against the same without the flood.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/net_manager.h"
#include "net/tcp_sock.h"

namespace {

using namespace Network;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int Listener() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 4);
  return fd;
}

uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Drops what arrives.
class SinkOwner : public ITcpSockManager {
 public:
  void OnConnect(ITcpSock*) override { connected = true; }
  void OnDataReceived(ITcpSock*, std::shared_ptr<Packet>) override {}
  void OnError(ITcpSock*, const ErrInfo&) override {}
  std::atomic<bool> connected{false};
};

// Sends back what arrives, on the network thread.
class EchoOwner : public SinkOwner {
 public:
  void OnDataReceived(ITcpSock* socket, std::shared_ptr<Packet> packet) override {
    ErrInfo err = socket->Send(std::move(packet));
    err.SetChecked();
  }
};

// A link of the manager to a plain peer socket on loopback; the peer's end is returned.
int Link(NetManager& manager, const std::shared_ptr<SinkOwner>& owner, std::shared_ptr<ITcpSock>& link) {
  int lst = Listener();
  link = manager.CreateTcpSock();
  TcpSockParams p;
  p.RemoteAddr = SockAddr(L"127.0.0.1", PortOf(lst));
  p.Manager = owner;
  p.NoDelay = true;
  ErrInfo err = link->Open(p);
  err.SetChecked();
  int peer = accept4(lst, nullptr, nullptr, SOCK_CLOEXEC);
  close(lst);
  while (!owner->connected) std::this_thread::yield();
  int on = 1;
  setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return peer;
}

void BM_QuietRoundTripBesideAFlood(benchmark::State& state) {
  const bool flood = state.range(0) != 0;
  NetManager manager(L"bench", true, false);  // no process log in this program
  auto sink = std::make_shared<SinkOwner>();
  auto echo = std::make_shared<EchoOwner>();
  std::shared_ptr<ITcpSock> floodLink, quietLink;
  // The flooded link is made first, so a pass reaches it before the quiet one.
  int floodPeer = Link(manager, sink, floodLink);
  int quietPeer = Link(manager, echo, quietLink);

  std::atomic<bool> stop{false};
  std::thread flooder;
  if (flood) {
    flooder = std::thread([&] {
      std::string chunk(1 << 16, 'f');
      while (!stop.load(std::memory_order_relaxed))
        if (send(floodPeer, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;
    });
  }

  std::vector<double> roundTrips;
  char request[16] = "0123456789abcde";
  char reply[16];
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    send(quietPeer, request, sizeof request, MSG_NOSIGNAL);
    size_t got = 0;
    while (got < sizeof reply) {
      ssize_t n = recv(quietPeer, reply + got, sizeof reply - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    roundTrips.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  stop = true;
  shutdown(floodPeer, SHUT_RDWR);
  if (flooder.joinable()) flooder.join();

  std::sort(roundTrips.begin(), roundTrips.end());
  if (!roundTrips.empty()) {
    state.counters["p50_us"] = roundTrips[roundTrips.size() / 2];
    state.counters["p99_us"] = roundTrips[std::min(roundTrips.size() - 1, roundTrips.size() * 99 / 100)];
    state.counters["max_us"] = roundTrips.back();
  }
  floodLink->Close();
  quietLink->Close();
  close(floodPeer);
  close(quietPeer);
  manager.Stop();
}
// Argument: 0 without the flood, 1 with it. The goal: p99 with the flood at most 10 times the p99
// without it.
BENCHMARK(BM_QuietRoundTripBesideAFlood)->Arg(0)->Arg(1)->UseRealTime()->MinTime(2.0);

}  // namespace
