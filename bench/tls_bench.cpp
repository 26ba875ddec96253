// TLS costs: bulk throughput through the memory-buffer engine against a plain loopback TCP pair,
// and handshake latency over loopback (compare with `openssl s_time` on the same machine).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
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
#include "net/tcp_listen_sock.h"
#include "net_testing/free_port.h"
#include "support/bench_support.h"

namespace {

using Network::OpenSSLContexts;

using bench::Certs;

// One TLS engine on two memory buffers with the contexts of the sockets, as a TLS socket runs it.
class MemoryTls {
 public:
  // If SSL_new fails, ssl_ stays null and both buffers are never made. Valid() reports this, and
  // the other methods need a valid engine.
  MemoryTls(OpenSSLContexts& contexts, int mode) : ssl_(SSL_new(contexts.GetContext(mode))) {
    if (!ssl_) return;
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    // The SSL takes ownership of both buffers here. in_ and out_ stay as plain borrowed pointers
    // so that PumpTo can reach them.
    SSL_set_bio(ssl_, in_, out_);
    // With partial writes enabled SSL_write may take fewer bytes than offered, so callers advance
    // by its result. The second flag lets a retry come from a different buffer address.
    SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (mode == OpenSSLContexts::kServer) {
      SSL_set_accept_state(ssl_);
    } else {
      // The name to match the server's certificate against has to be set before the handshake
      // starts.
      SSL_set1_host(ssl_, "127.0.0.1");
      SSL_set_connect_state(ssl_);
    }
  }
  ~MemoryTls() {
    if (ssl_) SSL_free(ssl_);  // frees both buffers
  }
  MemoryTls(const MemoryTls&) = delete;
  MemoryTls& operator=(const MemoryTls&) = delete;

  bool Valid() const { return ssl_ != nullptr; }
  bool Finished() const { return SSL_is_init_finished(ssl_) == 1; }
  // The result is ignored because SSL_do_handshake reports an error-like value whenever it has to
  // wait for the peer's bytes. Progress is read through Finished() instead.
  void Step() { SSL_do_handshake(ssl_); }
  // Ciphertext this side produced into the other side's input.
  void PumpTo(MemoryTls& to) {
    // An empty memory buffer makes BIO_read return a value below 1, which ends the loop once all
    // pending ciphertext has moved, in pieces of up to 16 KiB.
    char buf[16384];
    int n;
    while ((n = BIO_read(out_, buf, sizeof(buf))) > 0) BIO_write(to.in_, buf, n);
  }
  int Write(const char* data, size_t length) { return SSL_write(ssl_, data, static_cast<int>(length)); }
  // Returns zero or less when no complete record is waiting, which is how the read loop of the
  // benchmark ends.
  int Read(char* data, size_t length) { return SSL_read(ssl_, data, static_cast<int>(length)); }

 private:
  SSL* ssl_ = nullptr;
  BIO* in_ = nullptr;
  BIO* out_ = nullptr;
};

// Alternates the two sides until both have finished. A usual TLS 1.3 handshake takes two rounds:
// in the first the client's hello is answered by the server's flight, in the second the client
// finishes and its last message lets the server finish. The limit of ten rounds turns a failed
// handshake into false instead of an endless loop.
bool MemoryHandshake(MemoryTls& c, MemoryTls& s) {
  for (int i = 0; i < 10 && !(c.Finished() && s.Finished()); ++i) {
    if (!c.Finished()) c.Step();
    // Pumped even when the client has finished, because the step that finishes it also produces
    // the last message the server waits for.
    c.PumpTo(s);
    if (!s.Finished()) s.Step();
    s.PumpTo(c);
  }
  return c.Finished() && s.Finished();
}

// Plaintext through client encrypt -> memory -> server decrypt, 8 KiB writes.
void BM_TlsBulkMemoryBio(benchmark::State& state) {
  if (!Certs().Ready()) {
    state.SkipWithError("TLS contexts did not take the test certificate");
    return;
  }
  MemoryTls client(*Certs().contexts, OpenSSLContexts::kClient);
  MemoryTls server(*Certs().contexts, OpenSSLContexts::kServer);
  // Valid() has to be tested first, as the handshake uses both SSL pointers.
  if (!client.Valid() || !server.Valid() || !MemoryHandshake(client, server)) {
    state.SkipWithError("handshake failed");
    return;
  }
  std::vector<char> chunk(8192, 'x'), out(16384);
  for (auto _ : state) {
    size_t off = 0;
    while (off < chunk.size()) off += client.Write(chunk.data() + off, chunk.size() - off);
    client.PumpTo(server);
    // Draining every record leaves the server's input empty for the next iteration.
    int n;
    while ((n = server.Read(out.data(), out.size())) > 0) benchmark::DoNotOptimize(n);
  }
  // Counts plaintext only, without record headers and tags.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunk.size()));
}
BENCHMARK(BM_TlsBulkMemoryBio);

// The same 8 KiB chunks over a plain loopback TCP pair (write then read back).
void BM_PlainTcpPair(benchmark::State& state) {
  // The port in the address stays 0, so bind picks a free one. getsockname then writes it back
  // into the same structure, which connect uses.
  int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::listen(lfd, 1);
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  // One thread can connect before it accepts, because the kernel completes the connection into the
  // listen queue.
  int c = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  int s = ::accept(lfd, nullptr, nullptr);
  std::vector<char> chunk(8192, 'x'), out(16384);
  for (auto _ : state) {
    size_t off = 0;
    while (off < chunk.size()) off += ::send(c, chunk.data() + off, chunk.size() - off, MSG_NOSIGNAL);
    // TCP keeps no message boundaries, so the chunk may arrive in several pieces and is counted
    // until all 8192 bytes are in.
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
  // An error counts too, so a waiter is released when an attempt fails as well as when it
  // connects.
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
  // n is a running total, not a number of new events. It returns at once if the total is already
  // reached, and false after ten seconds without reaching it.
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
  // The contexts are set process-wide before any socket opens, and the exits below set them back
  // to null.
  Network::OpenSSLContexts::SetProcess(Certs().contexts);
  Network::NetManager server(L"BenchServer", true, false);
  Network::NetManager client(L"BenchClient", true, false);
  auto counter = std::make_shared<Counter>();
  auto listener = server.CreateTcpListenSock();
  const int port = Network::net_testing::FreeLoopbackPort();
  Network::TcpListenSockParams lp;
  lp.LocalAddr = Network::SockAddr(L"127.0.0.1", port);
  lp.Secure = true;
  lp.ListenManager = counter;
  ErrInfo opened = listener->Open(lp);
  const bool listening = opened.IsOk();
  opened.SetChecked();
  if (!listening) {
    state.SkipWithError("the listening socket did not open");
    Network::OpenSSLContexts::SetProcess(nullptr);
    return;
  }
  Network::TcpSockParams cp;
  cp.RemoteAddr = Network::SockAddr(L"127.0.0.1", port);
  cp.Manager = counter;
  int done = 0;
  for (auto _ : state) {
    auto socket = client.CreateTcpSecureSock();
    ErrInfo err = socket->Open(cp);
    err.SetChecked();
    // The counter is never reset, so the target grows with it: the third iteration waits for a
    // total of 3.
    if (!counter->WaitFor(++done)) {
      state.SkipWithError("handshake did not complete");
      break;
    }
    socket->Close();
  }
  listener->Close();
  Network::OpenSSLContexts::SetProcess(nullptr);
}
// The benchmark thread mostly sleeps while other threads do the handshake, so its CPU time would
// leave out most of the cost.
BENCHMARK(BM_TlsHandshakeLoopback)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
