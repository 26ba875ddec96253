/*
 * Checks how the pool names its children, places sockets on them and passes accepted connections
 * around. Children are identified by address, which shows where a socket landed. Placement needs
 * only the load figures, so those tests leave the pool stopped; the accept test runs it with real
 * connections. Each socket here adds 1000 to its child's load, so the expected indexes follow from
 * the order of creation.
 */
#include "net/net_manager_multi.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>

#include "base_sock.h"
#include "net_testing/net_test_log.h"
#include "tcp_listen_sock.h"
#include "tcp_sock.h"
#include "testing/tls_test_support.h"
#include "base_testing/wait_until.h"

namespace Network {
namespace {

using tls_testing::AcceptingOwner;
using testing_support::WaitUntil;

class NetManagerMultiTest : public ::testing::Test {
 protected:
  std::unique_ptr<NetManagerMulti> MakePool(unsigned threads, bool start = false) {
    NetManagerOptions options;
    options.log = log_;
    return std::make_unique<NetManagerMulti>(L"Pool", start, threads, false, options);
  }
  // Index of the child that owns the socket's manager.
  static int ChildOf(const NetManagerMulti& pool, INetManager& manager) {
    // Compares addresses, not names; -1 means that the manager is none of this pool's children.
    for (size_t i = 0; i < pool.GetChildCount(); ++i)
      if (pool.GetChild(i) == &manager) return static_cast<int>(i);
    return -1;
  }
  static INetManagerImpl& Child(const NetManagerMulti& pool, size_t index) {
    // The reference cast throws if the child lacks the INetManagerImpl interface, so a wrong type
    // fails the test instead of yielding a null pointer.
    return dynamic_cast<INetManagerImpl&>(*pool.GetChild(index));
  }

  std::shared_ptr<testing_support::FakeProcessLog> log_ = net_testing::MakeLog(true, 4);
};

TEST_F(NetManagerMultiTest, ChildrenAreNamedAfterThePoolAndNeverFewerThanTwo) {
  struct Case {
    unsigned threads;
    size_t children;
  };
  for (Case c : {Case{3, 3}, Case{2, 2}, Case{1, 2}, Case{0, 2}}) {
    auto pool = MakePool(c.threads);
    ASSERT_EQ(pool->GetChildCount(), c.children) << c.threads;
    for (size_t i = 0; i < c.children; ++i)
      EXPECT_EQ(Child(*pool, i).GetName(), L"Pool:" + std::to_wstring(i));
    EXPECT_EQ(Child(*pool, 0).GetOwner(), pool.get());
  }
  // The pools of the loop are gone by now, so the shared log holds their creation and their
  // destruction lines.
  EXPECT_TRUE(log_->Contains(L"NetManagerMulti \"Pool\" created; logging is ON"));
  EXPECT_TRUE(log_->Contains(L"NetManagerMulti \"Pool\" destroyed"));
}

TEST_F(NetManagerMultiTest, NewSocketsGoToTheLeastLoadedChildTiesToTheLowerIndex) {
  auto pool = MakePool(2);
  // Loads before the four calls are 0/0, 1000/0, 1000/1000 and 2000/1000, which gives children 0,
  // 1, 0, 1.
  auto a = pool->CreateTcpSock();
  auto b = pool->CreateTcpSock();
  auto c = pool->CreateTcpSecureSock();
  auto d = pool->CreateUdpSock();
  EXPECT_EQ(ChildOf(*pool, a->GetNetManager()), 0);
  EXPECT_EQ(ChildOf(*pool, b->GetNetManager()), 1);
  EXPECT_EQ(ChildOf(*pool, c->GetNetManager()), 0);
  EXPECT_EQ(pool->GetChild(0)->GetNumSockets(), 2u);
  EXPECT_EQ(pool->GetChild(1)->GetNumSockets(), 2u);  // the UDP socket went to child 1
  EXPECT_EQ(pool->GetNumSockets(), 4u);
  EXPECT_EQ(pool->GetLoad(), 4000u);
  EXPECT_EQ(pool->GetLeastLoadedManager(), pool->GetChild(0));
  (void)d;
}

TEST_F(NetManagerMultiTest, BatchesLandOnOneChild) {
  auto pool = MakePool(3);
  auto first = pool->CreateTcpSock();  // child 0 now carries load
  // Loads are 1000, 0, 0: child 1 wins the tie with child 2 and keeps all four sockets, although
  // its load passes that of child 0 on the way.
  auto batch = pool->CreateTcpSocks(4);
  ASSERT_EQ(batch.size(), 4u);
  for (auto& s : batch) EXPECT_EQ(ChildOf(*pool, s->GetNetManager()), 1);
  EXPECT_EQ(pool->GetChild(1)->GetNumSockets(), 4u);
  EXPECT_TRUE(pool->CreateTcpSecureSocks(0).empty());
  // Loads are now 1000, 4000, 0, so the listeners go to child 2.
  auto listeners = pool->CreateTcpListenSocks(2);
  ASSERT_EQ(listeners.size(), 2u);
  for (auto& l : listeners) EXPECT_EQ(ChildOf(*pool, l->GetNetManager()), 2);
  EXPECT_EQ(pool->CreateUdpSocks(3).size(), 3u);
  EXPECT_EQ(pool->GetNumSockets(), 1u + 4u + 2u + 3u);
}

TEST_F(NetManagerMultiTest, AcceptedConnectionsGoToTheLeastLoadedChild) {
  auto pool = MakePool(2, /*start=*/true);
  ASSERT_TRUE(pool->IsRunning());
  auto acceptor = std::make_shared<AcceptingOwner>();
  auto listener = pool->CreateTcpListenSock();
  ASSERT_EQ(ChildOf(*pool, listener->GetNetManager()), 0);
  TcpListenSockParams params;
  params.LocalAddr = tls_testing::Loopback(0);
  params.ListenManager = acceptor;
  ASSERT_TRUE(listener->Open(params).IsOk());
  const int port = tls_testing::BoundPort(listener);
  // The owner is asked with neither the listener's nor the new socket's lock held: another thread
  // can take both meanwhile.
  std::atomic<int> askedWithoutLocks{0};
  // The hook is set before the first connect, so no accepted connection can miss it.
  acceptor->onAccept = [&](ITcpSock* accepted) {
    NamedMutex* locks[] = {&dynamic_cast<BaseSock*>(accepted)->GetMutex(),
                           &dynamic_cast<BaseSock*>(listener.get())->GetMutex()};
    // The probe runs on another thread because a try_lock by the thread that already holds the
    // mutex would prove nothing. Waiting for its result keeps the callback, and the locals
    // captured by reference, in place until it ends.
    bool free = std::async(std::launch::async, [&] {
                  for (NamedMutex* m : locks) {
                    // Each mutex is released before the next is tried, so an early return leaves
                    // none locked.
                    if (!m->try_lock()) return false;
                    m->unlock();
                  }
                  return true;
                }).get();
    if (free) ++askedWithoutLocks;
  };

  auto connect = [&] {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    SockAddr a = tls_testing::Loopback(port);
    EXPECT_EQ(::connect(fd, a.Get(), SockAddr::Length()), 0);
    return fd;
  };
  int one = connect();
  // The second connection waits until the first is accepted. This fixes the order of the accept
  // indexes and lets the first socket's load count in the second choice: 1000/0 selects child 1,
  // then 1000/1000 selects child 0.
  ASSERT_TRUE(WaitUntil([&] { return acceptor->AcceptCount() == 1; }));
  int two = connect();
  ASSERT_TRUE(WaitUntil([&] { return acceptor->AcceptCount() == 2; }));
  EXPECT_EQ(ChildOf(*pool, acceptor->Socket(0)->GetNetManager()), 1);  // child 0 holds the listener
  EXPECT_EQ(ChildOf(*pool, acceptor->Socket(1)->GetNetManager()), 0);  // equal loads: lower index
  EXPECT_EQ(askedWithoutLocks.load(), 2);

  // Bytes sent on the second client socket must reach owner 1, which ties the accept index to the
  // right connection and shows that the accepted socket is being served.
  ASSERT_EQ(::send(two, "hi", 2, 0), 2);
  EXPECT_TRUE(WaitUntil([&] { return acceptor->Owner(1)->Data() == "hi"; }));
  listener->Close();
  ::close(one);
  ::close(two);
  EXPECT_TRUE(pool->Stop());
  EXPECT_FALSE(pool->Stop());
}

}  // namespace
}  // namespace Network
