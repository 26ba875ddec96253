#include "tcp_sock.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "net_manager_core.h"
#include "testing/net_test_log.h"
#include "base_testing/wait_until.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "base/string_utils.h"

namespace {

using namespace Network;
using testing_support::WaitUntil;

// Records every callback.
class Owner : public ITcpSockManager {
 public:
  void OnConnect(ITcpSock*) override {
    os::MutexLock lock(mutex);
    connectThread = std::this_thread::get_id();
    ++connects;  // after the thread id, so a test that sees the count also sees the id
  }
  void OnDataReceived(ITcpSock*, std::shared_ptr<Packet> packet) override {
    os::MutexLock lock(mutex);
    data.append(packet->Vector().begin(), packet->Vector().end());
  }
  void OnError(ITcpSock*, const ErrInfo& err) override {
    os::MutexLock lock(mutex);
    errors.push_back(err.GetText());
  }
  void OnClose(ITcpSock*, const ErrInfo& err) override {
    os::MutexLock lock(mutex);
    closes.push_back(err.GetText());
    closeCodes.push_back(err.GetCode());
    dataAtClose = data.size();
  }
  size_t DataSize() {
    os::MutexLock lock(mutex);
    return data.size();
  }
  size_t CloseCount() {
    os::MutexLock lock(mutex);
    return closes.size();
  }

  os::Mutex mutex;
  std::atomic<int> connects{0};
  std::thread::id connectThread;
  std::string data;
  size_t dataAtClose = 0;
  std::vector<std::wstring> errors;
  std::vector<std::wstring> closes;
  std::vector<uint32_t> closeCodes;
};

// A plain POSIX listener on 127.0.0.1.
struct Peer {
  int listener = -1;
  int conn = -1;
  explicit Peer(int rcvbuf = 0) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (rcvbuf) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 4);
  }
  ~Peer() {
    if (conn >= 0) close(conn);
    if (listener >= 0) close(listener);
  }
  SockAddr Addr() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    return SockAddr(L"127.0.0.1", ntohs(a.sin_port));
  }
  void Accept() { conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
  std::string ReadExactly(size_t n) {
    std::string out;
    char buf[65536];
    while (out.size() < n) {
      ssize_t r = recv(conn, buf, std::min(sizeof buf, n - out.size()), 0);
      if (r <= 0) break;
      out.append(buf, static_cast<size_t>(r));
    }
    return out;
  }
  void Reset() {
    linger lg{1, 0};
    setsockopt(conn, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    close(conn);
    conn = -1;
  }
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// Writes every byte to a plain socket; false when the peer's side went away first.
bool SendAll(int fd, const std::string& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

// A socket of the manager connected to the peer for the owner (its OnConnect counted).
template <class O>
std::shared_ptr<ITcpSock> ConnectedOwner(NetManagerCore& manager, Peer& peer, const std::shared_ptr<O>& owner,
                                         TcpSockParams p = {}) {
  auto s = manager.CreateTcpSock();
  p.RemoteAddr = peer.Addr();
  p.Manager = owner;
  EXPECT_TRUE(s->Open(p).IsOk());
  peer.Accept();
  EXPECT_TRUE(WaitUntil([&] { return owner->connects == 1; }));
  return s;
}

struct TcpTest : ::testing::Test {
  std::shared_ptr<testing_support::FakeProcessLog> log = net_testing::MakeLog(false);
  std::unique_ptr<NetManagerCore> manager =
      std::make_unique<NetManagerCore>(L"T", true, false, NetManagerOptions{log});
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();

  TcpSockParams Params(const SockAddr& remote) {
    TcpSockParams p;
    p.RemoteAddr = remote;
    p.Manager = owner;
    return p;
  }
  // An open, connected socket with the peer's side accepted.
  std::shared_ptr<ITcpSock> Connected(Peer& peer, TcpSockParams p) {
    auto s = manager->CreateTcpSock();
    EXPECT_TRUE(s->Open(p).IsOk());
    peer.Accept();
    EXPECT_TRUE(WaitUntil([&] { return s->GetState() == ITcpSock::Connected; }));
    return s;
  }
  void TearDown() override { manager->Stop(); }
};

TEST_F(TcpTest, ConnectsOnceOnTheServiceThreadAndDeliversInOrder) {
  Peer peer;
  auto s = Connected(peer, Params(peer.Addr()));
  EXPECT_TRUE(WaitUntil([&] { return owner->connects == 1; }));
  EXPECT_NE(owner->connectThread, std::this_thread::get_id());
  EXPECT_EQ(manager->GetNumSockets(), 1u);

  // 20000 bytes queue as 8192, 8192 and 3616 while the service thread is held off.
  std::string bytes = Pattern(20000);
  {
    std::lock_guard<NamedMutex> hold(dynamic_cast<TcpSock&>(*s).GetMutex());
    EXPECT_TRUE(s->Send(bytes.data(), bytes.size()).IsOk());
    EXPECT_EQ(s->GetPendingOutputCount(), 3u);
  }
  EXPECT_EQ(peer.ReadExactly(20000), bytes);
  EXPECT_TRUE(s->Send(bytes.data(), 0).IsOk());

  ASSERT_EQ(send(peer.conn, "pong", 4, 0), 4);
  EXPECT_TRUE(WaitUntil([&] { return owner->DataSize() == 4; }));
  EXPECT_EQ(owner->data, "pong");
  EXPECT_EQ(owner->connects, 1);
  s->Close();
  EXPECT_EQ(manager->GetNumSockets(), 0u);
  EXPECT_EQ(owner->CloseCount(), 0u);  // a socket closed by its owner reports nothing
}

TEST_F(TcpTest, BlockedSendKeepsTheRestAtTheHeadOfTheQueue) {
  Peer peer(4096);  // small buffers fill fast
  auto s = Connected(peer, Params(peer.Addr()));
  const size_t total = 4 * 1024 * 1024;
  std::string bytes = Pattern(total);
  ASSERT_TRUE(s->Send(bytes.data(), bytes.size()).IsOk());
  // The peer does not read: sending stops with data left in the queue.
  size_t pending = 0;
  ASSERT_TRUE(WaitUntil([&] {
    size_t before = s->GetPendingOutputCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pending = s->GetPendingOutputCount();
    return pending != 0 && pending == before;
  }));
  EXPECT_EQ(peer.ReadExactly(total), bytes);  // nothing lost or reordered
  EXPECT_TRUE(WaitUntil([&] { return s->GetPendingOutputCount() == 0; }));
}

TEST_F(TcpTest, SendTextsBeforeConnectAndAfterClose) {
  Peer live;
  auto s = manager->CreateTcpSock();
  // Hold the socket so the connect cannot complete before the first send.
  {
    std::lock_guard<NamedMutex> hold(dynamic_cast<TcpSock&>(*s).GetMutex());
    ASSERT_TRUE(s->Open(Params(live.Addr())).IsOk());
    ErrInfo early = s->Send("x", 1);
    EXPECT_EQ(early.GetText(), L"TCP send failure : Socket is not connected yet");
    EXPECT_TRUE(early.IsChecked());
    EXPECT_EQ(s->GetPendingOutputCount(), 0u);
  }
  EXPECT_TRUE(log->Contains(L"send failure; socket is not connected yet"));
  s->Close();
  ErrInfo late = s->Send("x", 1);
  EXPECT_EQ(late.GetText(), L"TCP send failure : Socket is not open");
  EXPECT_TRUE(late.IsChecked());
  EXPECT_EQ(s->GetState(), ITcpSock::Disconnected);

  ErrInfo noAddr = s->Open(Params(SockAddr()));
  EXPECT_EQ(noAddr.GetText(), L"outgoing TCP connection: undefined address");
  noAddr.SetChecked();
  EXPECT_FALSE(s->IsOpen());
}

TEST_F(TcpTest, RefusedConnectClosesWithoutConnect) {
  SockAddr closedPort;
  {
    Peer gone;
    closedPort = gone.Addr();
  }
  auto s = manager->CreateTcpSock();
  ASSERT_TRUE(s->Open(Params(closedPort)).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return owner->CloseCount() == 1; }));
  EXPECT_EQ(owner->closes[0], L"TCP socket disconnected");
  EXPECT_EQ(owner->closeCodes[0], static_cast<uint32_t>(ECONNREFUSED)) << "the close says why";
  EXPECT_EQ(owner->connects, 0);
  EXPECT_FALSE(s->IsOpen());
  EXPECT_EQ(manager->GetNumSockets(), 0u);
}

// Why the socket closed itself stays with it until the next Open, for an owner that closes it before
// that notice arrives; the kept copy has no duty to report (the notice has it), and a socket with no
// owner to tell keeps none.
TEST_F(TcpTest, TheFirstNoticeStaysUntilTheNextOpen) {
  SockAddr closedPort;
  {
    Peer gone;
    closedPort = gone.Addr();
  }
  auto s = manager->CreateTcpSock();
  EXPECT_FALSE(s->GetCloseNotice().has_value());
  ASSERT_TRUE(s->Open(Params(closedPort)).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return owner->CloseCount() == 1; }));
  std::optional<ErrInfo> notice = s->GetCloseNotice();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->GetCode(), static_cast<uint32_t>(ECONNREFUSED));
  EXPECT_EQ(notice->GetText(), owner->closes[0]);
  EXPECT_TRUE(notice->IsChecked());
  Peer live;
  ASSERT_TRUE(s->Open(Params(live.Addr())).IsOk());
  EXPECT_FALSE(s->GetCloseNotice().has_value());
  s->Close();

  auto unowned = manager->CreateTcpSock();
  TcpSockParams nobody = Params(closedPort);
  nobody.Manager.reset();
  ASSERT_TRUE(unowned->Open(nobody).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return !unowned->IsOpen(); }));
  EXPECT_FALSE(unowned->GetCloseNotice().has_value());
}

// Connected and reset before the service thread saw the connect: the kernel reports both at once,
// as a failed connect, and the reset's error must still reach the owner.
TEST_F(TcpTest, AResetBeforeTheConnectIsHandledCarriesTheSocketError) {
  manager->Stop();
  manager = std::make_unique<NetManagerCore>(L"T", false, false, NetManagerOptions{log});
  Peer peer;
  auto s = manager->CreateTcpSock();
  ASSERT_TRUE(s->Open(Params(peer.Addr())).IsOk());
  peer.Accept();
  ASSERT_GE(peer.conn, 0);
  peer.Reset();
  pollfd p{dynamic_cast<TcpSock&>(*s).GetSocket(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);  // poll leaves the socket error in place
  ASSERT_TRUE(p.revents & POLLERR);
  manager->Start();
  ASSERT_TRUE(WaitUntil([&] { return owner->CloseCount() == 1; }));
  EXPECT_EQ(owner->closes[0], L"TCP socket disconnected");
  EXPECT_EQ(owner->closeCodes[0], static_cast<uint32_t>(ECONNRESET));
  EXPECT_FALSE(s->IsOpen());
}

// An error queued for an owner reaches nobody when the owner closes the socket or lets go of it
// first, and then writes no line; the same for one reported once the owner has done so (a socket
// whose connect failed while its owner closed it); one the owner hears stays the owner's to report.
TEST_F(TcpTest, AQueuedErrorWritesALineOnlyWhenItsOwnerHearsAndDropsIt) {
  manager->Stop();
  manager = std::make_unique<NetManagerCore>(L"T", false, false, NetManagerOptions{log});  // nothing delivers
  auto processLog = net_testing::MakeLog(false);
  cmn::SetProcessLog(processLog);
  const auto queue = [](ITcpSock& s, const wchar_t* why) {
    auto& sock = dynamic_cast<TcpSock&>(s);
    for (const wchar_t* kind : {L"close", L"error"}) {
      ErrInfo err = ERR_INFO_HERE("test");
      err.SetErrorText(std::wstring(why) + L" " + kind);
      if (kind[0] == L'c')
        sock.ReportClose(err);
      else
        sock.ReportError(err);
    }
  };
  Peer peer;
  auto closed = manager->CreateTcpSock();
  ASSERT_TRUE(closed->Open(Params(peer.Addr())).IsOk());
  queue(*closed, L"closed first");
  closed->Close();

  auto heldBy = std::make_shared<Owner>();
  TcpSockParams params = Params(peer.Addr());
  params.Manager = heldBy;
  auto letGo = manager->CreateTcpSock();
  ASSERT_TRUE(letGo->Open(params).IsOk());
  queue(*letGo, L"let go");
  heldBy.reset();
  dynamic_cast<TcpSock&>(*letGo).DeliverNotifications();

  auto closedBefore = manager->CreateTcpSock();
  ASSERT_TRUE(closedBefore->Open(Params(peer.Addr())).IsOk());
  closedBefore->Close();
  queue(*closedBefore, L"after the close");

  auto goneBefore = std::make_shared<Owner>();
  TcpSockParams goneParams = Params(peer.Addr());
  goneParams.Manager = goneBefore;
  auto letGoBefore = manager->CreateTcpSock();
  ASSERT_TRUE(letGoBefore->Open(goneParams).IsOk());
  goneBefore.reset();
  queue(*letGoBefore, L"after letting go");

  auto heard = manager->CreateTcpSock();
  ASSERT_TRUE(heard->Open(Params(peer.Addr())).IsOk());
  queue(*heard, L"heard");
  dynamic_cast<TcpSock&>(*heard).DeliverNotifications();
  EXPECT_EQ(owner->CloseCount(), 1u);

  EXPECT_EQ(processLog->Count(L"closed first"), 0) << cmn::WideToUtf8(processLog->Dump());
  EXPECT_EQ(processLog->Count(L"let go"), 0) << cmn::WideToUtf8(processLog->Dump());
  EXPECT_EQ(processLog->Count(L"after the close"), 0) << cmn::WideToUtf8(processLog->Dump());
  EXPECT_EQ(processLog->Count(L"after letting go"), 0) << cmn::WideToUtf8(processLog->Dump());
  EXPECT_EQ(processLog->Count(L"Error: heard close"), 1) << cmn::WideToUtf8(processLog->Dump());
  EXPECT_EQ(processLog->Count(L"Error: heard error"), 1) << cmn::WideToUtf8(processLog->Dump());
  for (auto& s : {closed, letGo, closedBefore, letGoBefore, heard}) s->Close();
  cmn::SetProcessLog(nullptr);
}

TEST_F(TcpTest, PeerCloseAfterLastMessageDeliversTheMessage) {
  Peer peer;
  auto s = Connected(peer, Params(peer.Addr()));
  ASSERT_EQ(send(peer.conn, "last words", 10, 0), 10);
  close(peer.conn);
  peer.conn = -1;
  ASSERT_TRUE(WaitUntil([&] { return owner->CloseCount() == 1; }));
  EXPECT_EQ(owner->data, "last words");
  EXPECT_EQ(owner->dataAtClose, 10u);
  // Either the read loop meets the end of the stream or the close event follows the data.
  EXPECT_TRUE(owner->closes[0] == L"TCP socket disconnected; read shutdown detected" ||
              owner->closes[0] == L"TCP socket disconnected")
      << owner->closes[0].c_str();
}

TEST_F(TcpTest, PeerResetIsAReadErrorAndSendsNeverRaiseSigpipe) {
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);  // a SIGPIPE would end the test program
  Peer peer;
  auto s = Connected(peer, Params(peer.Addr()));
  peer.Reset();
  ASSERT_TRUE(WaitUntil([&] { return owner->CloseCount() == 1; }));
  EXPECT_EQ(owner->closes[0], L"TCP socket disconnected; read error detected");
  EXPECT_EQ(owner->closeCodes[0], static_cast<uint32_t>(ECONNRESET));
  EXPECT_TRUE(log->Contains(L"receive error : errno == 104"));

  // A send into a broken connection fails quietly instead of raising SIGPIPE.
  Peer peer2;
  owner = std::make_shared<Owner>();
  auto s2 = Connected(peer2, Params(peer2.Addr()));
  std::string bytes = Pattern(65536);
  {
    std::lock_guard<NamedMutex> hold(dynamic_cast<TcpSock&>(*s2).GetMutex());
    shutdown(peer2.conn, SHUT_RDWR);
    peer2.Reset();
    for (int i = 0; i < 8; ++i) s2->Send(bytes.data(), bytes.size());
  }
  EXPECT_TRUE(WaitUntil([&] { return !s2->IsOpen(); }));
  sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(TcpTest, OpenOnAnOpenSocketKeepsItsStateAndReopenServicesAgain) {
  Peer peer;
  auto s = Connected(peer, Params(peer.Addr()));
  ASSERT_TRUE(WaitUntil([&] { return owner->connects == 1; }));
  auto other = std::make_shared<Owner>();
  {
    std::lock_guard<NamedMutex> hold(dynamic_cast<TcpSock&>(*s).GetMutex());
    ASSERT_TRUE(s->Send("abc", 3).IsOk());
    TcpSockParams p;
    p.RemoteAddr = SockAddr(L"127.0.0.1", 9);
    p.Manager = other;
    ErrInfo again = s->Open(p);
    EXPECT_EQ(again.GetText(), L"outgoing TCP connection: can not open socket");
    again.SetChecked();
    EXPECT_TRUE(s->GetParams().RemoteAddr == peer.Addr());
    EXPECT_EQ(s->GetParams().Manager.lock(), owner);
    EXPECT_EQ(s->GetPendingOutputCount(), 1u);
  }
  EXPECT_EQ(peer.ReadExactly(3), "abc");

  s->Close();
  EXPECT_EQ(manager->GetNumSockets(), 0u);
  Peer peer2;
  ASSERT_TRUE(s->Open(Params(peer2.Addr())).IsOk());
  EXPECT_EQ(manager->GetNumSockets(), 1u);
  peer2.Accept();
  EXPECT_TRUE(WaitUntil([&] { return owner->connects == 2; }));
}

// Bytes delivered per socket, in order of delivery.
class Journal {
 public:
  class Owner : public ITcpSockManager {
   public:
    Owner(Journal& journal, char tag) : journal_(journal), tag_(tag) {}
    void OnConnect(ITcpSock*) override {}
    void OnDataReceived(ITcpSock*, std::shared_ptr<Packet> packet) override { journal_.Add(tag_, packet->Size()); }
    void OnError(ITcpSock*, const ErrInfo&) override {}

   private:
    Journal& journal_;
    char tag_;
  };
  void Add(char tag, size_t bytes) {
    os::MutexLock lock(mutex_);
    entries_.emplace_back(tag, bytes);
  }
  size_t Total(char tag) {
    os::MutexLock lock(mutex_);
    size_t n = 0;
    for (auto& [t, bytes] : entries_) n += t == tag ? bytes : 0;
    return n;
  }
  // Bytes of `tag` delivered before the first delivery of `other`.
  size_t Before(char tag, char other) {
    os::MutexLock lock(mutex_);
    size_t n = 0;
    for (auto& [t, bytes] : entries_) {
      if (t == other) break;
      n += t == tag ? bytes : 0;
    }
    return n;
  }

 private:
  os::Mutex mutex_;
  std::vector<std::pair<char, size_t>> entries_;
};

TEST_F(TcpTest, FloodedSocketLeavesTheOthersOfItsThreadTheirTurn) {
  Journal journal;
  auto floodOwner = std::make_shared<Journal::Owner>(journal, 'F');
  auto quietOwner = std::make_shared<Journal::Owner>(journal, 'Q');
  Peer floodPeer, quietPeer;
  TcpSockParams p = Params(floodPeer.Addr());
  p.Manager = floodOwner;
  auto flooded = Connected(floodPeer, p);  // made first: served first in a pass
  p = Params(quietPeer.Addr());
  p.Manager = quietOwner;
  auto quiet = Connected(quietPeer, p);

  int big = 4 << 20;
  setsockopt(dynamic_cast<TcpSock&>(*flooded).GetSocket(), SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  setsockopt(floodPeer.conn, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  const std::string chunk = Pattern(65536);
  size_t queued = 0;
  {
    // The service thread stops at the flooded socket while the kernel buffers fill up.
    std::lock_guard<NamedMutex> hold(dynamic_cast<TcpSock&>(*flooded).GetMutex());
    while (queued < (6u << 20)) {
      ssize_t n = send(floodPeer.conn, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        queued += static_cast<size_t>(n);
        continue;
      }
      pollfd pf{floodPeer.conn, POLLOUT, 0};
      if (poll(&pf, 1, 50) != 1) break;  // the buffers are full
    }
    ASSERT_EQ(send(quietPeer.conn, "q", 1, 0), 1);
    manager->Wake();
  }
  ASSERT_GT(queued, 4 * TcpSock::kMaxReadBytesPerPass) << "kernel buffers too small to show the bound";
  ASSERT_TRUE(WaitUntil([&] { return journal.Total('Q') == 1 && journal.Total('F') == queued; }));
  // The quiet byte is seen by the wait after the held pass, so it is served within two passes; each
  // pass takes at most its share of the flood plus the chunk that crossed the bound.
  EXPECT_LE(journal.Before('F', 'Q'), 2 * (TcpSock::kMaxReadBytesPerPass + 8192));
}

}  // namespace

namespace {

TEST(TcpPostProcessing, ChunksReachTheOwnerInOrderFromThePostThread) {
  auto log = net_testing::MakeLog(false);
  NetManagerCore manager(L"P", true, true, NetManagerOptions{log});
  auto owner = std::make_shared<Owner>();
  Peer peer;
  TcpSockParams p;
  p.RecvPacketSize = 1000;  // many chunks
  auto s = ConnectedOwner(manager, peer, owner, p);
  std::string bytes = Pattern(200000);
  ASSERT_TRUE(SendAll(peer.conn, bytes));
  ASSERT_TRUE(WaitUntil([&] { return owner->DataSize() == bytes.size(); }));
  EXPECT_EQ(owner->data, bytes);
  s->Close();
  manager.Stop();
}

}  // namespace

namespace {

// Counts every block of kUnitBytes as a unit handed on and keeps what the pass's bound leaves over.
// Each pass past the first is a round trip between threads: counted per byte, the stream took
// thousands of them, more than a machine with every core busy serves in the wait's bound.
class CountingOwner : public Owner {
 public:
  static constexpr size_t kUnitBytes = 64;

  void OnDataReceived(ITcpSock* socket, std::shared_ptr<Packet> packet) override {
    kept.append(packet->Vector().begin(), packet->Vector().end());
    if (!holding) holding = HandOn(socket);
  }
  bool OnReceiveHeld(ITcpSock* socket) override {
    ++heldCalls;
    holding = HandOn(socket);
    return holding;
  }
  // True while bytes are kept.
  bool HandOn(ITcpSock* socket) {
    size_t n = 0;
    size_t units = 0;
    while (n < kept.size()) {
      n = std::min(n + kUnitBytes, kept.size());
      ++units;
      if (!socket->CountReceivedUnits(1)) break;
    }
    {
      std::lock_guard lock(mutex);
      data.append(kept, 0, n);
    }
    largestCall = std::max(largestCall, units);
    kept.erase(0, n);
    return !kept.empty();
  }
  std::string kept;
  bool holding = false;
  size_t largestCall = 0;
  size_t heldCalls = 0;
};

// An owner that counts what it hands on gets at most the bound per pass, keeps the rest, and is
// called again for it; nothing is lost or reordered, with or without a post-processing thread.
// Without the hold, the first call would take all that one read brought.
TEST(TcpUnitBound, AnOwnerThatCountsUnitsIsCalledAgainForWhatItKept) {
  for (const bool postProcessing : {false, true}) {
    SCOPED_TRACE(postProcessing ? "post-processing thread" : "service thread");
    auto log = net_testing::MakeLog(false);
    NetManagerCore manager(L"U", true, postProcessing, NetManagerOptions{log});
    auto owner = std::make_shared<CountingOwner>();
    Peer peer;
    auto s = ConnectedOwner(manager, peer, owner);
    const std::string bytes = Pattern(100000);
    ASSERT_TRUE(SendAll(peer.conn, bytes));
    ASSERT_TRUE(WaitUntil([&] { return owner->DataSize() == bytes.size(); }));
    s->Close();
    manager.Stop();
    EXPECT_EQ(owner->data, bytes);
    EXPECT_GT(owner->heldCalls, 0u);
    // Passes are counted on the service thread: there a call is bounded exactly.
    if (!postProcessing) {
      EXPECT_LE(owner->largestCall, ITcpSock::kMaxReceivedUnitsPerPass);
      EXPECT_GE(owner->heldCalls,
                bytes.size() / CountingOwner::kUnitBytes / ITcpSock::kMaxReceivedUnitsPerPass / 2);
    }
  }
}

}  // namespace

namespace {

// Pauses its socket at the first chunk, as a link does that must wait for memory shared with others.
class PausingOwner : public Owner {
 public:
  void OnDataReceived(ITcpSock* socket, std::shared_ptr<Packet> packet) override {
    if (chunks.fetch_add(1) == 0) socket->PauseReceive();
    Owner::OnDataReceived(socket, std::move(packet));
  }
  bool OnReceiveHeld(ITcpSock*) override {
    heldCalls.fetch_add(1);
    return false;  // keeps nothing
  }
  std::atomic<size_t> chunks{0};
  std::atomic<size_t> heldCalls{0};
};

// A paused socket reads nothing beyond the pass it paused in (with a post-processing thread: beyond
// the passes already queued to the owner) and makes no held call (its thread
// does not spin for it) until it is resumed; then a held call comes before any new data, and the
// stream arrives whole and in order.
TEST(TcpPause, APausedSocketReadsNothingUntilResumed) {
  for (const bool postProcessing : {false, true}) {
    SCOPED_TRACE(postProcessing ? "post-processing thread" : "service thread");
    auto log = net_testing::MakeLog(false);
    NetManagerCore manager(L"P", true, postProcessing, NetManagerOptions{log});
    auto owner = std::make_shared<PausingOwner>();
    Peer peer;
    auto s = ConnectedOwner(manager, peer, owner);
    const std::string bytes = Pattern(1 << 20);
    std::thread sender([&] { SendAll(peer.conn, bytes); });
    ASSERT_TRUE(WaitUntil([&] { return owner->chunks.load() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // what must not happen meanwhile
    if (!postProcessing) {
      EXPECT_LE(owner->DataSize(), ITcpSock::kMaxReadBytesPerPass + TcpSockParams().RecvPacketSize);
    } else {
      // Passes read before the owner's first chunk reached it are already queued to it; past those,
      // nothing more is read.
      const size_t settled = owner->DataSize();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_EQ(owner->DataSize(), settled);
      EXPECT_LT(settled, bytes.size());
    }
    EXPECT_EQ(owner->heldCalls.load(), 0u);

    s->ResumeReceive();
    ASSERT_TRUE(WaitUntil([&] { return owner->DataSize() == bytes.size(); }));
    sender.join();
    EXPECT_EQ(owner->heldCalls.load(), 1u);
    s->Close();
    manager.Stop();
    EXPECT_EQ(owner->data, bytes);
  }
}

}  // namespace
