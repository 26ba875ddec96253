// Network manager against plain sockets: TCP loopback throughput, UDP datagram-to-callback
// latency, and the cost of one service pass over idle sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/net_manager.h"
#include "net/tcp_sock.h"
#include "net/udp_sock.h"

namespace {

using namespace Network;

constexpr size_t kChunk = 1 << 20;  // bytes per TCP iteration

// Takes the port in host byte order. Port 0 leaves the choice to the kernel, and PortOf reads it
// back after bind.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// The caller owns the returned descriptor and closes it.
int Listener() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(fd, 4);
  return fd;
}

// Blocks until n bytes have come, or returns early when the peer closes or recv fails, without
// telling the caller. The buffer is kept per thread, so only a thread's first call pays for the
// allocation.
void ReadExactly(int fd, size_t n) {
  static thread_local std::vector<char> buf(1 << 16);
  while (n > 0) {
    // Capped at what is still due, so bytes beyond n stay in the socket for the next call.
    ssize_t r = recv(fd, buf.data(), std::min(buf.size(), n), 0);
    if (r <= 0) return;
    n -= static_cast<size_t>(r);
  }
}

class NullTcpOwner : public ITcpSockManager {
 public:
  void OnConnect(ITcpSock*) override { connected = true; }
  void OnDataReceived(ITcpSock*, std::shared_ptr<Packet>) override {}
  void OnError(ITcpSock*, const ErrInfo& err) override {}
  // Set in the manager's callback and polled by the benchmark's thread, hence atomic.
  std::atomic<bool> connected{false};
};

void BM_TcpThroughput_NetManager(benchmark::State& state) {
  NetManager manager(L"bench", true, false);  // no process log in this program
  int lst = Listener();
  auto owner = std::make_shared<NullTcpOwner>();
  auto sock = manager.CreateTcpSock();
  TcpSockParams p;
  p.RemoteAddr = SockAddr(L"127.0.0.1", PortOf(lst));
  p.Manager = owner;
  p.SendPacketSize = static_cast<uint32_t>(state.range(0));
  sock->Open(p);
  // The accepted end is read directly with recv, so only the sending side goes through the
  // manager. The timed loop starts once OnConnect has run as well, which keeps connection setup
  // out of the figures.
  int peer = accept4(lst, nullptr, nullptr, SOCK_CLOEXEC);
  while (!owner->connected) std::this_thread::yield();
  std::string data(kChunk, 'x');
  for (auto _ : state) {
    sock->Send(data.data(), data.size());
    // Waiting for the whole chunk means that each iteration starts with nothing left over from the
    // one before.
    ReadExactly(peer, kChunk);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChunk));
  sock->Close();
  sock.reset();
  close(peer);
  close(lst);
  manager.Stop();
}
// Argument: bytes per packet (8192 is the default SendPacketSize).
BENCHMARK(BM_TcpThroughput_NetManager)->Arg(8192)->Arg(65536)->UseRealTime();

// The baseline also sends from a second thread, so that both variants include a handover between
// threads. The main thread places one order per iteration, the writer sends one chunk for it, and
// the main thread reads that chunk to the end.
void BM_TcpThroughput_BlockingPair(benchmark::State& state) {
  int lst = Listener();
  int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(PortOf(lst));
  connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int peer = accept4(lst, nullptr, nullptr, SOCK_CLOEXEC);
  std::mutex m;
  std::condition_variable cv;
  int orders = 0;
  bool quit = false;
  std::string data(kChunk, 'x');
  std::thread writer([&] {
    for (;;) {
      {
        std::unique_lock lock(m);
        // The predicate looks at the counter, so an order placed before the writer starts waiting
        // is not lost.
        cv.wait(lock, [&] { return orders > 0 || quit; });
        if (quit) return;
        --orders;
      }
      size_t off = 0;
      while (off < data.size()) {
        // With an argument of 8192, one chunk takes 128 send calls, provided each call accepts its
        // whole piece.
        size_t piece = std::min(data.size() - off, static_cast<size_t>(state.range(0)));
        ssize_t n = send(client, data.data() + off, piece, MSG_NOSIGNAL);
        if (n <= 0) return;
        // send may take less than the piece, so the offset moves by what was really accepted.
        off += static_cast<size_t>(n);
      }
    }
  });
  for (auto _ : state) {
    {
      std::lock_guard lock(m);
      ++orders;
    }
    cv.notify_one();
    ReadExactly(peer, kChunk);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChunk));
  {
    std::lock_guard lock(m);
    quit = true;
  }
  cv.notify_one();
  // The writer uses the client descriptor, so it must have ended before that is closed.
  writer.join();
  close(client);
  close(peer);
  close(lst);
}
// Argument: bytes per send call.
BENCHMARK(BM_TcpThroughput_BlockingPair)->Arg(8192)->Arg(65536)->Arg(kChunk)->UseRealTime();

class CountingReceiver : public IUdpReceiver {
 public:
  void OnDataReceived(IUdpSock*, std::unique_ptr<Packet>&&, const SockAddr&) override {
    // The release here pairs with the acquire loads in PingUntilReceived.
    count.fetch_add(1, std::memory_order_release);
  }
  void OnError(IUdpSock*, ErrInfo err) override { err.SetChecked(); }
  std::atomic<uint64_t> count{0};
};

// Binds to port 0 to learn a free port, then closes the socket so that the manager can bind the
// same port itself.
SockAddr FreeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  SockAddr addr(L"127.0.0.1", PortOf(fd));
  close(fd);
  return addr;
}

// One datagram sent, then wait until the receiver's callback has run.
void PingUntilReceived(int sender, const SockAddr& to, const std::atomic<uint64_t>& count) {
  // Must be read before sending: if the callback ran first, the new count would be taken as the
  // old one and the loop below would not see a change.
  uint64_t before = count.load(std::memory_order_acquire);
  sendto(sender, "0123456789abcdef0123456789abcdef", 32, 0, to.Get(), SockAddr::Length());
  // Spins instead of sleeping, so the time to wake this thread is not part of the latency.
  while (count.load(std::memory_order_acquire) == before) {
  }
}

void BM_UdpLatency_NetManager(benchmark::State& state) {
  NetManager manager(L"bench", true, false);  // no process log in this program
  auto receiver = std::make_shared<CountingReceiver>();
  // Idle sockets ahead of the probe: the pass visits them first (index order).
  std::vector<std::shared_ptr<IUdpSock>> idle;
  // The argument counts the probe too: 500 makes 499 idle sockets, and 1 makes none.
  for (int i = 0; i < state.range(0) - 1; ++i) {
    UdpSockParams p;
    p.RecvAddr = FreeUdpPort();
    auto s = manager.CreateUdpSock();
    s->Open(p);
    idle.push_back(s);
  }
  UdpSockParams p;
  p.RecvAddr = FreeUdpPort();
  p.Receiver = receiver;
  auto probe = manager.CreateUdpSock();
  probe->Open(p);
  int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Pings go only to the probe's address, so the other sockets stay idle throughout.
  for (auto _ : state) PingUntilReceived(sender, p.RecvAddr, receiver->count);
  close(sender);
  probe->Close();
  for (auto& s : idle) s->Close();
  manager.Stop();
}
// 1 socket: datagram-to-callback latency; 10/100/500: the same through a service pass that
// visits that many sockets (the difference is the pass cost of the idle ones).
BENCHMARK(BM_UdpLatency_NetManager)->Arg(1)->Arg(10)->Arg(100)->Arg(500)->UseRealTime();

// The baseline has a reader thread blocked in recvfrom, and the same ping function measures it, so
// both variants share the cost of sending and waiting.
void BM_UdpLatency_BlockingRecvfrom(benchmark::State& state) {
  int rx = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a);
  SockAddr to(L"127.0.0.1", PortOf(rx));
  std::atomic<uint64_t> count{0};
  std::atomic<bool> quit{false};
  std::thread reader([&] {
    char buf[1472];
    while (!quit.load()) {
      if (recvfrom(rx, buf, sizeof buf, 0, nullptr, nullptr) > 0)
        count.fetch_add(1, std::memory_order_release);
    }
  });
  int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  for (auto _ : state) PingUntilReceived(sender, to, count);
  // The flag must be set before the last datagram goes out. The reader may be blocked in recvfrom,
  // and only a datagram wakes it to look at the flag; in the other order it could check too early
  // and block again.
  quit = true;
  sendto(sender, "x", 1, 0, to.Get(), SockAddr::Length());
  // Joined before rx is closed, because the reader still uses that descriptor.
  reader.join();
  close(sender);
  close(rx);
}
BENCHMARK(BM_UdpLatency_BlockingRecvfrom)->UseRealTime();

}  // namespace
