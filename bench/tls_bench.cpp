// TLS costs: bulk throughput through the memory-buffer engine against a plain loopback TCP pair,
// and handshake latency over loopback (compare with `openssl s_time` on the same machine).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "net/net_manager.h"
#include "net/openssl_contexts.h"
#include "net/openssl_session_impl.h"
#include "net/tcp_listen_sock.h"
#include "net/tcp_secure_sock.h"
#include "support/bench_support.h"

namespace {

using Network::OpenSSLContexts;
using Network::OpenSSLSessionImpl;

using bench::Certs;

void Pump(OpenSSLSessionImpl& from, OpenSSLSessionImpl& to) {
  char buf[16384];
  int n;
  while ((n = from.ReadOutput(buf, sizeof(buf))) > 0) to.WriteInput(buf, n);
}

bool MemoryHandshake(OpenSSLSessionImpl& c, OpenSSLSessionImpl& s) {
  for (int i = 0; i < 10 && !(c.IsInitFinished() && s.IsInitFinished()); ++i) {
    int e;
    if (!c.IsInitFinished()) c.HandshakeCall(&e);
    Pump(c, s);
    if (!s.IsInitFinished()) s.HandshakeCall(&e);
    Pump(s, c);
  }
  return c.IsInitFinished() && s.IsInitFinished();
}

// Plaintext through client encrypt -> memory -> server decrypt, 8 KiB writes.
void BM_TlsBulkMemoryBio(benchmark::State& state) {
  if (!Certs().Ready()) {
    state.SkipWithError("TLS contexts did not take the test certificate");
    return;
  }
  OpenSSLSessionImpl client(nullptr, nullptr, false, Certs().contexts);
  OpenSSLSessionImpl server(nullptr, nullptr, false, Certs().contexts);
  client.SetMode(OpenSSLSessionImpl::kClient);
  client.SetPeerName("127.0.0.1");
  server.SetMode(OpenSSLSessionImpl::kServer);
  ErrInfo e1 = client.CreateSSL(), e2 = server.CreateSSL();
  e1.SetChecked();
  e2.SetChecked();
  if (!MemoryHandshake(client, server)) {
    state.SkipWithError("handshake failed");
    return;
  }
  std::vector<char> chunk(8192, 'x'), out(16384);
  for (auto _ : state) {
    size_t off = 0;
    while (off < chunk.size()) off += client.WritePlaintext(chunk.data() + off, chunk.size() - off);
    Pump(client, server);
    int n;
    while ((n = server.ReadPlaintext(out.data(), out.size())) > 0) benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunk.size()));
}
BENCHMARK(BM_TlsBulkMemoryBio);

// The same 8 KiB chunks over a plain loopback TCP pair (write then read back).
void BM_PlainTcpPair(benchmark::State& state) {
  int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::listen(lfd, 1);
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  int c = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  int s = ::accept(lfd, nullptr, nullptr);
  std::vector<char> chunk(8192, 'x'), out(16384);
  for (auto _ : state) {
    size_t off = 0;
    while (off < chunk.size()) off += ::send(c, chunk.data() + off, chunk.size() - off, MSG_NOSIGNAL);
    size_t got = 0;
    while (got < chunk.size()) got += ::recv(s, out.data(), out.size(), 0);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunk.size()));
  ::close(c);
  ::close(s);
  ::close(lfd);
}
BENCHMARK(BM_PlainTcpPair);

// Counts handshakes completed on either side.
class Counter : public Network::ITcpSockManager, public Network::ITcpListenSockManager {
 public:
  void OnConnect(Network::ITcpSock*) override { Bump(); }
  void OnDataReceived(Network::ITcpSock*, std::shared_ptr<Network::Packet>) override {}
  void OnError(Network::ITcpSock*, const ErrInfo&) override { Bump(); }
  void OnError(Network::ITcpListenSock*, const ErrInfo&) override {}
  std::shared_ptr<Network::ITcpSockManager> OnAccept(Network::ITcpListenSock*,
                                                     std::shared_ptr<Network::ITcpSock> socket) override {
    socket->Close();  // the server side is done once the handshake completed
    return nullptr;
  }
  void Bump() {
    std::lock_guard lock(mutex);
    ++count;
    cv.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return count >= n; });
  }
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
};

// One full TLS connection set-up (TCP connect plus handshake, both sides ours) on 127.0.0.1.
void BM_TlsHandshakeLoopback(benchmark::State& state) {
  if (!Certs().Ready()) {
    state.SkipWithError("TLS contexts did not take the test certificate");
    return;
  }
  Network::OpenSSLContexts::SetProcess(Certs().contexts);
  Network::NetManager server(L"BenchServer", true, false);
  Network::NetManager client(L"BenchClient", true, false);
  auto counter = std::make_shared<Counter>();
  auto listener = Network::CreateTcpListenSockOn(server);
  Network::TcpListenSockParams lp;
  lp.LocalAddr = Network::SockAddr(L"127.0.0.1", 0);
  lp.Secure = true;
  lp.ListenManager = counter;
  ErrInfo opened = listener->Open(lp);
  opened.SetChecked();
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  ::getsockname(dynamic_cast<Network::BaseSock*>(listener.get())->GetSocket(),
                reinterpret_cast<sockaddr*>(&a), &len);
  Network::TcpSockParams cp;
  cp.RemoteAddr = Network::SockAddr(L"127.0.0.1", ntohs(a.sin_port));
  cp.Manager = counter;
  int done = 0;
  for (auto _ : state) {
    auto socket = Network::CreateTcpSecureSockOn(client);
    ErrInfo err = socket->Open(cp);
    err.SetChecked();
    if (!counter->WaitFor(++done)) {
      state.SkipWithError("handshake did not complete");
      break;
    }
    socket->Close();
  }
  listener->Close();
  Network::OpenSSLContexts::SetProcess(nullptr);
}
BENCHMARK(BM_TlsHandshakeLoopback)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
