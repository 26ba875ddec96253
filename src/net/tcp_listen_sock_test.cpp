/*
 * Runs real listeners on loopback against blocking clients and checks accepting, refusal by the
 * owner, failed opens, closing, and the pause when descriptors run out. The manager works on its
 * own thread, so the tests wait for counters and log lines instead of expecting results at once.
 * Listeners bind to port 0 and the tests then ask for the port they got. The last test builds its
 * own manager on a fake clock, so its pauses end exactly when the test moves time on.
 */
#include "tcp_listen_sock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include <memory>
#include <string>

#include "base/string_utils.h"
#include "base_testing/fake_clock.h"
#include "net_manager_core.h"
#include "net/packet.h"
#include "net_testing/net_test_log.h"
#include "testing/tls_test_support.h"
#include "base_testing/wait_until.h"

namespace Network {
namespace {

using namespace std::chrono_literals;
using tls_testing::AcceptingOwner;
using testing_support::WaitUntil;

// A plain blocking client on 127.0.0.1.
struct RawClient {
  explicit RawClient(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    SockAddr a = tls_testing::Loopback(port);
    // The kernel completes a connect as soon as the connection is queued, so true doesn't mean
    // that the listener has accepted it.
    connected = ::connect(fd, a.Get(), SockAddr::Length()) == 0;
    // Ten seconds at most for a read, so that a missing answer fails the test instead of hanging
    // it.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  }
  ~RawClient() { ::close(fd); }
  // Bytes read, 0 at the peer's close, -1 on error or time-out.
  ssize_t Read(std::string& out) {
    // Appends one piece of at most 256 bytes; callers loop when they expect a certain amount.
    char buf[256];
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    return n;
  }
  int fd = -1;
  bool connected = false;
};

class TcpListenSockTest : public ::testing::Test {
 protected:
  TcpListenSockTest() {
    NetManagerOptions options;
    options.log = log_;
    manager_ = std::make_unique<NetManagerCore>(L"ListenTest", true, false, options);
  }
  ~TcpListenSockTest() override {
    // Listeners refer to the manager, so they are closed while it still exists.
    for (auto& l : listeners_) l->Close();
    manager_.reset();
  }

  std::shared_ptr<ITcpListenSock> Make() {
    listeners_.push_back(CreateTcpListenSockOn(*manager_));
    return listeners_.back();
  }
  // Port 0 lets the kernel choose a free port, which keeps parallel runs from colliding.
  TcpListenSockParams Params(int port = 0) {
    TcpListenSockParams params;
    params.LocalAddr = tls_testing::Loopback(port);
    params.ListenManager = acceptor_;
    return params;
  }

  std::shared_ptr<testing_support::FakeProcessLog> log_ = net_testing::MakeLog(true, 4);
  std::unique_ptr<NetManagerCore> manager_;
  // The listener holds its owner weakly; this member is what keeps the owner alive during a test.
  std::shared_ptr<AcceptingOwner> acceptor_ = std::make_shared<AcceptingOwner>();
  std::vector<std::shared_ptr<ITcpListenSock>> listeners_;
};

TEST_F(TcpListenSockTest, AcceptsPlainConnectionsAndHandsThemToTheOwner) {
  auto listener = Make();
  ASSERT_TRUE(listener->Open(Params()).IsOk());
  const int port = tls_testing::BoundPort(listener);
  RawClient one(port), two(port);
  ASSERT_TRUE(one.connected && two.connected);
  // Connections are accepted one per event on the manager's thread, so both arrive some time after
  // the connects.
  ASSERT_TRUE(WaitUntil([&] { return acceptor_->AcceptCount() == 2; })) << cmn::WideToUtf8(log_->Dump());
  EXPECT_EQ(acceptor_->Socket(0)->GetState(), ITcpSock::Connected);
  // Compares the address without the port, which the kernel picked for the client.
  EXPECT_EQ(acceptor_->Socket(0)->GetParams().RemoteAddr.AddrToString(), L"127.0.0.1");

  ASSERT_EQ(::send(one.fd, "abc", 3, 0), 3);
  ASSERT_TRUE(WaitUntil([&] { return acceptor_->Owner(0)->Data() == "abc"; }));
  ASSERT_TRUE(acceptor_->Socket(0)->Send("xyz", 3).IsOk());
  std::string got;
  // TCP may deliver the three bytes in pieces.
  while (got.size() < 3 && one.Read(got) > 0) {
  }
  EXPECT_EQ(got, "xyz");
}

TEST_F(TcpListenSockTest, EmptyAnswerClosesTheConnection) {
  acceptor_->refuse = true;
  auto listener = Make();
  ASSERT_TRUE(listener->Open(Params()).IsOk());
  RawClient client(tls_testing::BoundPort(listener));
  std::string got;
  // 0 is an orderly close by the peer; a read that timed out would give -1.
  EXPECT_EQ(client.Read(got), 0);
  EXPECT_EQ(acceptor_->AcceptCount(), 1u);
}

TEST_F(TcpListenSockTest, OpenFailures) {
  auto listener = Make();
  TcpListenSockParams unset = Params();
  unset.LocalAddr.Clear();
  ErrInfo err = listener->Open(unset);
  EXPECT_EQ(err.GetText(), L"server socket: undefined local address for listening");
  // An error that is dropped unchecked is written to the log, so expected ones are marked.
  err.SetChecked();

  ASSERT_TRUE(listener->Open(Params()).IsOk());
  const int port = tls_testing::BoundPort(listener);

  // A second Open is refused and the first handle stays in use.
  ErrInfo again = listener->Open(Params());
  EXPECT_EQ(again.GetText(), L"server socket: socket is already open");
  again.SetChecked();
  // The same port as before shows that the refused call left the first handle alone.
  EXPECT_EQ(tls_testing::BoundPort(listener), port);

  // The port is taken: bind fails with the address and the system's text; the socket stays closed.
  auto other = Make();
  // SO_REUSEADDR, which the listener sets, doesn't let a second socket bind on Linux while another
  // one is listening on the port.
  ErrInfo bind = other->Open(Params(port));
  EXPECT_FALSE(bind.IsOk());
  EXPECT_NE(
      bind.GetText().find(L"bind() has failed; host = \"127.0.0.1:" + std::to_wstring(port) + L"\"; Error: "),
      std::wstring::npos)
      << cmn::WideToUtf8(bind.GetText());
  EXPECT_NE(bind.GetText().find(L"Address already in use"), std::wstring::npos);
  EXPECT_EQ(bind.GetCode(), static_cast<uint32_t>(EADDRINUSE));
  bind.SetChecked();
  EXPECT_FALSE(dynamic_cast<BaseSock*>(other.get())->IsOpen());

  // The first listener must still accept after both failed opens.
  RawClient client(port);
  EXPECT_TRUE(WaitUntil([&] { return acceptor_->AcceptCount() == 1; }));
}

// An accepted connection has its own handle and its own owner, so data must still reach that owner
// once the listener is gone.
TEST_F(TcpListenSockTest, ClosedListenerKeepsItsAcceptedConnections) {
  auto listener = Make();
  ASSERT_TRUE(listener->Open(Params()).IsOk());
  RawClient client(tls_testing::BoundPort(listener));
  ASSERT_TRUE(WaitUntil([&] { return acceptor_->AcceptCount() == 1; }));
  listener->Close();
  EXPECT_TRUE(log_->Contains(L"close TCP server socket"));
  ASSERT_EQ(::send(client.fd, "still", 5, 0), 5);
  EXPECT_TRUE(WaitUntil([&] { return acceptor_->Owner(0)->Data() == "still"; }));
}

// Lowers the soft descriptor limit to a little above what is open and takes the rest, so that
// the next accept fails with EMFILE; Release gives them back.
class DescriptorExhaustion {
 public:
  // Takes every free descriptor below the lowered limit. With 10 as the highest open one the limit
  // becomes 42, so numbers up to 41 can be used and the loop ends when open fails. Lowering the
  // limit first keeps the number of files to open small.
  DescriptorExhaustion() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
    // Changes the soft limit alone, which may be raised again later, and keeps it at or below the
    // saved value.
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, static_cast<rlim_t>(highest) + 32);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held_.push_back(fd);
  }
  ~DescriptorExhaustion() {
    // After an explicit Release the list is empty, so no descriptor is closed twice.
    Release();
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  void Release() {
    for (int fd : held_) ::close(fd);
    held_.clear();
  }

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

// Plays two episodes of running out, each with one waiting client. An episode must log one line
// however often accepting is retried, and a successful accept must end it so that the next one
// logs again.
TEST(TcpListenSockPause, OutOfDescriptorsPausesAcceptingWithOneLinePerEpisode) {
  auto log = net_testing::MakeLog(true, 4);
  testing_support::FakeClock clock;  // the manager's socket timers run on it
  NetManagerOptions options;
  options.log = log;
  options.clock = &clock;
  NetManagerCore manager(L"PauseTest", true, false, options);
  auto acceptor = std::make_shared<AcceptingOwner>();
  auto listener = CreateTcpListenSockOn(manager);
  TcpListenSockParams params;
  params.LocalAddr = tls_testing::Loopback(0);
  params.ListenManager = acceptor;
  ASSERT_TRUE(listener->Open(params).IsOk());
  const SockAddr addr = tls_testing::Loopback(tls_testing::BoundPort(listener));
  // The parameters leave the pause at its default, which is the 100 ms in this text.
  const std::wstring pauseLine = L"accept failed: Too many open files; accepting paused for 100 ms";

  int clients[2];
  // Created up front, because socket() would fail as well once the descriptors are gone.
  for (int& fd : clients) fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The sanitizers' type checks need descriptors of their own when they meet a pair of types for
  // the first time; the pairs of the pause path are met here, before the descriptors run out.
  ASSERT_TRUE(WaitUntil([&] { return log->Contains(L"TCP listening socket"); }));
  ITLSTimerManager& timers = manager;
  ASSERT_TRUE(timers.SetTlsTimeout(dynamic_cast<BaseSock*>(listener.get()), 1));
  ASSERT_TRUE(timers.ClearTlsTimeout(dynamic_cast<BaseSock*>(listener.get())));
  clock.Advance(0ms);
  // A connection accepted in one episode may make its first read while the next one has run out.
  auto warm = Packet::Create(8);
  warm->Resize(warm->Capacity());
  ASSERT_NE(warm->Data(), nullptr);
  // The first round accepts its client before the second begins, so the expected counts grow by
  // one per round.
  for (int episode = 1; episode <= 2; ++episode) {
    SCOPED_TRACE(episode);
    DescriptorExhaustion full;
    ASSERT_EQ(::connect(clients[episode - 1], addr.Get(), SockAddr::Length()), 0);
    ASSERT_TRUE(WaitUntil([&] { return log->Count(pauseLine) == episode; })) << cmn::WideToUtf8(log->Dump());
    // Each pause ends with one more try, which fails and pauses again without a new line.
    for (int retry = 0; retry < 3; ++retry) {
      // Sampled before time moves, so that a higher count can come only from this retry. Waiting
      // for it makes sure the new timer is set before the clock advances again; otherwise that
      // step would pass unnoticed.
      const int armed = log->Count(L"Set TLS timeout");
      clock.Advance(100ms);
      ASSERT_TRUE(WaitUntil([&] { return log->Count(L"Set TLS timeout") > armed; }));
    }
    EXPECT_EQ(log->Count(pauseLine), episode);
    // This round's client is still in the kernel's queue.
    EXPECT_EQ(acceptor->AcceptCount(), static_cast<size_t>(episode - 1));

    full.Release();
    // Free descriptors alone change nothing; the pause has to run out before the listener tries
    // again.
    clock.Advance(100ms);
    ASSERT_TRUE(WaitUntil([&] { return acceptor->AcceptCount() == static_cast<size_t>(episode); }));
  }
  for (int fd : clients) ::close(fd);
  listener->Close();
}

}  // namespace
}  // namespace Network
