// JSON over TCP/TLS on loopback beside raw TCP of the same sizes: request/reply round trips,
// one-way post rate of 1 KB messages, and binary-frame throughput.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "json_transport/json_message_xchange.h"
#include "json/value.h"
#include "net/net_manager_multi.h"
#include "net/openssl_contexts.h"
#include "net/packet.h"
#include "net/packet_pipe.h"
#include "net_testing/free_port.h"
#include "support/bench_support.h"
#include "json_transport_testing/text_test_msg.h"

namespace {

using namespace Network;

// Measures messages and binary frames sent between two exchanges in one process, next to plain
// sockets carrying the same sizes. Pair keeps one connected JsonPair per mode for the whole
// process, and the benchmarks share its counters, so each one takes a start value and works with
// the difference. The top bit of msg_id decides whether the server answers: round trips clear it,
// posts set it. One-way benchmarks wait after the loop until the receiving side has counted
// everything sent.
class TextMsg : public json_testing::TextTestMsg {
 public:
  explicit TextMsg(std::wstring t = L"") : TextTestMsg(L"text", std::move(t)) {}
};
using TextFactory = json_testing::TextTestFactory<TextMsg>;
using bench::RawPair;

// A server exchange that answers every request with "ok" and counts what it receives, and a
// client exchange connected to it.
struct JsonPair : IPacketPipeReceiver {
  // The setup order matters: TLS contexts are installed before the network manager is created,
  // both exchanges are initialized with their handlers before any connection starts, and the
  // server listens before the client connects. The handlers capture this, so the object must stay
  // where it is and outlive the exchanges.
  explicit JsonPair(bool secure) {
    if (secure) OpenSSLContexts::SetProcess(bench::Certs().contexts);
    log = std::make_shared<bench::StderrLog>();
    net = std::make_unique<NetManagerMulti>(secure ? L"BenchTls" : L"BenchPlain", true, 2, false);
    server.reset(JsonMessageXchange::Create(L"server", 0, log));
    client.reset(JsonMessageXchange::Create(L"client", 0, log));
    JsonXchangeParams sp;
    sp.factory = &factory;
    sp.ConnectHandler = [this](const std::shared_ptr<IJsonTcpConnect>& c, uint64_t) {
      // Routes incoming binary frames to the pipe named "bin"; the constructor later attaches this
      // object to the pipe of the same name, and from there they reach OnPipePacket.
      c->SetRecvPipe(&pipes, L"bin");
      serverLink = c;
    };
    sp.MessageHandler = [this](const std::shared_ptr<IJsonTcpConnect>& c, const std::shared_ptr<JsonMsg>& m) {
      received.fetch_add(1);
      // An id of 5 is answered, while 0x80000005 is counted and then dropped here.
      if (m->msg_id & 0x80000000u) return;  // posts: no answer
      ErrInfo r = c->Post(std::make_shared<JsonMsgOk>(m->msg_id));
      r.SetChecked();
    };
    JsonXchangeParams cp;
    cp.factory = &factory;
    cp.ConnectHandler = [this](const std::shared_ptr<IJsonTcpConnect>&, uint64_t) { connected.store(true); };
    server->Init(*net, sp);
    client->Init(*net, cp);
    const int port = net_testing::FreeLoopbackPort();
    ErrInfo started = server->StartJsonServer(L"127.0.0.1", static_cast<uint16_t>(port), secure);
    started.SetChecked();
    ErrInfo linked = client->ConnectToJsonServer(link, L"127.0.0.1", port, L"server", secure);
    linked.SetChecked();
    // The handlers report the connection separately from the connect call, so this polls for up to
    // 5000 steps of 1 ms, about five seconds at least. On a timeout the constructor carries on,
    // and a missing link shows up in Ok().
    for (int i = 0; i < 5000 && !(connected.load() && serverLink); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sink = pipes.GetPipe(L"bin", this);
    sink->AddReceiver(this, this);
  }
  // Stops the flow of packets first, then destroys the exchanges explicitly. Left to the members'
  // own destruction, which runs in reverse order of declaration, the counters and pipes would go
  // before the exchanges whose handlers use them.
  ~JsonPair() override {
    sink->Release(this);
    if (serverLink) serverLink->ReleasePipes();
    client.reset();
    server.reset();
    serverLink.reset();
    link.reset();
  }
  void OnPipePacket(std::unique_ptr<Packet>& packet) override {
    // The size has to be taken before reset() frees the packet.
    binaryBytes.fetch_add(packet->Size());
    packet.reset();
  }
  bool Ok() const { return link && serverLink; }

  // The log, the factory and the network manager are declared ahead of the exchanges that use
  // them, so they are destroyed after them.
  std::shared_ptr<cmn::IProcessLog> log;
  TextFactory factory;
  std::unique_ptr<NetManagerMulti> net;
  std::unique_ptr<JsonMessageXchange> server, client;
  std::shared_ptr<IJsonTcpConnect> link, serverLink;
  std::atomic<bool> connected{false};
  std::atomic<uint64_t> received{0};
  std::atomic<uint64_t> binaryBytes{0};
  PacketPipeManager pipes;
  std::shared_ptr<PacketPipe> sink;
};

// Both pairs are built on the first call, whichever mode is asked for, so a run limited to the
// plain benchmarks also sets up TLS.
JsonPair& Pair(bool secure) {
  static JsonPair plain(false);
  static JsonPair tls(true);
  return secure ? tls : plain;
}

// The letter x takes one byte in UTF-8 and needs no JSON escape, so the character count equals the
// payload size in bytes.
std::wstring TextOf(size_t bytes) { return std::wstring(bytes, L'x'); }

void BM_JsonRoundTrip(benchmark::State& state, bool secure) {
  JsonPair& pair = Pair(secure);
  if (!pair.Ok()) return state.SkipWithError("no link");
  const std::wstring text = TextOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto request = std::make_shared<TextMsg>(text);
    // Clears the top bit so that the server treats this as a request; with the bit set no reply
    // would come for Send.
    request->msg_id &= 0x7FFFFFFFu;
    std::shared_ptr<JsonMsg> reply;
    ErrInfo r = pair.link->Send(request, reply);
    if (!r.IsOk()) {
      r.SetChecked();
      return state.SkipWithError("send failed");
    }
  }
  state.SetItemsProcessed(state.iterations());
}
// Much of the work happens on other threads, so wall-clock time is used instead of the CPU time of
// the calling thread.
BENCHMARK_CAPTURE(BM_JsonRoundTrip, plain, false)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime();
BENCHMARK_CAPTURE(BM_JsonRoundTrip, tls, true)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime();

void BM_RawTcpPingPong(benchmark::State& state) {
  RawPair raw;
  const size_t n = static_cast<size_t>(state.range(0));
  std::thread echo([&] {
    std::string buffer(n, 0);
    while (RawPair::ReadExactly(raw.b_, buffer.data(), n)) ::send(raw.b_, buffer.data(), n, MSG_NOSIGNAL);
  });
  std::string buffer(n, 'x');
  for (auto _ : state) {
    ::send(raw.a_, buffer.data(), n, MSG_NOSIGNAL);
    // TCP may deliver the echo in pieces, so the read continues until all n bytes are in before
    // the next round starts.
    RawPair::ReadExactly(raw.a_, buffer.data(), n);
  }
  ::shutdown(raw.a_, SHUT_RDWR);
  ::shutdown(raw.b_, SHUT_RDWR);
  // The shutdowns above end the echo thread's blocked read; without them the join would wait for
  // data that never comes.
  echo.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawTcpPingPong)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime();

void BM_JsonPost1KB(benchmark::State& state, bool secure) {
  JsonPair& pair = Pair(secure);
  if (!pair.Ok()) return state.SkipWithError("no link");
  const std::wstring text = TextOf(1024);
  // The counter also holds messages from earlier benchmarks on this pair, so just the growth from
  // here on counts.
  const uint64_t start = pair.received.load();
  uint64_t posted = 0;
  for (auto _ : state) {
    auto msg = std::make_shared<TextMsg>(text);
    msg->msg_id |= 0x80000000u;
    ErrInfo r = pair.link->Post(msg);
    r.SetChecked();
    ++posted;
  }
  while (pair.received.load() - start < posted) std::this_thread::sleep_for(std::chrono::microseconds(100));
  // By now the server has counted all posts of this run, so none arrives late and distorts the
  // start value of the next one.
  state.SetItemsProcessed(static_cast<int64_t>(posted));
  // Counts the text alone, 1024 bytes per message, without the JSON around it.
  state.SetBytesProcessed(static_cast<int64_t>(posted) * 1024);
}
BENCHMARK_CAPTURE(BM_JsonPost1KB, plain, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_JsonPost1KB, tls, true)->UseRealTime();

void BM_RawTcpThroughput1KB(benchmark::State& state) {
  RawPair raw;
  std::atomic<uint64_t> got{0};
  std::thread reader([&] {
    // One receive can take up to 64 chunks of 1024 bytes, so the reader counts bytes and not
    // messages.
    char buffer[65536];
    ssize_t r;
    while ((r = ::recv(raw.b_, buffer, sizeof(buffer), 0)) > 0) got.fetch_add(static_cast<uint64_t>(r));
  });
  std::string chunk(1024, 'x');
  uint64_t sent = 0;
  for (auto _ : state) {
    ::send(raw.a_, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    sent += chunk.size();
  }
  while (got.load() < sent) std::this_thread::sleep_for(std::chrono::microseconds(100));
  ::shutdown(raw.a_, SHUT_RDWR);
  // Once the sender is shut down, recv returns 0 and the reader leaves its loop.
  reader.join();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(sent));
}
BENCHMARK(BM_RawTcpThroughput1KB)->UseRealTime();

void BM_BinaryFrames(benchmark::State& state, bool secure) {
  JsonPair& pair = Pair(secure);
  if (!pair.Ok()) return state.SkipWithError("no link");
  const size_t n = static_cast<size_t>(state.range(0));
  const uint64_t start = pair.binaryBytes.load();
  uint64_t sent = 0;
  for (auto _ : state) {
    auto packet = std::make_shared<Packet>(n);
    packet->Resize(n);
    // A full send queue refuses frames until it has drained: wait and offer again.
    for (;;) {
      // The same packet is offered again after a refusal, so no frame is lost or built twice.
      ErrInfo r = pair.link->Post(packet);
      if (r.IsOk()) break;
      r.SetChecked();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Added once per accepted frame, however many attempts it took: three frames of 1024 bytes
    // make the final wait expect 3072.
    sent += n;
  }
  while (pair.binaryBytes.load() - start < sent) std::this_thread::sleep_for(std::chrono::microseconds(100));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(sent));
}
BENCHMARK_CAPTURE(BM_BinaryFrames, plain, false)->Arg(160)->Arg(1024)->Arg(16384)->UseRealTime();
BENCHMARK_CAPTURE(BM_BinaryFrames, tls, true)->Arg(1024)->UseRealTime();

}  // namespace
