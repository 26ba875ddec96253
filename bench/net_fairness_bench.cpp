// Fairness of one network thread: the round trip of a quiet client's small request while another
// link of the same thread is flooded as fast as loopback allows, against the same without the flood;
// as raw bytes, and as JSON links of one manager with a flood of empty texts (each a lone 0 byte).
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

#include "json_transport/json_msg.h"
#include "json_transport/json_tcp_manager.h"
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

void Report(benchmark::State& state, std::vector<double>& roundTrips) {
  std::sort(roundTrips.begin(), roundTrips.end());
  if (roundTrips.empty()) return;
  state.counters["p50_us"] = roundTrips[roundTrips.size() / 2];
  state.counters["p99_us"] = roundTrips[std::min(roundTrips.size() - 1, roundTrips.size() * 99 / 100)];
  state.counters["max_us"] = roundTrips.back();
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

  Report(state, roundTrips);
  floodLink->Close();
  quietLink->Close();
  close(floodPeer);
  close(quietPeer);
  manager.Stop();
}
// Argument: 0 without the flood, 1 with it. The goal: p99 with the flood at most 10 times the p99
// without it.
BENCHMARK(BM_QuietRoundTripBesideAFlood)->Arg(0)->Arg(1)->UseRealTime()->MinTime(2.0);

// Answers every message with "ok" on the network thread.
class OkReceiver : public IJsonTcpReceiver {
 public:
  void OnAccepted(const std::shared_ptr<IJsonTcpConnect>&) override { accepted.fetch_add(1); }
  void OnConnected(const std::shared_ptr<IJsonTcpConnect>&) override {}
  void OnDisconnected(const std::shared_ptr<IJsonTcpConnect>&) override {}
  void OnMessage(const std::shared_ptr<IJsonTcpConnect>& c, const std::shared_ptr<JsonMsg>& msg) override {
    ErrInfo err = c->Post(std::make_shared<JsonMsgOk>(msg->msg_id));
    err.SetChecked();
  }
  void OnError(const std::shared_ptr<IJsonTcpConnect>&, const ErrInfo&) override {}
  std::atomic<int> accepted{0};
};

int ConnectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(port);
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

void BM_QuietJsonRoundTripBesideAnEmptyTextFlood(benchmark::State& state) {
  const bool flood = state.range(0) != 0;
  // 1: empty texts; 2: one-byte texts that fail to parse (each costs the parser an error).
  std::string floodChunk(1 << 16, '\0');
  if (state.range(0) == 2)
    for (size_t i = 0; i < floodChunk.size(); i += 2) floodChunk[i] = 'x';
  NetManager net(L"bench-json", true, false);
  OkReceiver receiver;
  std::shared_ptr<JsonTcpManager> server = JsonTcpManager::Create(ComponentInfo{L"bench"}, 0, net, nullptr);
  JsonTcpManagerParams params;
  params.receiver = &receiver;
  ErrInfo err = server->Init(params);
  err.SetChecked();
  err = server->Start();
  err.SetChecked();
  int probe = Listener();  // a free port for the server
  const uint16_t port = PortOf(probe);
  close(probe);
  err = server->StartListen(SockAddr(L"127.0.0.1", port), false);
  if (!err.IsOk()) {
    err.SetChecked();
    state.SkipWithError("listen failed");
    return;
  }
  // The flooding link is accepted first, so a pass reaches it before the quiet one.
  int floodPeer = ConnectTo(port);
  while (receiver.accepted.load() < 1) std::this_thread::yield();
  int quietPeer = ConnectTo(port);
  while (receiver.accepted.load() < 2) std::this_thread::yield();

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> floodBytes{0};
  std::thread flooder;
  if (flood) {
    flooder = std::thread([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        const ssize_t n = send(floodPeer, floodChunk.data(), floodChunk.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        floodBytes.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
      }
    });
  }

  std::vector<double> roundTrips;
  std::string reply;
  uint32_t id = 0;
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::string request = "{\"msg\":\"ping\",\"msg_id\":" + std::to_string(++id) + "}";
    request.push_back('\0');
    auto start = std::chrono::steady_clock::now();
    send(quietPeer, request.data(), request.size(), MSG_NOSIGNAL);
    // The reply is one text: up to its 0 byte.
    reply.clear();
    char buffer[256];
    while (reply.empty() || reply.back() != '\0') {
      ssize_t n = recv(quietPeer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reply.append(buffer, static_cast<size_t>(n));
    }
    roundTrips.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  stop = true;
  shutdown(floodPeer, SHUT_RDWR);
  if (flooder.joinable()) flooder.join();
  Report(state, roundTrips);
  state.counters["flood_MBps"] = static_cast<double>(floodBytes.load()) / 1e6 / seconds;
  server->Stop();
  close(floodPeer);
  close(quietPeer);
  net.Stop();
}
// Argument: 0 without the flood, 1 with the empty texts, 2 with bad one-byte texts. The goal: p99
// with the empty-text flood at most 10 times the p99 without it, in the same run.
BENCHMARK(BM_QuietJsonRoundTripBesideAnEmptyTextFlood)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->MinTime(2.0);

}  // namespace
