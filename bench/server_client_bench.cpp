// The server client's receive road: time from a server's post to the event on the brain's queue,
// with one link and with both links of one server (duplicate filter on), beside the raw loopback
// round trip of the same bytes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "intercom/abonent_json_client.h"
#include "intercom_testing/fake_json_server.h"
#include "json/value.h"
#include "json_transport_testing/text_test_msg.h"
#include "net/net_manager_multi.h"
#include "net_testing/free_port.h"
#include "support/bench_support.h"

namespace {

using namespace Network;

class NoteMsg : public json_testing::TextTestMsg {
 public:
  explicit NoteMsg(std::wstring t = L"") : TextTestMsg(L"note", std::move(t)) {}
};
using NoteFactory = json_testing::TextTestFactory<NoteMsg>;

// Wakes the benchmark thread when the client posts a message event.
class SignallingSender : public Sync::IEventSender {
 public:
  void SendEvent(const Sync::EventPtr& event) override { PostEvent(event); }
  void PostEvent(const Sync::EventPtr& event) override {
    if (event->GetId() == CrvClient::EventIdServerTcpMessage) {
      std::lock_guard<std::mutex> lock(mutex);
      ++messages;
      cv.notify_one();
    } else if (event->GetId() == CrvClient::EventIdServerTcpConnect) {
      connects.fetch_add(1);
    }
  }
  bool WaitMessages(uint64_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return messages >= count; });
  }
  std::mutex mutex;
  std::condition_variable cv;
  uint64_t messages = 0;
  std::atomic<int> connects{0};
};

// A client with `links` links to one server on 127.0.0.1 (and 127.0.0.2).
struct ClientRig {
  explicit ClientRig(size_t links) {
    log = std::make_shared<bench::StderrLog>();
    net = std::make_unique<NetManagerMulti>(L"BenchClient", true, 2, false);
    const int port = net_testing::FreeLoopbackPort();
    std::vector<CrvClient::JsonClientParams> list;
    const wchar_t* hosts[] = {L"127.0.0.1", L"127.0.0.2"};
    for (size_t i = 0; i < links; ++i) {
      servers.push_back(std::make_unique<CrvClient::testing::FakeJsonServer>(*net, hosts[i], &factory, log));
      ErrInfo started = servers.back()->Start(port);
      started.SetChecked();
      CrvClient::JsonClientParams p;
      p.name = L"A";
      p.serverAddress = hosts[i];
      p.serverPort = port;
      p.secure = false;
      list.push_back(p);
    }
    CrvClient::AbonentJsonClientSettings settings;
    settings.log = log;
    settings.factory = &factory;
    client.reset(CrvClient::CreateAbonentJsonClient(
        &sender, std::shared_ptr<INetManager>(std::shared_ptr<void>(), net.get()), nullptr, settings));
    client->SetConnections(list);
    ErrInfo started = client->Start();
    started.SetChecked();
    for (int i = 0; i < 10000 && client->GetClientStates(nullptr) < links; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (auto& s : servers) s->WaitUntil([&] { return s->Links().size() == 1; }, std::chrono::seconds(10));
    ready = client->GetClientStates(nullptr) == links;
  }
  ~ClientRig() {
    client.reset();
    servers.clear();
    net.reset();
  }

  std::shared_ptr<cmn::IProcessLog> log;
  NoteFactory factory;
  std::unique_ptr<NetManagerMulti> net;
  std::vector<std::unique_ptr<CrvClient::testing::FakeJsonServer>> servers;
  SignallingSender sender;
  std::unique_ptr<CrvClient::IAbonentJsonClient> client;
  bool ready = false;
};

const std::wstring kText(200, L'x');

void BM_ServerPostToBrainEvent(benchmark::State& state) {
  ClientRig rig(static_cast<size_t>(state.range(0)));
  if (!rig.ready) {
    state.SkipWithError("client did not connect");
    return;
  }
  uint64_t expected = 0;
  for (auto _ : state) {
    // One message object: every link carries the same msg_id, as a server with two addresses does.
    auto note = std::make_shared<NoteMsg>(kText);
    for (auto& s : rig.servers) s->PostToLinks(note);
    if (!rig.sender.WaitMessages(++expected)) {
      state.SkipWithError("event did not arrive");
      return;
    }
  }
  state.SetLabel(state.range(0) == 1 ? "one link" : "two links, duplicate filter on");
}
BENCHMARK(BM_ServerPostToBrainEvent)->Arg(1)->Arg(2)->UseRealTime();

void BM_RawLoopbackRoundTrip(benchmark::State& state) {
  // About the size of the note's packet.
  NoteMsg note(kText);
  std::wstring text;
  ErrInfo rendered = note.ToString(text);
  rendered.SetChecked();
  bench::RawLoopbackRoundTrips(state, text.size() + 1);
}
BENCHMARK(BM_RawLoopbackRoundTrip)->UseRealTime();

}  // namespace
