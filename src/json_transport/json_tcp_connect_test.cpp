/*
 * Checks JSON-over-TCP links and the manager that owns them: when a link accepts or refuses
 * packets, how a request is matched with its reply, and when links are dropped and released. Most
 * link tests hand a link a fake socket, set that socket's state or queue length, and read back
 * what the link sent. Incoming bytes are passed straight to the link's receive method. The manager
 * tests use a fake network or real loopback sockets, and call the service pass themselves to
 * choose the moment of a sweep. Where time matters, a fake clock is stepped by hand, so limits are
 * tested to the millisecond.
 */
#include "json_transport/json_tcp_connect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"

#include "json_transport/json_tcp_manager.h"
#include "net/net_manager_multi.h"
#include "net/packet.h"
#include "net/packet_pipe.h"
#include "net_testing/net_test_log.h"
#include "net_testing/tls_test_support.h"
#include "base_testing/wait_until.h"

namespace Network {
namespace {

using namespace std::chrono_literals;

// A socket whose send queue length the test sets; sent packets are kept.
class FakeTcpSock : public ITcpSock {
 public:
  // Ends the test process if called, so a link that starts to rely on its socket's network manager
  // is noticed at once.
  INetManager& GetNetManager() override { std::abort(); }
  ErrInfo Open(const TcpSockParams& params) override {
    params_ = params;
    // The parameters are stored first, so the hook already finds them in GetParams.
    if (onOpen) onOpen();
    return ERR_INFO_HERE("FakeTcpSock::Open");
  }
  void Close() override { state = Disconnected; }
  // Goes through the array overload, so one call counts once in sendCalls however many packets it
  // carries.
  ErrInfo Send(std::shared_ptr<Packet> packet) override { return Send(&packet, 1); }
  ErrInfo Send(const std::shared_ptr<Packet>* packets, size_t count) override {
    for (size_t i = 0; i < count; ++i) sent.push_back(packets[i]);
    // Raised after the packets are stored. The counter is atomic because tests poll it from one
    // thread while another is inside Send; the sent vector has no such protection.
    sendCalls.fetch_add(1);
    return ERR_INFO_HERE("FakeTcpSock::Send");
  }
  // Raw bytes are neither kept nor counted, so a link that sent this way would leave sent and
  // sendCalls unchanged.
  ErrInfo Send(const void*, size_t) override { return ERR_INFO_HERE("FakeTcpSock::Send"); }
  TcpSockParams GetParams() const override { return params_; }
  int GetState() const override { return state; }
  void Log(const std::wstring&) const override {}
  size_t GetPendingOutputCount() const override { return queued; }
  bool IsOpen() const override { return state != Disconnected; }
  std::optional<ErrInfo> GetCloseNotice() const override { return notice; }

  // Starts as Connected, so a test can give the socket straight to a link without opening it.
  // FakeNet sets it back to Disconnected for the sockets it makes.
  std::atomic<int> state{Connected};
  std::function<void()> onOpen;
  std::optional<ErrInfo> notice;
  // Send does not change this value: the length a link sees is the one the test wrote last.
  size_t queued = 0;
  std::atomic<int> sendCalls{0};
  std::vector<std::shared_ptr<Packet>> sent;
  TcpSockParams params_;
};

// Makes every TCP socket a FakeTcpSock, closed until its Open, which first runs onOpen.
class FakeNet : public INetManager {
 public:
  bool Start() override { return true; }
  bool Stop() override { return true; }
  bool IsRunning() const override { return true; }
  std::shared_ptr<IUdpSock> CreateUdpSock() override { return nullptr; }
  std::shared_ptr<ITcpSock> CreateTcpSock() override {
    auto s = std::make_shared<FakeTcpSock>();
    s->state = ITcpSock::Disconnected;
    // The function is stored in the socket itself, so it captures a raw pointer; a shared one
    // would make the socket own itself and never be freed. It also captures the FakeNet, which
    // must outlive any Open.
    s->onOpen = [this, raw = s.get()] {
      // Runs while the state is still Disconnected, so the hook sees a socket that looks closed
      // although its link is just being opened.
      if (onOpen) onOpen();
      raw->state = ITcpSock::Connecting;
    };
    // Kept in order of creation, so a test can find the socket of its n-th link by index and still
    // reach it after the manager has let the link go.
    sockets.push_back(s);
    return s;
  }
  std::shared_ptr<ITcpSock> CreateTcpSecureSock() override { return CreateTcpSock(); }
  std::shared_ptr<ITcpListenSock> CreateTcpListenSock() override { return nullptr; }
  bool IsLogging() const override { return false; }
  size_t GetNumSockets() const override { return sockets.size(); }
  uint64_t GetLoad() const override { return 0; }

  std::function<void()> onOpen;
  std::vector<std::shared_ptr<FakeTcpSock>> sockets;
};

// Records the drops the manager reports, with their reasons, by peer.
struct DropReceiver : IJsonTcpReceiver {
  void OnAccepted(const std::shared_ptr<IJsonTcpConnect>&) override {}
  void OnConnected(const std::shared_ptr<IJsonTcpConnect>&) override {}
  void OnDisconnected(const std::shared_ptr<IJsonTcpConnect>& c) override {
    // Both kinds of report go into the same list, so a drop reported twice, even once by each
    // method, shows up as two entries for the peer.
    drops[c->GetPeerId()].push_back(c->GetCloseReason());
  }
  void OnMessage(const std::shared_ptr<IJsonTcpConnect>&, const std::shared_ptr<JsonMsg>&) override {}
  void OnError(const std::shared_ptr<IJsonTcpConnect>& c, const ErrInfo& err) override {
    drops[c->GetPeerId()].push_back(err.ToStringNoLocation());
  }
  std::map<std::wstring, std::vector<std::wstring>> drops;
};

// Gives a packet of exactly n bytes. No content is written, as the tests look at payload sizes
// alone.
std::unique_ptr<Packet> Bytes(size_t n) {
  auto p = std::make_unique<Packet>(n);
  p->Resize(n);
  return p;
}

TEST(JsonTcpConnectTest, BinaryQueueDrainsAboveOneThousandUntilTenOrFewer) {
  auto socket = std::make_shared<FakeTcpSock>();
  auto c = JsonTcpConnect::Create({}, socket, nullptr, true);
  struct Step {
    size_t queued;
    const wchar_t* error;  // null: sent
  };
  // The steps share one link, so their order matters. 1000 is still sent and 1001 starts the
  // drain; 500 and 11 are then refused although far below 1000; 10 ends the drain, after which 11
  // is sent again.
  const Step steps[] = {
      {1000, nullptr},
      {1001, L"Can not send: queue size is too big, starting to drain"},
      {500, L"Can not send: queue draining in progress"},
      {11, L"Can not send: queue draining in progress"},
      {10, nullptr},
      {11, nullptr},
  };
  for (const Step& step : steps) {
    socket->queued = step.queued;
    auto packet = Bytes(3);
    ErrInfo r = c->Post(packet);
    if (step.error) {
      // Searching backwards from position 0 can match only at the start, so this compares a prefix
      // and lets the text go on after it.
      EXPECT_EQ(r.GetText().rfind(step.error, 0), 0u) << step.queued << " " << r.GetText();
    } else {
      EXPECT_TRUE(r.IsOk()) << step.queued << " " << r.GetText();
    }
    // Refusals are expected here, so the error is marked as handled before it goes out of scope.
    r.SetChecked();
  }
  // Each frame left as header and payload in one send: FF 00 03 00.
  ASSERT_EQ(socket->sent.size(), 6u);
  // Three steps were accepted (1000, 10 and the last 11), two packets each, which gives the 6. The
  // payload length 3 stands in the last two header bytes, low byte first.
  EXPECT_EQ(socket->sent[0]->Vector(), (std::vector<uint8_t>{0xFF, 0x00, 0x03, 0x00}));
  EXPECT_EQ(socket->sent[1]->Size(), 3u);

  // JSON posts are never refused for queue length.
  socket->queued = 5000;
  EXPECT_TRUE(c->Post(std::make_shared<JsonMsgIdle>()).IsOk());
}

TEST(JsonTcpConnectTest, ActivityTimesDisconnectAndDisabledBinarySend) {
  auto socket = std::make_shared<FakeTcpSock>();
  auto c = JsonTcpConnect::Create({}, socket, nullptr, true);
  const auto created = c->GetLastSendTime();
  // Lets the clock move on. Without the pause a changed send time could equal the old one, and
  // neither comparison below would tell the two cases apart.
  std::this_thread::sleep_for(2ms);
  auto packet = Bytes(4);
  ASSERT_TRUE(c->Post(packet).IsOk());
  EXPECT_EQ(c->GetLastSendTime(), created);  // binary frames do not count as sending
  ASSERT_TRUE(c->Post(std::make_shared<JsonMsgIdle>()).IsOk());
  EXPECT_GT(c->GetLastSendTime(), created);

  // Disabled binary send leaves an offered packet to the pipe's next receiver.
  struct Next : IPacketPipeReceiver {
    // Leaves the pointer empty, which is how a receiver shows that it has taken the packet.
    void OnPipePacket(std::unique_ptr<Packet>& p) override {
      ++taken;
      p.reset();
    }
    int taken = 0;
  } next;
  PacketPipeManager pipes;
  c->SetSendPipe(&pipes, L"out");
  auto pipe = pipes.GetPipe(L"out", &next);
  // Added after the link, which therefore gets the first offer. The other way round this receiver
  // would take every packet and the link would send none.
  pipe->AddReceiver(&next, &next);
  c->EnableBinPackets(false, true);
  const size_t sentBefore = socket->sent.size();
  pipe->PushPacket(Bytes(2));
  EXPECT_EQ(next.taken, 1);
  EXPECT_EQ(socket->sent.size(), sentBefore);
  c->EnableBinPackets(true, true);
  pipe->PushPacket(Bytes(2));
  EXPECT_EQ(next.taken, 1);
  // One packet gives two entries, header and payload, and taken stays at 1 because the link kept
  // the packet for itself.
  EXPECT_EQ(socket->sent.size(), sentBefore + 2);
  // An empty name only releases the pipe.
  c->SetSendPipe(&pipes, L"");
  pipe->PushPacket(Bytes(2));
  EXPECT_EQ(next.taken, 2);
  pipe->Release(&next);

  c->Disconnect();
  EXPECT_EQ(socket->state.load(), static_cast<int>(ITcpSock::Disconnected));
  auto late = Bytes(4);
  ErrInfo r = c->Post(late);
  EXPECT_EQ(r.GetText().rfind(L"Not connected", 0), 0u);
  r.SetChecked();
  // Puts the state back by hand, so that a second Disconnect that closed the socket again would be
  // visible as a change.
  socket->state = ITcpSock::Connected;
  c->Disconnect();  // the second does nothing
  EXPECT_EQ(socket->state.load(), static_cast<int>(ITcpSock::Connected));
}

// Links closed by a reconnect stay on the RTP pipe until released: each declines what the pipe
// offers, which the open link then sends. No error line is written for it, only one informative
// line per closed link.
TEST(JsonTcpConnectTest, ClosedLinksDeclinePipePacketsWithoutErrorLines) {
  testing_support::ScopedFakeLog processLog;  // where a dropped error would be written
  PacketPipeManager pipes;
  std::vector<std::shared_ptr<FakeTcpSock>> sockets;
  std::vector<std::shared_ptr<JsonTcpConnect>> links;
  for (int i = 0; i < 3; ++i) {
    sockets.push_back(std::make_shared<FakeTcpSock>());
    links.push_back(JsonTcpConnect::Create({}, sockets.back(), nullptr, true));
    // All three links share one pipe and join it in order, so the two closed below stand before
    // the open one.
    links.back()->SetSendPipe(&pipes, L"rtp");
  }
  links[0]->Disconnect();
  links[1]->Disconnect();
  auto pipe = pipes.GetPipe(L"rtp", &pipes);
  // Each packet has to pass both closed links before the third sends it, so the five pushes cause
  // ten refusals.
  for (int i = 0; i < 5; ++i) pipe->PushPacket(Bytes(8));
  // Each frame goes out as header and payload.
  EXPECT_EQ(sockets[2]->sent.size(), 10u);
  EXPECT_TRUE(sockets[0]->sent.empty() && sockets[1]->sent.empty());
  for (const auto& line : processLog->Entries()) {
    // A level of 0 or below, or the word "Error" in the text, is what counts as an error line
    // here.
    EXPECT_GT(line.level, 0) << line.text;
    EXPECT_EQ(line.text.find(L"Error"), std::wstring::npos) << line.text;
  }
  pipe->Release(&pipes);
  // Disconnect leaves a link on the pipe, so the closed ones have to be taken off as well.
  for (auto& link : links) link->SetSendPipe(&pipes, L"");
}

TEST(JsonTcpConnectTest, RepliesEndTheWaitAndIdleIsNeverDelivered) {
  struct Receiver : IJsonTcpReceiver {
    void OnAccepted(const std::shared_ptr<IJsonTcpConnect>&) override {}
    void OnConnected(const std::shared_ptr<IJsonTcpConnect>&) override {}
    void OnDisconnected(const std::shared_ptr<IJsonTcpConnect>&) override {}
    void OnMessage(const std::shared_ptr<IJsonTcpConnect>&, const std::shared_ptr<JsonMsg>& m) override {
      names.push_back(m->name);
    }
    void OnError(const std::shared_ptr<IJsonTcpConnect>&, const ErrInfo&) override {}
    std::vector<std::wstring> names;
  } receiver;
  auto log = net_testing::MakeLog(true, 4);
  NetManagerMulti net(L"unused", false, 2, false);
  auto manager = JsonTcpManager::Create(ComponentInfo{L"m"}, 0, net, nullptr, log);
  JsonTcpManagerParams params;
  params.receiver = &receiver;
  params.replyTimeout = 5000ms;
  ASSERT_TRUE(manager->Init(params).IsOk());
  ASSERT_TRUE(manager->Start().IsOk());  // a stopped manager calls no receiver
  auto socket = std::make_shared<FakeTcpSock>();
  auto c = JsonTcpConnect::Create(manager, socket, nullptr, true);

  // Hands one whole text to the link as if its socket had received it, on the thread of the
  // caller.
  auto feed = [&](const std::string& text) {
    auto p = std::make_shared<Packet>();
    p->Append(text.data(), text.size());
    const uint8_t zero = 0;
    // The zero byte ends a JSON text; without it the link would go on waiting for the rest of the
    // frame.
    p->Append(&zero, 1);
    c->OnDataReceived(socket.get(), p);
  };
  auto request = std::make_shared<JsonMsgPing>();
  std::shared_ptr<JsonMsg> reply;
  // Send blocks until the reply comes, so the answer has to be fed from a second thread.
  std::thread answer([&] {
    // An "idle" carrying the request's id is taken as its reply.
    while (socket->sendCalls.load() == 0) std::this_thread::sleep_for(1ms);
    // The request's id is read only once sendCalls is above zero, that is after the request has
    // reached the socket.
    feed("{\"ack_msg_id\":" + std::to_string(request->msg_id) + ",\"msg\":\"idle\",\"msg_id\":900}");
  });
  ErrInfo r = c->Send(request, reply);
  // Joined before the first ASSERT: a failing one returns from the test, and destroying a thread
  // that is still joinable ends the process.
  answer.join();
  EXPECT_TRUE(r.IsOk()) << r.GetText();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->name, L"idle");
  feed("{\"msg\":\"idle\",\"msg_id\":901}");
  // No request is waiting any more, so an acknowledgement of 12345 matches nothing and the message
  // is delivered like any other.
  feed("{\"ack_msg_id\":12345,\"msg\":\"ok\",\"msg_id\":902}");
  EXPECT_EQ(receiver.names, (std::vector<std::wstring>{L"ok"}));
  c->Disconnect();
}

// The reply time-out counts on the manager's clock: a request is not given up a moment early, and
// is as soon as the time is over, without real waiting.
TEST(JsonTcpConnectTest, ReplyTimeoutFollowsTheManagersClock) {
  // Declared before the manager, which keeps a pointer to it, so that it is destroyed later.
  testing_support::FakeClock clock;
  auto log = net_testing::MakeLog(true, 4);
  NetManagerMulti net(L"unused", false, 2, false);
  auto manager = JsonTcpManager::Create(ComponentInfo{L"m"}, 0, net, nullptr, log);
  JsonTcpManagerParams params;
  params.replyTimeout = 5000ms;
  params.clock = &clock;
  ASSERT_TRUE(manager->Init(params).IsOk());
  auto socket = std::make_shared<FakeTcpSock>();
  auto c = JsonTcpConnect::Create(manager, socket, nullptr, true);
  // The async policy forces a thread of its own. A deferred call would not run before get, and the
  // wait for the send below would fail.
  auto waiting = std::async(std::launch::async, [&] {
    std::shared_ptr<JsonMsg> reply;
    ErrInfo r = c->Send(std::make_shared<JsonMsgPing>(), reply);
    r.SetChecked();
    return std::make_pair(r.GetText(), reply);
  });
  // The clock may move only after the request is out; time advanced earlier might not count
  // towards its wait.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return socket->sendCalls.load() == 1; }));
  clock.Advance(4999ms);
  // These 20 ms are real time, a chance for a wait that ends too early to show itself. The clock
  // stands at 4999 of 5000 ms.
  EXPECT_EQ(waiting.wait_for(20ms), std::future_status::timeout);
  clock.Advance(1ms);
  // Exactly 5000 ms is already enough to give up. The 10 s limit merely keeps a failure from
  // hanging the test.
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  auto [text, reply] = waiting.get();
  EXPECT_EQ(text, L"Reply timeout");
  EXPECT_EQ(reply, nullptr);
  c->Disconnect();
}

TEST(JsonTcpManagerTest, InitHalvesAPeriodThatIsTooLong) {
  NetManagerMulti net(L"unused", false, 2, false);
  auto log = net_testing::MakeLog(true, 4);
  auto manager = JsonTcpManager::Create(ComponentInfo{L"m"}, 0, net, nullptr, log);
  // Each row is idle time-out, idle period and expected period, in milliseconds. The period is
  // limited to half the time-out: 6000 with 10000 becomes 5000, not 3000, and 2 with 3 becomes 1
  // by whole-number division. A time-out of 0 sets no limit, so 700 stays, and a period of 0 stays
  // 0.
  const int cases[][3] = {{10000, 1000, 1000}, {10000, 6000, 5000}, {10000, 5000, 5000},
                          {3, 2, 1},           {0, 700, 700},       {500, 0, 0}};
  for (const auto& c : cases) {
    JsonTcpManagerParams params;
    params.idleTimeout = std::chrono::milliseconds(c[0]);
    params.idlePeriod = std::chrono::milliseconds(c[1]);
    ASSERT_TRUE(manager->Init(params).IsOk());
    EXPECT_EQ(manager->GetParams().idlePeriod, std::chrono::milliseconds(c[2])) << c[0] << "/" << c[1];
  }
}

// A link is listed before its socket is opened: a pass in that moment leaves it alone. A socket that
// closed itself is swept by the next pass, which reports the drop once, with the socket's own notice
// when it made one (which the sweep's close would drop), else as "socket closed" (a TLS handshake
// time-out tells its link nothing).
TEST(JsonTcpManagerTest, APassSweepsALinkWhoseSocketClosedAndSaysWhy) {
  FakeNet net;
  DropReceiver receiver;
  auto manager = JsonTcpManager::Create(ComponentInfo{L"m"}, 0, net, nullptr, net_testing::MakeLog(true, 4));
  JsonTcpManagerParams params;
  // Far longer than the test runs, so a drop seen here comes from the closed socket and not from
  // idleness.
  params.idleTimeout = 60s;
  params.receiver = &receiver;
  ASSERT_TRUE(manager->Init(params).IsOk());
  ASSERT_TRUE(manager->Start().IsOk());
  // The pass runs inside CreateClientConnect, while the new link's socket still reads as
  // Disconnected. During the second call it also meets the first link, by then Connecting.
  net.onOpen = [&] { manager->ServicePass(); };
  std::shared_ptr<IJsonTcpConnect> quiet, refused;
  const SockAddr server(L"127.0.0.1", 15351);
  ASSERT_TRUE(manager->CreateClientConnect(quiet, SockAddr(), server, L"quiet", false).IsOk());
  ASSERT_TRUE(manager->CreateClientConnect(refused, SockAddr(), server, L"refused", false).IsOk());
  net.onOpen = nullptr;
  EXPECT_TRUE(receiver.drops.empty());
  EXPECT_EQ(manager->GetConnectCount(), 2u);

  ErrInfo why = ERR_INFO_HERE("test");
  why.SetError(ECONNREFUSED, L"TCP socket disconnected");
  // The second socket belongs to "refused"; the first keeps no notice, so "quiet" gets the general
  // reason.
  net.sockets[1]->notice = why.SetChecked();
  // The state is set directly instead of through a call on the link, so nothing but the next pass
  // can discover the closure.
  for (auto& s : net.sockets) s->state = ITcpSock::Disconnected;
  manager->ServicePass();
  // A second pass over the same links must add nothing; a repeated report would appear as a second
  // string for a peer.
  manager->ServicePass();
  using Drops = std::map<std::wstring, std::vector<std::wstring>>;
  EXPECT_EQ(receiver.drops,
            (Drops{{L"quiet", {L"socket closed"}}, {L"refused", {why.ToStringNoLocation()}}}));
  EXPECT_EQ(manager->GetConnectCount(), 0u);
  manager->Stop();
}

TEST(JsonTcpManagerTest, AClosedLinkIsReleasedOnlyAfterTheDelay) {
  tls_testing::AcceptingOwner owner;
  auto log = net_testing::MakeLog(true, 4);
  NetManagerOptions options;
  options.log = log;
  NetManagerMulti net(L"release", true, 2, false, options);
  // The deleter does nothing because owner lives on the stack. It is declared before the network
  // manager and so outlives it.
  auto ownerRef = std::shared_ptr<ITcpListenSockManager>(&owner, [](ITcpListenSockManager*) {});
  auto listener = net.CreateTcpListenSock();
  TcpListenSockParams listen;
  // Port 0 lets the system choose a free port, which BoundPort reads back for the connection
  // below.
  listen.LocalAddr = tls_testing::Loopback(0);
  listen.ListenManager = ownerRef;
  ASSERT_TRUE(listener->Open(listen).IsOk());

  testing_support::FakeClock clock;
  auto manager = JsonTcpManager::Create(ComponentInfo{L"m"}, 0, net, nullptr, log);
  JsonTcpManagerParams params;
  params.releaseDelay = 2000ms;
  params.clock = &clock;
  ASSERT_TRUE(manager->Init(params).IsOk());
  ASSERT_TRUE(manager->Start().IsOk());
  std::shared_ptr<IJsonTcpConnect> c;
  ASSERT_TRUE(manager
                  ->CreateClientConnect(c, SockAddr(),
                                        tls_testing::Loopback(tls_testing::BoundPort(listener)), L"p", false)
                  .IsOk());
  ASSERT_TRUE(testing_support::WaitUntil([&] { return c->GetState() == ITcpSock::Connected; }));
  EXPECT_EQ(manager->GetConnectCount(), 1u);
  c->Disconnect();
  // The link leaves the connected count at once, but is then held as a closed one until its delay
  // is over.
  EXPECT_EQ(manager->GetConnectCount(), 0u);
  manager->ServicePass();
  EXPECT_EQ(manager->GetClosedCount(), 1u);
  // At exactly 2000 ms the link is still kept; the further millisecond below releases it, so the
  // delay must be exceeded, not just reached.
  clock.Advance(2000ms);
  manager->ServicePass();
  EXPECT_EQ(manager->GetClosedCount(), 1u);
  clock.Advance(1ms);
  manager->ServicePass();
  EXPECT_EQ(manager->GetClosedCount(), 0u);
  listener->Close();
  manager->Stop();
}

}  // namespace
}  // namespace Network
