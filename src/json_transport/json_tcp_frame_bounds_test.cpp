// A JSON TCP server against hostile peers: frames that never finish (the manager's byte count of
// partly received frames, its bound, the no-progress time-out, the release of the buffers when
// links close) and floods of bad texts (log lines limited per link and minute). Real sockets on
// loopback.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/string_format.h"
#include "base_testing/fake_clock.h"
#include "json_transport/json_tcp_manager.h"
#include "net/net_manager.h"
#include "net/net_manager_multi.h"
#include "net/packet.h"
#include "net/tcp_sock.h"
#include "net_testing/net_test_log.h"
#include "net_testing/tcp_test_peer.h"
#include "net_testing/tls_test_support.h"
#include "base_testing/wait_until.h"
#include "net_testing/free_port.h"
#include "base/mutex.h"

namespace Network {
namespace {

using namespace std::chrono_literals;

constexpr size_t kMiB = size_t{1} << 20;

struct CountingReceiver : IJsonTcpReceiver {
  void OnAccepted(const std::shared_ptr<IJsonTcpConnect>&) override { accepted.fetch_add(1); }
  void OnConnected(const std::shared_ptr<IJsonTcpConnect>&) override {}
  void OnDisconnected(const std::shared_ptr<IJsonTcpConnect>&) override {}
  void OnMessage(const std::shared_ptr<IJsonTcpConnect>&, const std::shared_ptr<JsonMsg>&) override {
    messages.fetch_add(1);
  }
  void OnError(const std::shared_ptr<IJsonTcpConnect>&, const ErrInfo&) override {}
  std::atomic<int> accepted{0};
  std::atomic<int> messages{0};
};

class JsonTcpFrameBoundsTest : public ::testing::Test {
 protected:
  void Start(JsonTcpManagerParams params, INetManager* net = nullptr) {
    if (!params.receiver) params.receiver = &receiver;
    server = JsonTcpManager::Create(ComponentInfo{L"srv"}, 0, net ? *net : serverNet, nullptr, log);
    ASSERT_TRUE(server->Init(params).IsOk());
    ASSERT_TRUE(server->Start().IsOk());
    port = net_testing::FreeLoopbackPort();
    ASSERT_TRUE(server->StartListen(tls_testing::Loopback(port), false).IsOk());
  }

  // A raw client; its bytes are whatever the test sends.
  struct Client {
    std::shared_ptr<tls_testing::RecordingOwner> owner = std::make_shared<tls_testing::RecordingOwner>();
    std::shared_ptr<ITcpSock> socket;
  };
  Client Connect() {
    Client c;
    c.socket = clientNet.CreateTcpSock();
    TcpSockParams open;
    open.RemoteAddr = tls_testing::Loopback(port);
    open.Manager = c.owner;
    EXPECT_TRUE(c.socket->Open(open).IsOk());
    EXPECT_TRUE(testing_support::WaitUntil([&] { return c.socket->GetState() == ITcpSock::Connected; }));
    return c;
  }
  static void SendBytes(const Client& c, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size(); at += kMiB) {
      auto packet = std::make_shared<Packet>();
      const size_t n = std::min(kMiB, bytes.size() - at);
      packet->Append(bytes.data() + at, n);
      ASSERT_TRUE(c.socket->Send(std::move(packet)).IsOk());
    }
  }

  std::shared_ptr<testing_support::FakeProcessLog> log = net_testing::MakeLog(true, 4);
  NetManagerMulti serverNet{L"srv", true, 1, false};
  NetManagerMulti clientNet{L"cli", true, 1, false};
  CountingReceiver receiver;
  std::shared_ptr<JsonTcpManager> server;
  int port = 0;
};

TEST_F(JsonTcpFrameBoundsTest, BuffersOfParkedLinksAreReleasedWhenTheyClose) {
  constexpr size_t kLinks = 40;
  constexpr size_t kParked = 15 * kMiB;
  JsonTcpManagerParams params;
  params.maxPartialFrameBytes = kLinks * 16 * kMiB;
  Start(params);
  const size_t before = server->GetPartialFrameBytes();
  EXPECT_EQ(before, 0u);

  // Each link parks a text just under the 16 MiB bound, and one link an attachment that announces
  // 16 MiB: only the bytes that arrived are held.
  const std::string text = "{\"msg\":\"" + std::string(kParked - 8, 'x');
  std::vector<Client> clients;
  for (size_t i = 0; i < kLinks; ++i) {
    clients.push_back(Connect());
    SendBytes(clients.back(), text);
  }
  Client announcing = Connect();
  std::string head = "{\"att\":16777216,\"msg\":\"a\",\"msg_id\":1}";
  head.push_back('\0');
  SendBytes(announcing, head + "12345");
  const size_t parked = kLinks * kParked + 5;
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == parked; }, 60s))
      << server->GetPartialFrameBytes() << " of " << parked;
  EXPECT_EQ(server->GetConnectCount(), kLinks + 1);

  for (Client& c : clients) c.socket->Close();
  announcing.socket->Close();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == before; }, 30s))
      << server->GetPartialFrameBytes();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetConnectCount() == 0; }));
  EXPECT_EQ(receiver.messages.load(), 0);
  server->Stop();
}

// A link whose frame alone would pass the manager's bound is closed; no other link waits for it.
TEST_F(JsonTcpFrameBoundsTest, ALinkWhoseFrameAlonePassesTheManagersBoundIsClosed) {
  JsonTcpManagerParams params;
  params.maxPartialFrameBytes = 1 * kMiB;
  Start(params);
  Client greedy = Connect();
  Client other = Connect();
  SendBytes(greedy, "{\"msg\":\"" + std::string(kMiB, 'y'));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !greedy.owner->Closes().empty(); }));
  EXPECT_EQ(log->Count(L"Partly received frames of this link alone would pass 1048576 bytes"), 1) << log->Dump();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == 0; }));
  std::string message = "{\"msg\":\"ok\",\"pad\":\"" + std::string(600 << 10, 'x') + "\",\"msg_id\":1}";
  message.push_back('\0');
  SendBytes(other, message);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver.messages.load() == 1; }));
  EXPECT_TRUE(other.owner->Closes().empty());
  server->Stop();
}

// With the budget nearly full, another link's complete frames still arrive: only what stays
// buffered after a chunk is charged, never a frame the chunk completes.
TEST_F(JsonTcpFrameBoundsTest, CompleteFramesAreNeverRefusedForAFullBudget) {
  JsonTcpManagerParams params;
  params.maxPartialFrameBytes = 64u << 10;
  Start(params);
  Client parked = Connect();
  Client talker = Connect();
  const std::string open = "{\"msg\":\"ok\",\"pad\":\"" + std::string((64u << 10) - 100, 'x');
  SendBytes(parked, open);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == open.size(); }));

  // Each chunk is larger than the 100 bytes left; one ends inside the next frame.
  const std::string pad(300, 'y');
  std::string message = "{\"msg\":\"ok\",\"pad\":\"" + pad + "\",\"msg_id\":1}";
  message.push_back('\0');
  SendBytes(talker, message);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver.messages.load() == 1; })) << log->Dump();
  SendBytes(talker, message + message.substr(0, 60));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver.messages.load() == 2; })) << log->Dump();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == open.size() + 60; }));
  SendBytes(talker, message.substr(60));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver.messages.load() == 3; })) << log->Dump();
  EXPECT_TRUE(talker.owner->Closes().empty());
  EXPECT_TRUE(parked.owner->Closes().empty());
  EXPECT_EQ(log->Count(L"would pass"), 0) << log->Dump();
  EXPECT_EQ(server->GetPartialFrameBytes(), open.size());
  server->Stop();
}

// A binary frame in progress holds what arrived of it, header included: charged to the budget and
// closed when it makes no progress, like a text.
TEST_F(JsonTcpFrameBoundsTest, APartlyReceivedBinaryFrameIsChargedAndTimed) {
  testing_support::FakeClock clock;
  JsonTcpManagerParams params;
  params.clock = &clock;
  params.maxPartialFrameBytes = 1000;
  Start(params);
  Client binary = Connect();
  Client headerOnly = Connect();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetConnectCount() == 2u; }));

  // A header announcing 65535 bytes and 596 of them: 600 bytes held, not the announced size.
  SendBytes(binary, std::string("\xFF\x00\xFF\xFF", 4) + std::string(596, 'b'));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == 600u; }));
  SendBytes(headerOnly, std::string("\xFF\x00", 2));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == 602u; }));

  // Progress of the payload starts the wait again; a header without progress is closed.
  clock.Advance(20s);
  SendBytes(binary, std::string(10, 'b'));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == 612u; }));
  clock.Advance(11s);
  server->ServicePass();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !headerOnly.owner->Closes().empty(); }));
  EXPECT_TRUE(binary.owner->Closes().empty());
  EXPECT_EQ(server->GetPartialFrameBytes(), 610u);

  // A frame that alone would pass the budget closes its link, and frees its bytes.
  SendBytes(binary, std::string(400, 'b'));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !binary.owner->Closes().empty(); }));
  EXPECT_EQ(log->Count(L"Partly received frames of this link alone would pass 1000 bytes"), 1) << log->Dump();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == 0; }));
  server->Stop();
}

TEST_F(JsonTcpFrameBoundsTest, AFrameWithoutProgressClosesItsLinkAfterTheTimeout) {
  testing_support::FakeClock clock;
  JsonTcpManagerParams params;
  params.clock = &clock;
  params.frameProgressTimeout = 30s;
  Start(params);
  Client stalled = Connect();
  Client idle = Connect();  // no frame in progress: never closed for it
  // The server counts a link once its accept has been handed over, a little after the client connected.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetConnectCount() == 2u; }));
  SendBytes(stalled, "{\"msg\":\"never ends");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() > 0; }));
  clock.Advance(29s);
  server->ServicePass();
  EXPECT_EQ(server->GetConnectCount(), 2u);
  clock.Advance(2s);
  server->ServicePass();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !stalled.owner->Closes().empty(); }));
  EXPECT_EQ(server->GetConnectCount(), 1u);
  EXPECT_EQ(server->GetPartialFrameBytes(), 0u);
  EXPECT_EQ(log->Count(L"Disconnect peer. No progress of a partly received frame"), 1) << log->Dump();
  EXPECT_TRUE(idle.owner->Closes().empty());
  server->Stop();
}

TEST_F(JsonTcpFrameBoundsTest, LinesABadPeerCausesAreLimitedPerLinkAndMinute) {
  testing_support::FakeClock clock;
  JsonTcpManagerParams params;
  params.clock = &clock;
  Start(params);
  Client bad = Connect();
  Client other = Connect();
  auto frame = [](const std::string& text) { return text + std::string(1, '\0'); };
  std::string flood;
  for (int i = 0; i < 17; ++i) flood += frame("{oops");
  for (int i = 0; i < 3; ++i) flood += frame("{\"msg\":\"nobody\",\"msg_id\":4}");
  flood += frame("{\"msg\":\"ok\",\"msg_id\":5}");
  SendBytes(bad, flood);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver.messages.load() == 1; }));
  EXPECT_EQ(log->Count(L": JSON parse error: "), 5) << log->Dump();
  EXPECT_EQ(log->Count(L"Can not create JsonMsg"), 0);

  // Another link has its own allowance.
  SendBytes(other, frame("{oops") + frame("{\"msg\":\"ok\",\"msg_id\":6}"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver.messages.load() == 2; }));
  EXPECT_EQ(log->Count(L": JSON parse error: "), 6);

  // A minute later the next line comes after one summary of what was held back.
  clock.Advance(std::chrono::seconds(61));
  SendBytes(bad, frame("{\"msg\":\"nobody\",\"msg_id\":7}") + frame("{\"msg\":\"ok\",\"msg_id\":8}"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver.messages.load() == 3; }));
  EXPECT_EQ(log->Count(L"15 more log lines caused by the peer were not written"), 1) << log->Dump();
  EXPECT_EQ(log->Count(L"Can not create JsonMsg"), 1);
  EXPECT_TRUE(bad.owner->Closes().empty());
  server->Stop();
}

// Lines caused by peers are limited over all links of a manager as well: many links that each
// stay within their own allowance write the manager's allowance, then one summary a minute.
TEST_F(JsonTcpFrameBoundsTest, LinesBadPeersCauseAreLimitedOverAllLinks) {
  testing_support::FakeClock clock;
  JsonTcpManagerParams params;
  params.clock = &clock;
  params.peerLogLinesPerMinute = 10;
  Start(params);
  constexpr int kLinks = 12;
  std::vector<std::unique_ptr<net_testing::RawTcpClient>> links;
  const std::string bad = std::string("{oops") + '\0';
  for (int i = 0; i < kLinks; ++i) {
    links.push_back(std::make_unique<net_testing::RawTcpClient>(port));
    // Three bad texts each (within a link's five), then a good one that shows all were read.
    ASSERT_TRUE(links.back()->Write(bad + bad + bad + "{\"msg\":\"ok\",\"msg_id\":1}" + '\0'));
  }
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver.messages.load() == kLinks; })) << log->Dump();
  EXPECT_EQ(log->Count(L": JSON parse error: "), 10) << log->Dump();

  server->ServicePass();  // within the minute: nothing yet
  EXPECT_EQ(log->Count(L"more log lines caused by peers"), 0);
  clock.Advance(61s);
  server->ServicePass();
  EXPECT_EQ(log->Count(L"JsonTcpManager: srv: all links: 26 more log lines caused by peers were not written"), 1)
      << log->Dump();
  server->Stop();
}

// The summary a link writes of what it held back when it closes is one of the lines over all links:
// past their allowance it is counted in the one summary of the minute, not written link by link.
TEST_F(JsonTcpFrameBoundsTest, SummariesOfClosingLinksCountAgainstTheLimitOverAllLinks) {
  struct Case {
    const char* name;
    int links;
    int badTexts;       // 2-byte texts that do not parse, per link
    bool managerStops;  // else every peer closes its link
  };
  const Case cases[] = {
      {"peers close", 60, 6, false},
      {"the manager stops", 60, 6, true},
      {"each link within its own allowance", 30, 3, false},
  };
  constexpr int kAllowance = 10;
  testing_support::FakeClock clock;  // both outlive every server of the loop
  CountingReceiver counting;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log->Clear();
    const int before = counting.messages.load();
    JsonTcpManagerParams params;
    params.clock = &clock;
    params.receiver = &counting;
    params.peerLogLinesPerMinute = kAllowance;
    Start(params);
    std::string bytes;
    for (int i = 0; i < c.badTexts; ++i) bytes += std::string("x") + '\0';
    bytes += std::string("{\"msg\":\"ok\",\"msg_id\":1}") + '\0';
    std::vector<std::unique_ptr<net_testing::RawTcpClient>> links;
    for (int i = 0; i < c.links; ++i) {
      links.push_back(std::make_unique<net_testing::RawTcpClient>(port));
      ASSERT_TRUE(links.back()->Write(bytes));
    }
    ASSERT_TRUE(testing_support::WaitUntil([&] { return counting.messages.load() == before + c.links; }))
        << log->Dump();
    if (c.managerStops) {
      server->Stop();
    } else {
      links.clear();
      ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetConnectCount() == 0; }));
    }
    const int written = log->Count(L": JSON parse error: ") + log->Count(L"more log lines caused by");
    EXPECT_EQ(written, kAllowance) << log->Dump();

    clock.Advance(61s);
    server->ServicePass();
    const int notWritten = c.links * c.badTexts - kAllowance;
    EXPECT_EQ(log->Count(StringFormat(L"all links: %d more log lines caused by peers were not written", notWritten)),
              1)
        << log->Dump();
    EXPECT_EQ(log->Count(L"more log lines caused by"), 1);
    server->Stop();
  }
}

// The summary of what a link held back names its peer, also for an outgoing link, whose limiter is
// made before its socket knows where it connects.
TEST_F(JsonTcpFrameBoundsTest, TheSummaryOfAnOutgoingLinkNamesItsPeer) {
  Start({});
  net_testing::RawTcpListener peer;
  std::shared_ptr<IJsonTcpConnect> link;
  ASSERT_TRUE(server->CreateClientConnect(link, SockAddr(), peer.Addr(), L"srvA", false).IsOk());
  std::unique_ptr<net_testing::RawTcpConn> accepted = peer.Accept();
  ASSERT_TRUE(accepted);
  std::string bad = std::string("{oops") + '\0';
  std::string flood;
  for (int i = 0; i < 7; ++i) flood += bad;
  ASSERT_TRUE(accepted->Write(flood + "{\"msg\":\"ok\",\"msg_id\":1}" + '\0'));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return receiver.messages.load() == 1; })) << log->Dump();
  link->Disconnect();
  const std::wstring peerText = L"(addr=" + peer.Addr().ToString() + L"): JSON link: 2 more log lines";
  EXPECT_EQ(log->Count(peerText), 1) << log->Dump();
  server->Stop();
}

// Records the ids of the messages in the order they come; the message with the gate id holds the
// network thread until the test opens the gate.
struct GatedReceiver : CountingReceiver {
  static constexpr uint32_t kGate = 100000;
  void OnMessage(const std::shared_ptr<IJsonTcpConnect>& c, const std::shared_ptr<JsonMsg>& msg) override {
    if (msg->msg_id == kGate) {
      std::unique_lock lock(mutex);
      atGate = true;
      changed.notify_all();
      changed.wait(lock, [&] { return open; });
    }
    {
      os::MutexLock lock(mutex);
      ids.push_back(msg->msg_id);
    }
    CountingReceiver::OnMessage(c, msg);
  }
  bool WaitAtGate() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return atGate; });
  }
  void OpenGate() {
    os::MutexLock lock(mutex);
    open = true;
    changed.notify_all();
  }
  std::vector<uint32_t> Ids() {
    os::MutexLock lock(mutex);
    return ids;
  }
  os::Mutex mutex;
  std::condition_variable_any changed;
  bool atGate = false;
  bool open = false;
  std::vector<uint32_t> ids;
};

// Answers every message with an "ok" that acknowledges it.
struct AnsweringReceiver : CountingReceiver {
  void OnMessage(const std::shared_ptr<IJsonTcpConnect>& c, const std::shared_ptr<JsonMsg>& msg) override {
    CountingReceiver::OnMessage(c, msg);
    ErrInfo posted = c->Post(std::make_shared<JsonMsgOk>(msg->msg_id));
    posted.SetChecked();
  }
};

// With the budget of partly received frames full, a link whose frame needs room is not closed: it
// waits while the links that have held their frames the longest are closed, as many as its frame
// needs, then its frame and the request after it are answered.
TEST_F(JsonTcpFrameBoundsTest, ALinkFindingTheBudgetFullWaitsWhileTheLongestHoldersAreClosed) {
  auto text = [](size_t size) {  // a whole message of `size` bytes with its terminator
    const std::string head = "{\"msg\":\"ok\",\"msg_id\":1,\"pad\":\"";
    return head + std::string(size - head.size() - 3, 'p') + "\"}" + std::string(1, '\0');
  };
  auto withAttachment = [](size_t size) {
    std::string head = "{\"att\":" + std::to_string(size) + ",\"msg\":\"ok\",\"msg_id\":1}";
    head.push_back('\0');
    return head + std::string(size, '\0');
  };
  auto binary = [](size_t size) {
    return std::string("\xFF\x00", 2) + char(size & 0xFF) + char(size >> 8) + std::string(size, 'b');
  };
  struct Case {
    const char* name;
    size_t budget;
    size_t held;        // by each of four links, in a text left open
    std::string frame;  // what the new link sends before its request
    size_t closed;      // the oldest holders closed to make room
  };
  const Case cases[] = {
      {"8 KiB text, default budget", FrameMemoryBudget::kDefaultLimit, 16 * kMiB - 16, text((8 << 10) + 1), 1},
      {"4 KiB text: one read, never charged", 1 * kMiB, 256 * 1024 - 16, text(4 << 10), 0},
      {"8 KiB text", 1 * kMiB, 256 * 1024 - 16, text((8 << 10) + 1), 1},
      {"text as large as two holders", 1 * kMiB, 256 * 1024 - 16, text(300 << 10), 2},
      {"attachment", 1 * kMiB, 256 * 1024 - 16, withAttachment(100 << 10), 1},
      {"binary frame", 1 * kMiB, 256 * 1024 - 16, binary(60 << 10), 1},
  };
  AnsweringReceiver answering;  // outlives every server of the loop
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log->Clear();
    JsonTcpManagerParams params;
    params.receiver = &answering;
    params.maxPartialFrameBytes = c.budget;
    Start(params);
    std::vector<std::unique_ptr<net_testing::RawTcpClient>> holders;
    for (size_t i = 0; i < 4; ++i) {
      holders.push_back(std::make_unique<net_testing::RawTcpClient>(port));
      ASSERT_TRUE(holders.back()->Write("{\"msg\":\"" + std::string(c.held - 8, 'h')));
      // One after another: their order is the order of their holding.
      ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetPartialFrameBytes() == (i + 1) * c.held; }, 30s))
          << server->GetPartialFrameBytes();
    }
    net_testing::RawTcpClient newcomer(port);
    std::string request = "{\"msg\":\"ok\",\"msg_id\":77,\"req\":1}";
    request.push_back('\0');
    ASSERT_TRUE(newcomer.Write(c.frame + request));
    ASSERT_TRUE(newcomer.ReadUntil(
        [](const std::string& got) { return got.find("\"ack_msg_id\":77") != std::string::npos; }))
        << "no reply; " << log->Dump();
    for (size_t i = 0; i < holders.size(); ++i) {
      SCOPED_TRACE(i);
      if (i < c.closed)
        EXPECT_TRUE(holders[i]->WaitClosed());
      else
        EXPECT_EQ(holders[i]->ReadSome(1ms), -1) << "closed";
    }
    EXPECT_EQ(log->Count(L"this link has held its frame the longest"), int(c.closed)) << log->Dump();
    EXPECT_EQ(log->Count(L"alone would pass"), 0);
    EXPECT_EQ(server->GetPartialFrameBytes(), (4 - c.closed) * c.held);
    server->Stop();
  }
}

// A link that sends many small texts at once hands on a bounded number of them per pass of the
// network thread; the manager's other links are served in between, and the flood still arrives
// whole and in order.
TEST_F(JsonTcpFrameBoundsTest, AFloodOfSmallTextsGivesWayToOtherLinks) {
  GatedReceiver gated;
  JsonTcpManagerParams params;
  params.receiver = &gated;
  NetManager oneThread(L"srv1", true, false);
  Start(params, &oneThread);
  // The flooding link is accepted first, so a pass of the network thread comes to it first.
  net_testing::RawTcpClient flood(port);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetConnectCount() == 1u; }));
  net_testing::RawTcpClient quiet(port);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server->GetConnectCount() == 2u; }));

  auto message = [](uint32_t id) {
    return "{\"msg\":\"ok\",\"msg_id\":" + std::to_string(id) + "}" + std::string(1, '\0');
  };
  constexpr uint32_t kFlood = 2000;  // well within the bytes one pass reads
  std::string bytes = message(GatedReceiver::kGate);
  for (uint32_t id = 1; id <= kFlood; ++id) bytes += message(id);
  ASSERT_LT(bytes.size(), ITcpSock::kMaxReadBytesPerPass);
  ASSERT_TRUE(flood.Write(bytes));
  ASSERT_TRUE(gated.WaitAtGate());
  constexpr uint32_t kQuiet = 999999;
  ASSERT_TRUE(quiet.Write(message(kQuiet)));
  ASSERT_TRUE(flood.WaitAcknowledged());
  ASSERT_TRUE(quiet.WaitAcknowledged());
  gated.OpenGate();

  ASSERT_TRUE(testing_support::WaitUntil([&] { return gated.messages.load() == int(kFlood) + 2; }, 30s))
      << gated.messages.load();
  const std::vector<uint32_t> ids = gated.Ids();
  const auto quietAt = std::find(ids.begin(), ids.end(), kQuiet) - ids.begin();
  EXPECT_LE(quietAt, long(3 * ITcpSock::kMaxReceivedUnitsPerPass)) << "flood messages before the quiet one";
  std::vector<uint32_t> floodIds;
  for (uint32_t id : ids)
    if (id != kQuiet && id != GatedReceiver::kGate) floodIds.push_back(id);
  ASSERT_EQ(floodIds.size(), kFlood);
  for (uint32_t i = 0; i < kFlood; ++i) ASSERT_EQ(floodIds[i], i + 1);
  server->Stop();
}

// An "att" no frame can hold closes the link, however it is written: what follows it is not read
// as messages.
TEST_F(JsonTcpFrameBoundsTest, AnAttachmentCountNoFrameCanHoldClosesTheLink) {
  Start({});
  for (const char* att : {"4294967296", "9223372036854775807", "9223372036854775808",
                          "99999999999999999999999", "-9223372036854775809", "1e19"}) {
    SCOPED_TRACE(att);
    log->Clear();
    const int before = receiver.messages.load();
    net_testing::RawTcpClient peer(port);
    std::string bytes = std::string("{\"att\":") + att + ",\"msg\":\"ok\",\"msg_id\":1}";
    bytes.push_back('\0');
    bytes += "{\"msg\":\"ok\",\"msg_id\":2}";
    bytes.push_back('\0');
    ASSERT_TRUE(peer.Write(bytes));
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_EQ(receiver.messages.load(), before);
    EXPECT_EQ(log->Count(L"is outside 32 bits"), 1) << log->Dump();
  }
  server->Stop();
}

}  // namespace
}  // namespace Network
