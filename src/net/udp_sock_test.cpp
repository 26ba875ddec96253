/*
 * Tests the datagram socket over loopback against a raw peer socket: delivery, oversize reports,
 * buffer size, the send queue, fairness between sockets and Close during callbacks. Callbacks
 * arrive on the manager's threads, so receivers record under their own mutex and the tests poll
 * with WaitUntil. Where a result depends on what one pass finds, the test holds the socket's
 * mutex, which stalls the service thread until everything is queued. Each manager is stopped
 * before the test ends, and two tests rely on that stop to know that no late callback can follow.
 */
#include "udp_sock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "net_manager_core.h"
#include "testing/net_test_log.h"
#include "testing/udp_peer.h"
#include "base_testing/fake_clock.h"
#include "base_testing/wait_until.h"
#include "base/mutex.h"

namespace {

using namespace Network;
using testing_support::WaitUntil;

// Records what the callbacks bring. They run on a manager thread while the test reads, so the
// public fields must be read with the mutex held once the socket is open; the two count methods
// take it themselves and must not be called with it held.
class Receiver : public IUdpReceiver {
 public:
  void OnDataReceived(IUdpSock*, std::unique_ptr<Packet>&& packet, const SockAddr& sender) override {
    os::MutexLock lock(mutex);
    datagrams.emplace_back(std::string(packet->Vector().begin(), packet->Vector().end()), sender);
  }
  void OnError(IUdpSock*, ErrInfo err) override {
    os::MutexLock lock(mutex);
    errors.push_back(err.GetText());
    err.SetChecked();
  }
  // Called for every oversize datagram, unlike OnError, which is limited to one report a period.
  // Tests count here to know that all of them were handled.
  void OnDatagramDropped(IUdpSock*, const SockAddr& sender, size_t length) override {
    os::MutexLock lock(mutex);
    dropped.emplace_back(sender, length);
  }
  size_t DroppedCount() {
    os::MutexLock lock(mutex);
    return dropped.size();
  }
  size_t Count() {
    os::MutexLock lock(mutex);
    return datagrams.size();
  }
  os::Mutex mutex;
  std::vector<std::pair<std::string, SockAddr>> datagrams;
  std::vector<std::wstring> errors;
  std::vector<std::pair<SockAddr, size_t>> dropped;
};

using Peer = net_testing::RawUdpPeer;

// Gives each test its own manager without a post thread. The log is declared before the manager
// because the manager's options take it.
struct UdpTest : ::testing::Test {
  std::shared_ptr<testing_support::FakeProcessLog> log = net_testing::MakeLog(false);
  std::unique_ptr<NetManagerCore> manager =
      std::make_unique<NetManagerCore>(L"U", true, false, NetManagerOptions{log});
  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
  void TearDown() override { manager->Stop(); }
  // RecvAddr and Receiver of the passed parameters are overwritten; the rest, such as queue size
  // or SyncSend, is kept.
  std::shared_ptr<IUdpSock> OpenBound(UdpSockParams p = {}) {
    auto s = manager->CreateUdpSock();
    p.RecvAddr = net_testing::FreeUdpLoopbackAddr();
    p.Receiver = receiver;
    ErrInfo err = s->Open(p);
    // An EXPECT, because the ASSERT macros return without a value and do not compile in a function
    // that returns one.
    EXPECT_TRUE(err.IsOk()) << err.ToString().c_str();
    return s;
  }
};

TEST_F(UdpTest, DeliversDatagramsWithTheirSenderAndSkipsBadOnes) {
  auto s = OpenBound();
  Peer peer;
  peer.SendBytes(s->GetRecvAddr(), "one");
  // Leaves no trace at all: the checks below find neither a delivery nor an entry in dropped for
  // it.
  peer.SendBytes(s->GetRecvAddr(), "");                      // dropped
  peer.SendBytes(s->GetRecvAddr(), std::string(1473, 'x'));  // too long: dropped and reported
  peer.SendBytes(s->GetRecvAddr(), "two");
  // "two" was sent last, so its arrival shows that the datagrams before it have been read and the
  // lists can be compared.
  ASSERT_TRUE(WaitUntil([&] { return receiver->Count() == 2; }));
  os::MutexLock lock(receiver->mutex);
  EXPECT_EQ(receiver->datagrams[0].first, "one");
  EXPECT_TRUE(receiver->datagrams[0].second == peer.Addr());
  EXPECT_EQ(receiver->datagrams[1].first, "two");
  ASSERT_EQ(receiver->errors.size(), 1u);
  EXPECT_EQ(receiver->errors[0],
            L"UDP socket: recv failed: 1473 bytes from " + peer.Addr().ToString() + L", more than 1472");
  ASSERT_EQ(receiver->dropped.size(), 1u);
  EXPECT_TRUE(receiver->dropped[0].first == peer.Addr());
  EXPECT_EQ(receiver->dropped[0].second, 1473u);
  EXPECT_TRUE(s->GetUdpSock()->IsOpen());
}

// The receive buffer asked for is what the socket gets, up to the system's maximum; none asked keeps
// the system's default (the kernel reports twice a size it was given).
TEST_F(UdpTest, TheReceiveBufferAskedForIsSetUpToTheSystemsMaximum) {
  // Gives 0 when the entry can't be read or parsed, which the ASSERT_GT below turns into a failure
  // for the maximum.
  const auto sysctl = [](const char* name) {
    FILE* f = fopen(name, "r");
    long value = 0;
    if (f) {
      if (fscanf(f, "%ld", &value) != 1) value = 0;
      fclose(f);
    }
    return value;
  };
  const long most = sysctl("/proc/sys/net/core/rmem_max"), usual = sysctl("/proc/sys/net/core/rmem_default");
  ASSERT_GT(most, 0);
  const auto bufferOf = [&](uint32_t asked) {
    UdpSockParams p;
    p.RecvBufferSize = asked;
    auto s = OpenBound(p);
    int size = 0;
    socklen_t length = sizeof size;
    EXPECT_EQ(getsockopt(s->GetUdpSock()->GetSocket(), SOL_SOCKET, SO_RCVBUF, &size, &length), 0);
    return long(size);
  };
  // The default is reported as it stands, without the doubling, because no size was set on the
  // socket.
  EXPECT_EQ(bufferOf(0), usual);
  // With a maximum of 212992, for example, the request for 1048576 is cut to 212992 and reported
  // as 425984; the 64 MiB request below then gives the same.
  EXPECT_EQ(bufferOf(1u << 20), 2 * std::min(most, 1L << 20));
  EXPECT_EQ(bufferOf(64u << 20), 2 * std::min(most, 64L << 20));
}

// A flood of oversize datagrams reaches the owner one by one but the log once a minute, and the
// datagrams behind them are still read.
TEST(UdpOversizeTest, ReportedOnceAMinuteWithTheCountOfTheRest) {
  // Declared before the manager, which keeps using its address, so it is destroyed after it.
  testing_support::FakeClock clock;
  NetManagerOptions options{net_testing::MakeLog(false)};
  options.clock = &clock;
  NetManagerCore manager(L"U", true, false, options);
  auto receiver = std::make_shared<Receiver>();
  auto s = manager.CreateUdpSock();
  UdpSockParams p;
  p.RecvAddr = net_testing::FreeUdpLoopbackAddr();
  p.Receiver = receiver;
  ASSERT_TRUE(s->Open(p).IsOk());
  Peer peer;
  // Lengths run from 1500 to 1519. The first is reported at once and starts the period; the other
  // 19 are only counted.
  for (int i = 0; i < 20; ++i) peer.SendBytes(s->GetRecvAddr(), std::string(1500 + i, 'x'));
  peer.SendBytes(s->GetRecvAddr(), "after");
  ASSERT_TRUE(WaitUntil([&] { return receiver->Count() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return receiver->DroppedCount() == 20; }));
  clock.Advance(std::chrono::seconds(59));
  // Still inside the period at 59 s, so it raises the unreported count from 19 to 20.
  peer.SendBytes(s->GetRecvAddr(), std::string(2000, 'x'));
  ASSERT_TRUE(WaitUntil([&] { return receiver->DroppedCount() == 21; }));
  clock.Advance(std::chrono::seconds(1));
  // At 60 s the period is over: this one is reported, together with the 20 counted since the first
  // report. Of 22 dropped datagrams, two reach OnError.
  peer.SendBytes(s->GetRecvAddr(), std::string(3000, 'x'));
  ASSERT_TRUE(WaitUntil([&] { return receiver->DroppedCount() == 22; }));
  {
    os::MutexLock lock(receiver->mutex);
    EXPECT_EQ(receiver->datagrams[0].first, "after");
    EXPECT_EQ(receiver->dropped[19].second, 1519u);
    ASSERT_EQ(receiver->errors.size(), 2u);
    EXPECT_EQ(receiver->errors[1], L"UDP socket: recv failed: 3000 bytes from " + peer.Addr().ToString() +
                                       L", more than 1472; 20 more such datagrams since the last report");
  }
  s->Close();
  manager.Stop();
}

TEST_F(UdpTest, QueuedSendOverflowsAtTheQueueSize) {
  UdpSockParams p;
  p.SyncSend = false;
  p.SendQueueSize = 100;
  Peer peer;
  p.SendAddr = peer.Addr();
  auto s = OpenBound(p);
  {
    // The service thread cannot drain while the socket is held.
    std::lock_guard<NamedMutex> hold(s->GetUdpSock()->GetMutex());
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(s->Send("d", 1, SockAddr()).IsOk()) << i;
    // The ring takes exactly SendQueueSize items, so the 101st is refused. The call passes an
    // empty destination, yet the error names the default SendAddr that would have been used.
    ErrInfo err = s->Send("d", 1, SockAddr());
    EXPECT_EQ(err.GetText().substr(0, 32), L"UDP socket: Send buffer overflow");
    EXPECT_NE(err.GetText().find(L"dest = '" + peer.Addr().ToString() + L"'"), std::wstring::npos);
    err.SetChecked();
  }
  char buf[8];
  // The accepted hundred are sent once the lock is free; the refused send has not damaged the
  // queue.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(recv(peer.Fd(), buf, sizeof buf, 0), 1) << i;
}

TEST_F(UdpTest, SendWithoutAnyAddressFails) {
  // Direct and queued sends take different paths, and both must refuse before anything is sent.
  for (bool sync : {true, false}) {
    UdpSockParams p;
    p.SyncSend = sync;
    auto s = manager->CreateUdpSock();
    ASSERT_TRUE(s->Open(p).IsOk());
    ErrInfo err = s->Send("d", 1, SockAddr());
    EXPECT_EQ(err.GetText().substr(0, 34), L"UDP socket: send address undefined");
    EXPECT_NE(err.GetText().find(L"self = 'empty', dest = 'empty'"), std::wstring::npos);
    err.SetChecked();
    s->Close();
    // A valid destination this time, so the closed socket is the only reason left for the refusal.
    ErrInfo closed = s->Send("d", 1, SockAddr(L"127.0.0.1", 9));
    EXPECT_EQ(closed.GetText().substr(0, 14), L"Invalid socket");
    closed.SetChecked();
    ErrInfo addr = s->SetSendAddr(SockAddr(L"127.0.0.1", 9));
    EXPECT_EQ(addr.GetText(), L"UDP socket: Invalid socket");
    addr.SetChecked();
  }
}

TEST_F(UdpTest, OpenOnAnOpenSocketFailsAndKeepsItsParameters) {
  auto s = OpenBound();
  // A copy, not a reference: GetRecvAddr returns a reference to the socket's own parameters, and
  // comparing that with itself would hide an overwrite.
  SockAddr bound = s->GetRecvAddr();
  UdpSockParams p;
  p.RecvAddr = net_testing::FreeUdpLoopbackAddr();
  ErrInfo err = s->Open(p);
  EXPECT_FALSE(err.IsOk());
  err.SetChecked();
  EXPECT_TRUE(s->GetRecvAddr() == bound);
  Peer peer;
  peer.SendBytes(bound, "still here");
  EXPECT_TRUE(WaitUntil([&] { return receiver->Count() == 1; }));
}

// CPU time of all threads of the process, so a spinning service thread counts even while the test
// thread sleeps.
double ProcessCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST_F(UdpTest, UnboundSocketThatNeverReadsStaysIdle) {
  Peer peer;
  UdpSockParams p;
  p.SendAddr = peer.Addr();
  p.Receiver = receiver;
  auto s = manager->CreateUdpSock();
  ASSERT_TRUE(s->Open(p).IsOk());
  ASSERT_TRUE(s->Send("hello", 5, SockAddr()).IsOk());  // gives it a port
  // Filled by recvfrom with the port the system chose at the first send; the socket has no
  // RecvAddr to ask for.
  SockAddr from;
  socklen_t len = SockAddr::Length();
  char buf[16];
  ASSERT_EQ(recvfrom(peer.Fd(), buf, sizeof buf, 0, from.Get(), &len), 5);
  peer.SendBytes(from, "unread");  // readable from now on, but the socket never reads
  // Lets the work caused by the sends settle before the measurement starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double before = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  double used = ProcessCpuSeconds() - before;
  // A thread that polled a readable socket without reading it would use close to 2 s of CPU in
  // this window; 0.5 s leaves room for a slow machine.
  EXPECT_LT(used, 0.5) << "the service thread spins";
  EXPECT_EQ(receiver->Count(), 0u);
}

// Which socket delivered, in order.
class Journal : public IUdpReceiver {
 public:
  void OnDataReceived(IUdpSock* socket, std::unique_ptr<Packet>&&, const SockAddr&) override {
    os::MutexLock lock(mutex_);
    order_.push_back(socket);
  }
  void OnError(IUdpSock*, ErrInfo err) override { err.SetChecked(); }
  std::vector<IUdpSock*> Order() {
    os::MutexLock lock(mutex_);
    return order_;
  }

 private:
  os::Mutex mutex_;
  std::vector<IUdpSock*> order_;
};

TEST_F(UdpTest, FloodedSocketLeavesTheOthersOfItsThreadTheirTurn) {
  auto journal = std::make_shared<Journal>();
  UdpSockParams p;
  p.Receiver = journal;
  p.RecvAddr = net_testing::FreeUdpLoopbackAddr();
  auto flooded = manager->CreateUdpSock();  // made first: served first in a pass
  ASSERT_TRUE(flooded->Open(p).IsOk());
  p.RecvAddr = net_testing::FreeUdpLoopbackAddr();
  auto quiet = manager->CreateUdpSock();
  ASSERT_TRUE(quiet->Open(p).IsOk());
  int big = 4 << 20;
  // Asks for 4 MiB, which the system may cut to its maximum, so that the flood fits in the
  // kernel's buffer while nobody reads. A lost datagram would make the wait for the full count
  // fail.
  setsockopt(flooded->GetUdpSock()->GetSocket(), SOL_SOCKET, SO_RCVBUF, &big, sizeof big);

  // Four full passes, 256 datagrams. Without the limit per pass all 256 could come before the
  // quiet one.
  constexpr size_t kFlood = 4 * UdpSock::kMaxDatagramsPerPass;
  Peer peer;
  {
    // The service thread stops at the flooded socket until everything is queued.
    std::lock_guard<NamedMutex> hold(flooded->GetUdpSock()->GetMutex());
    for (size_t i = 0; i < kFlood; ++i) peer.SendBytes(flooded->GetRecvAddr(), "flood");
    peer.SendBytes(quiet->GetRecvAddr(), "ping");
    manager->Wake();
  }
  ASSERT_TRUE(WaitUntil([&] { return journal->Order().size() == kFlood + 1; }));
  auto order = journal->Order();
  // The quiet datagram is seen by the wait after the held pass, so it is served within two passes.
  size_t floodBeforeQuiet = std::find(order.begin(), order.end(), quiet.get()) - order.begin();
  // At most 2 * 64 = 128 flood datagrams may come first.
  EXPECT_LE(floodBeforeQuiet, 2 * UdpSock::kMaxDatagramsPerPass);
}

}  // namespace

namespace {

TEST(UdpPostProcessing, DatagramsReachTheReceiverFromThePostThread) {
  auto log = net_testing::MakeLog(false);
  NetManagerCore manager(L"P", true, true, NetManagerOptions{log});
  auto receiver = std::make_shared<Receiver>();
  auto s = manager.CreateUdpSock();
  UdpSockParams p;
  p.RecvAddr = net_testing::FreeUdpLoopbackAddr();
  p.Receiver = receiver;
  ASSERT_TRUE(s->Open(p).IsOk());
  Peer peer;
  for (int i = 0; i < 50; ++i) peer.SendBytes(p.RecvAddr, std::to_string(i));
  ASSERT_TRUE(WaitUntil([&] { return receiver->Count() == 50; }));
  {
    // Not held across Close: Close waits for a callback in progress, which takes this lock.
    os::MutexLock lock(receiver->mutex);
    // Checks order as well as count: handing over to the post thread must not reorder datagrams.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(receiver->datagrams[i].first, std::to_string(i));
  }
  s->Close();
  manager.Stop();
}

TEST(UdpMulticast, BindsTheAnyAddressWithTheGroupPort) {
  auto log = net_testing::MakeLog(false);
  NetManager manager(L"M", true, false, NetManagerOptions{log});
  auto s = manager.CreateUdpSock();
  UdpSockParams p;
  p.Multicast = true;
  // Only the port is taken from the loopback address; the group address is what the socket joins.
  p.RecvAddr = SockAddr(L"239.1.2.3", net_testing::FreeUdpLoopbackAddr().GetPort());
  ErrInfo err = s->Open(p);
  if (!err.IsOk()) {
    // No multicast route on the loopback-only test machine: the join is what fails.
    EXPECT_EQ(err.GetText(), L"UDP socket: setsockopt SO_MULTICAST failed");
    err.SetChecked();
    // A failed join must not leave a half-open socket behind.
    EXPECT_FALSE(s->GetUdpSock()->IsOpen());
  } else {
    SockAddr local;
    socklen_t len = SockAddr::Length();
    getsockname(s->GetUdpSock()->GetSocket(), local.Get(), &len);
    // The socket is bound to the any address, not to the group, but keeps the group's port.
    EXPECT_EQ(local.AddrToString(), L"0.0.0.0");
    EXPECT_EQ(local.GetPort(), p.RecvAddr.GetPort());
  }
  manager.Stop();
}

// Runs a hook in every callback, after recording the datagram.
class HookReceiver : public Receiver {
 public:
  void OnDataReceived(IUdpSock* socket, std::unique_ptr<Packet>&& packet, const SockAddr& sender) override {
    // The recording lock is released when this returns, so the hook may block or close the socket
    // while the test thread calls Count.
    Receiver::OnDataReceived(socket, std::move(packet), sender);
    if (hook) hook(socket);
  }
  // Read by the callback thread without a lock, so it must be set before Open.
  std::function<void(IUdpSock*)> hook;
};

// Each test runs twice, with callbacks on the service thread and on the post thread, as the
// parameter is the manager's post thread switch.
struct UdpCallbackTest : ::testing::TestWithParam<bool> {
  std::shared_ptr<testing_support::FakeProcessLog> log = net_testing::MakeLog(false);
  std::unique_ptr<NetManagerCore> manager =
      std::make_unique<NetManagerCore>(L"C", true, GetParam(), NetManagerOptions{log});
  std::shared_ptr<HookReceiver> receiver = std::make_shared<HookReceiver>();
  std::shared_ptr<IUdpSock> socket = manager->CreateUdpSock();
  // After the hook is set: opening orders that write before the service thread's reads.
  void Open() {
    UdpSockParams p;
    p.RecvAddr = net_testing::FreeUdpLoopbackAddr();
    p.Receiver = receiver;
    ASSERT_TRUE(socket->Open(p).IsOk());
  }
  void TearDown() override {
    socket->Close();
    manager->Stop();
  }
};

// The callback may wait for another thread that uses the socket: no lock of it is held meanwhile.
TEST_P(UdpCallbackTest, ACallbackMayWaitForAThreadThatSendsOnTheSocket) {
  Peer peer;
  std::atomic<int> replies{0};
  receiver->hook = [&](IUdpSock* s) {
    std::thread other([&] {
      ErrInfo sent = s->Send("reply", 5, peer.Addr());
      if (sent.IsOk()) ++replies;
      sent.SetChecked();
    });
    // If the socket's lock were held during the callback, the send could wait for it while this
    // join waits for the send, and neither would end.
    other.join();
  };
  Open();
  for (int i = 0; i < 3; ++i) peer.SendBytes(socket->GetRecvAddr(), "ask");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(peer.Receive(10000).value_or(""), "reply") << i;
  EXPECT_EQ(replies.load(), 3);
}

// Datagrams read in one pass: a Close from the first callback drops the rest.
TEST_P(UdpCallbackTest, ACloseFromACallbackEndsTheCallbacks) {
  Peer peer;
  receiver->hook = [](IUdpSock* s) { s->Close(); };
  Open();
  {
    // The service thread reads all three in the pass that waits for this lock.
    std::lock_guard<NamedMutex> hold(socket->GetUdpSock()->GetMutex());
    for (int i = 0; i < 3; ++i) peer.SendBytes(socket->GetRecvAddr(), std::to_string(i));
  }
  ASSERT_TRUE(WaitUntil([&] { return !socket->GetUdpSock()->IsOpen(); }));
  // A datagram the post thread still had is dropped too; a late one would show up by the time
  // the manager's threads have stopped.
  manager->Stop();
  // The first is recorded before its hook closes the socket; the two behind it must never arrive.
  EXPECT_EQ(receiver->Count(), 1u);
}

// A Close from another thread returns only after the callback in progress, and none follows it.
TEST_P(UdpCallbackTest, ACloseFromAnotherThreadWaitsForTheRunningCallback) {
  Peer peer;
  std::atomic<bool> entered{false};
  std::atomic<bool> closing{false};
  std::atomic<bool> finished{false};
  receiver->hook = [&](IUdpSock*) {
    // Only the first callback blocks. exchange returns false for it and true for a later one,
    // which returns at once.
    if (entered.exchange(true)) return;
    closing.wait(false);  // blocks: the service thread may run at real-time priority
    finished.store(true);
  };
  Open();
  peer.SendBytes(socket->GetRecvAddr(), "first");
  ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));
  peer.SendBytes(socket->GetRecvAddr(), "second");
  // Plain variables are enough: they are read after join, which orders the closer's writes before
  // the reads.
  bool finishedAtReturn = false;
  size_t countAtReturn = 0;
  std::thread closer([&] {
    // Releases the callback just before Close, so that the two overlap. A callback that ends
    // earlier is harmless, since finished is set then too.
    closing.store(true);
    closing.notify_all();
    socket->Close();
    finishedAtReturn = finished.load();
    countAtReturn = receiver->Count();
  });
  closer.join();
  EXPECT_TRUE(finishedAtReturn);
  peer.SendBytes(socket->GetRecvAddr(), "third");
  manager->Stop();
  // Compared with the count at Close's return, not with 1, because "second" may or may not have
  // been delivered before the close took effect.
  EXPECT_EQ(receiver->Count(), countAtReturn);
}

INSTANTIATE_TEST_SUITE_P(ServiceAndPostThread, UdpCallbackTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PostThread" : "ServiceThread"; });

}  // namespace
