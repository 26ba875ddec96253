#include "net/udp_sock_auto.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "base_testing/fake_clock.h"
#include "net/net_manager.h"
#include "testing/net_test_log.h"
#include "testing/udp_peer.h"
#include "base_testing/wait_until.h"
#include "base/mutex.h"

namespace {

using namespace Network;
using namespace std::chrono_literals;

class Receiver : public IUdpReceiver {
 public:
  void OnDataReceived(IUdpSock*, std::unique_ptr<Packet>&& packet, const SockAddr&) override {
    os::MutexLock lock(mutex_);
    data_.emplace_back(packet->Vector().begin(), packet->Vector().end());
  }
  void OnError(IUdpSock*, ErrInfo err) override { err.SetChecked(); }
  std::vector<std::string> Data() {
    os::MutexLock lock(mutex_);
    return data_;
  }

 private:
  os::Mutex mutex_;
  std::vector<std::string> data_;
};

// The kit's raw peer; Receive waits up to 10 s.
struct Peer : net_testing::RawUdpPeer {
  void SendTo(const SockAddr& to, const std::string& bytes) const { SendBytes(to, bytes); }
  std::string Receive() const { return RawUdpPeer::Receive(10000).value_or(std::string()); }
};

using testing_support::WaitUntil;

NetManagerOptions QuietOptions() {
  NetManagerOptions o;
  o.log = net_testing::MakeLog(false);
  return o;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct UdpSockAutoTest : ::testing::Test {
  std::shared_ptr<testing_support::FakeProcessLog> log = net_testing::MakeLog(true);
  std::shared_ptr<NetManager> manager = std::make_shared<NetManager>(L"A", true, false, QuietOptions());
  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();

  void SetUp() override { UdpSockAutoOpener::SetRetryPeriod(100ms); }
  void TearDown() override {
    manager->Stop();
    UdpSockAutoOpener::SetRetryPeriod(UdpSockAutoOpener::kDefaultRetryPeriod);
  }
  UdpSockParams Params(const SockAddr& recv) {
    UdpSockParams p;
    p.RecvAddr = recv;
    p.Receiver = receiver;
    return p;
  }
};

// The passes follow the opener's clock: with a hand-moved one nothing is retried before the
// period is over, and the retry comes as soon as it is, without real waiting.
TEST_F(UdpSockAutoTest, RetriesFollowTheOpenersClock) {
  // The process-wide opener, which also holds the socket, stays seconds away from its next pass.
  UdpSockAutoOpener::SetRetryPeriod(UdpSockAutoOpener::kDefaultRetryPeriod);
  testing_support::FakeClock clock;
  UdpSockAutoOpener opener(clock);
  auto holder = std::make_unique<Peer>();
  auto sock = UdpSockAuto::Create(manager, log);
  ErrInfo err = sock->Open(Params(holder->Addr()));
  ASSERT_FALSE(err.IsOk());
  err.SetChecked();
  holder.reset();
  opener.Add(sock);

  clock.Advance(UdpSockAutoOpener::kDefaultRetryPeriod - 1ms);
  EXPECT_EQ(sock->GetUdpSock(), nullptr);
  clock.Advance(1ms);
  // Far below the process-wide opener's real 5 s, so only this opener's pass can open it.
  EXPECT_TRUE(WaitUntil([&] { return sock->GetUdpSock() != nullptr; }, 2s))
      << "waited for the pass due on the moved fake clock";
}

// The retry period at its real value: the port held by another socket is taken over within
// about 5 s of its release, with no further call.
TEST_F(UdpSockAutoTest, BusyPortIsTakenOverOnceFreeAtTheRealPeriod) {
  UdpSockAutoOpener::SetRetryPeriod(UdpSockAutoOpener::kDefaultRetryPeriod);
  auto holder = std::make_unique<Peer>();
  const SockAddr port = holder->Addr();
  auto sock = UdpSockAuto::Create(manager, log);
  ErrInfo err = sock->Open(Params(port));
  ASSERT_FALSE(err.IsOk());
  EXPECT_NE(err.GetText().find(L"bind() has failed"), std::wstring::npos) << err.ToString().c_str();
  err.SetChecked();
  ErrInfo again = sock->Open(Params(port));
  EXPECT_TRUE(EndsWith(again.GetText(), L"Open() - Reopen already requested"));
  again.SetChecked();
  EXPECT_EQ(sock->GetUdpSock(), nullptr);
  // The first retry fails while the port is still held; the next one comes a period later.
  ASSERT_TRUE(log->WaitFor(L"re-open attempt done, Result: ErrType"));

  holder.reset();
  const auto released = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return sock->GetUdpSock() != nullptr; }, 30s));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released);
  RecordProperty("reopen_ms", std::to_string(took.count()));
  EXPECT_GE(took, 2000ms);  // waited for the period, not polled

  Peer peer;
  peer.SendTo(port, "hello");
  ASSERT_TRUE(WaitUntil([&] { return !receiver->Data().empty(); }, 10s));
  EXPECT_EQ(receiver->Data()[0], "hello");
  ErrInfo third = sock->Open(Params(port));
  EXPECT_TRUE(EndsWith(third.GetText(), L"Open() - Socket already opened"));
  third.SetChecked();
  EXPECT_TRUE(log->Contains(L"UDP auto socket init auto due to open fault; Error: "));
  EXPECT_TRUE(log->Contains(L"UDP auto socket re-open attempt done, Result: "));
}

TEST_F(UdpSockAutoTest, SendAndSetSendAddrWhileWaitingAndOpen) {
  auto holder = std::make_unique<Peer>();
  const SockAddr port = holder->Addr();
  Peer peer;
  auto sock = UdpSockAuto::Create(manager, log);
  sock->Open(Params(port)).SetChecked();

  ErrInfo send = sock->Send("x", 1, peer.Addr());
  EXPECT_EQ(send.GetText().rfind(L"Send() - socket not opened", 0), 0u);
  send.SetChecked();
  ErrInfo setAddr = sock->SetSendAddr(peer.Addr());
  EXPECT_TRUE(EndsWith(setAddr.GetText(), L"SetSendAddr() - socket not opened"));
  setAddr.SetChecked();

  holder.reset();
  ASSERT_TRUE(WaitUntil([&] { return sock->GetUdpSock() != nullptr; }, 20s));
  // The refused SetSendAddr left the re-open without a default destination.
  ErrInfo noDest = sock->Send("x", 1, SockAddr());
  EXPECT_FALSE(noDest.IsOk());
  noDest.SetChecked();

  ASSERT_TRUE(sock->SetSendAddr(peer.Addr()).IsOk());
  ASSERT_TRUE(sock->Send(std::string("to peer").data(), 7, SockAddr()).IsOk());
  EXPECT_EQ(peer.Receive(), "to peer");
  EXPECT_TRUE(log->Contains(L"UDP auto socket SetSendAddr: SendAddr = \"" + peer.Addr().ToString() + L"\""));

  sock->Close();
  EXPECT_EQ(sock->GetUdpSock(), nullptr);
  EXPECT_TRUE(log->Contains(L"Socket closed "));
}

TEST_F(UdpSockAutoTest, ReleasedWaitingSocketIsNeverReopened) {
  auto holder = std::make_unique<Peer>();
  const SockAddr port = holder->Addr();
  auto sock = UdpSockAuto::Create(manager, log);
  sock->Open(Params(port)).SetChecked();
  sock.reset();
  EXPECT_TRUE(log->Contains(L"Socket destroyed"));
  holder.reset();
  std::this_thread::sleep_for(500ms);  // several passes of the re-open thread
  // The port is still free: nobody took it over.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(bind(fd, port.Get(), SockAddr::Length()), 0);
  close(fd);
}

TEST_F(UdpSockAutoTest, OpenAtOnceAndCloseOfANeverOpenedSocket) {
  auto idle = UdpSockAuto::Create(manager, log);
  log->Clear();
  idle->Close();
  EXPECT_TRUE(log->Lines().empty());
  EXPECT_EQ(&idle->GetNetManager(), manager.get());

  SockAddr free;
  {
    Peer probe;
    free = probe.Addr();
  }
  auto sock = UdpSockAuto::Create(manager, log);
  ASSERT_TRUE(sock->Open(Params(free)).IsOk());
  EXPECT_NE(sock->GetUdpSock(), nullptr);
  EXPECT_EQ(sock->GetRecvAddr(), free);
  EXPECT_TRUE(log->Contains(L"RecvAddr=\"" + free.ToString() + L"\": Socket opened"));
  Peer peer;
  peer.SendTo(free, "direct");
  ASSERT_TRUE(WaitUntil([&] { return !receiver->Data().empty(); }, 10s));
}

}  // namespace
