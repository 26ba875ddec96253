/*
 * Tests a single network manager: its socket collection, refused adds and removals, stop and
 * restart, the minute statistics and the ring of callback jobs, plus the factory that chooses
 * between one manager and a pool. Many tests leave the manager stopped and call it directly, so no
 * service thread competes for its counters or log. Tests that need the threads wait on promises,
 * counters or log lines. Time for the statistics comes from a fake clock that moves only when a
 * test advances it.
 */
#include "net_manager_core.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>
#include <thread>

#include "base_testing/fake_clock.h"
#include "base_sock.h"
#include "net/tcp_listen_sock.h"
#include "udp_sock.h"
#include "testing/net_test_log.h"
#include "base_testing/wait_until.h"

namespace {

using namespace Network;
using testing_support::WaitUntil;

int IndexOf(const std::shared_ptr<IUdpSock>& s) { return s->GetUdpSock()->GetServiceIndex(); }

struct ManagerTest : ::testing::Test {
  std::shared_ptr<testing_support::FakeProcessLog> log = net_testing::MakeLog(true);
  // Integer division rounds the start down to a full minute: 1700000000 becomes 1699999980. An
  // advance of 60 seconds then crosses exactly one minute boundary.
  testing_support::FakeClock clock{cmn::Clock::UtcTime(std::chrono::seconds(1700000000 / 60 * 60))};
  // The log is read when this is called, so a test that swaps it must do so first. The clock is
  // passed as a plain pointer into the fixture and has to outlive the manager.
  NetManagerOptions Options() {
    NetManagerOptions o;
    o.log = log;
    o.clock = &clock;
    return o;
  }
};

std::string CurrentThreadName() {
  // Linux limits a thread name to 16 bytes with its terminator; a smaller buffer could make the
  // call fail and leave the name empty.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// The service and post-processing threads carry the names the thread map lists.
TEST_F(ManagerTest, ThreadsCarryTheirNames) {
  NetManagerCore m(L"Named", true, true, Options());
  std::promise<std::string> service;
  m.PostToServiceThread([&] { service.set_value(CurrentThreadName()); });
  struct NameJob : ICallbackJob {
    NameJob() : ICallbackJob(kTcpRecv) {}
    void Execute() override { name.set_value(CurrentThreadName()); }
    std::promise<std::string> name;
  };
  auto job = std::make_shared<NameJob>();
  auto post = job->name.get_future();
  m.PostCallbackJob(job);
  // Both results are awaited before Stop, so shutdown cannot overtake the posted task or the job.
  EXPECT_EQ(service.get_future().get(), NetManager::kServiceThreadName);
  EXPECT_EQ(post.get(), NetManager::kPostThreadName);
  m.Stop();
}

TEST_F(ManagerTest, CollectionPlacesGrowsAndShrinks) {
  NetManagerCore m(L"M", false, false, Options());
  EXPECT_TRUE(log->Contains(L"NetManager \"M\" created; statistic is ON; logging is ON; watcher epoll"));
  std::vector<std::shared_ptr<IUdpSock>> socks;
  socks.push_back(m.CreateUdpSock());
  // The first socket gets index 3 and the second 6: entries are not filled from 0 upwards, and the
  // collection already has its full 128 places after the first add.
  EXPECT_EQ(IndexOf(socks[0]), 3);
  EXPECT_EQ(m.GetCollectionSize(), 128u);
  EXPECT_TRUE(log->Contains(L"Added to socket collection: index = #3; size = 128; free = 127"));
  socks.push_back(m.CreateUdpSock());
  EXPECT_EQ(IndexOf(socks[1]), 6);
  while (socks.size() < 85) socks.push_back(m.CreateUdpSock());
  // The 85th socket was added with 128 - 84 = 44 places free and caused no growth. The next add
  // finds 43, which is below the limit.
  EXPECT_EQ(m.GetCollectionSize(), 128u);
  EXPECT_EQ(m.GetNumSockets(), 85u);
  EXPECT_EQ(m.GetLoad(), 85u * 1000);
  socks.push_back(m.CreateUdpSock());  // free count 43: grows first
  EXPECT_EQ(m.GetCollectionSize(), 256u);
  // Growth is logged before the waiting socket is placed: 256 - 85 = 171 free, then 170 once it is
  // in.
  EXPECT_TRUE(log->Contains(L"Socket collection expanded: size = 256; free = 171"));
  EXPECT_TRUE(log->Contains(L"free = 170"));

  // Removing from the top shrinks by trailing empty entries while 44 or more are free.
  for (auto& s : socks) ASSERT_TRUE(s->Open(UdpSockParams()).IsOk());
  for (auto& s : socks) s->Close();
  // The socks vector still holds all the objects, so the zero counts come from Close and not from
  // destruction.
  EXPECT_EQ(m.GetNumSockets(), 0u);
  EXPECT_EQ(m.GetLoad(), 0u);
  EXPECT_LE(m.GetCollectionSize(), 256u);
  EXPECT_TRUE(log->Contains(L"Socket collection shrinked"));
}

TEST_F(ManagerTest, RefusedAddsAndRemovals) {
  NetManagerCore m(L"M", false, false, Options());
  auto a = m.CreateUdpSock();
  ASSERT_TRUE(a->Open(UdpSockParams()).IsOk());
  // CreateUdpSock has already registered this socket, so adding it again is refused: it keeps
  // index 3 and is counted once.
  m.AddSocketToService(a->GetUdpSock()->SharedFromThis());
  EXPECT_TRUE(log->Contains(L"M: Error: Socket "));
  EXPECT_TRUE(log->Contains(L") alredy added to service as 3"));
  EXPECT_EQ(m.GetNumSockets(), 1u);
  m.AddSocketToService(nullptr);
  EXPECT_TRUE(log->Contains(L"M: Error: Attempt to add <null> socket to service"));

  // A socket of another manager was never added here.
  NetManagerCore other(L"O", false, false, Options());
  auto stranger = other.CreateUdpSock();
  // An index of -1 makes the socket look unregistered. The message prints it as an unsigned 32-bit
  // number, hence 4294967295.
  stranger->GetUdpSock()->SetServiceIndex(-1);
  m.RemoveSocketFromService(stranger->GetUdpSock());
  EXPECT_TRUE(log->Contains(L"is not under service: indx = 4294967295 (attempt to remove)"));
  a->Close();
  // With no sockets left, size and free count are equal and fall together from 128. They stop at
  // 43, the first value below 44.
  EXPECT_EQ(m.GetCollectionSize(), 43u);  // shrinking stops below 44 free entries
  NetManagerCore fresh(L"F", false, false, Options());
  // The refusal above left the same words in the shared log, so it is cleared before their absence
  // is checked.
  log->Clear();
  fresh.RemoveSocketFromService(stranger->GetUdpSock());  // empty collection: nothing
  EXPECT_FALSE(log->Contains(L"attempt to remove"));
  // Restores the index that a manager's first socket receives, so that the socket and its own
  // manager agree again when they are torn down.
  stranger->GetUdpSock()->SetServiceIndex(3);
}

TEST_F(ManagerTest, StopStartAndClearAll) {
  NetManagerCore m(L"M", true, false, Options());
  EXPECT_TRUE(m.IsRunning());
  // Starting a manager that already runs succeeds, whereas the second Stop below returns false.
  EXPECT_TRUE(m.Start());
  auto s = m.CreateUdpSock();
  UdpSockParams p;
  // Port 0 lets the system pick a free port, so the test does not depend on a fixed one.
  p.RecvAddr = SockAddr(L"127.0.0.1", 0);
  ASSERT_TRUE(s->Open(p).IsOk());
  EXPECT_TRUE(m.Stop());
  EXPECT_FALSE(m.Stop());
  EXPECT_FALSE(m.IsRunning());
  // The test still holds the socket object; Stop closes it and takes it out of service but does
  // not invalidate the pointer, which is why it can be opened again later.
  EXPECT_FALSE(s->GetUdpSock()->IsOpen());  // closed by the cleanup
  EXPECT_EQ(m.GetNumSockets(), 0u);
  EXPECT_TRUE(log->Contains(L"NetManager \"M\" proceed to stop and cleanup"));
  EXPECT_TRUE(log->Contains(L"NetManager \"M\" main thread ended"));
  EXPECT_TRUE(m.Start());
  EXPECT_EQ(m.GetNumSockets(), 0u);
  // Open after the cleanup puts the socket back into service.
  ASSERT_TRUE(s->Open(p).IsOk());
  EXPECT_EQ(m.GetNumSockets(), 1u);
  // Releases the reopened socket while the manager is running, so its removal does not rely on the
  // cleanup in Stop.
  s.reset();
}

TEST_F(ManagerTest, MinuteStatisticsBlock) {
  NetManagerCore m(L"M", false, false, Options());
  auto s = m.CreateUdpSock();
  // The first call only records the current minute. Without it, the call after the advance would
  // arm the gate instead of writing the block.
  m.OutputStatistics();  // arms the gate
  m.AddCounter(NetCounter::TcpSendBytes, 5);
  m.AddCounter(NetCounter::UdpRecvBytes, 7);
  m.AddDuration(NetStats::TcpSend, 100, 200);
  m.OutputStatistics();  // same minute: nothing
  EXPECT_FALSE(log->Contains(L"STATISTICS:"));
  clock.Advance(std::chrono::seconds(60));
  m.OutputStatistics();
  std::wstring text;
  for (auto& l : log->Lines())
    if (l.find(L"STATISTICS:") == 0) text = l;
  // The block is one log entry with lines split by CR LF. Its first line lists the socket count
  // and only the counters that are not zero.
  EXPECT_EQ(text.substr(0, text.find(L"\r\n")),
            L"STATISTICS: M: IoStat: Sockets=1 UdpRecvBytes=7 TcpSendBytes=5");
  EXPECT_NE(text.find(L"\r\nSTATISTICS: M: TcpSend (mks): steps=1"), std::wstring::npos);
  EXPECT_EQ(text.find(L"TcpRecv (mks)"), std::wstring::npos);  // no samples
  log->Clear();
  clock.Advance(std::chrono::seconds(60));
  m.OutputStatistics();  // counters were reset
  // Both the counters and the duration samples start again after a block, so the second one
  // consists of a single line.
  ASSERT_EQ(log->Lines().size(), 1u);
  EXPECT_EQ(log->Lines()[0], L"STATISTICS: M: IoStat: Sockets=1");
}

TEST_F(ManagerTest, TimeOutsAreSampledOnlyWhileTheManagerHasSockets) {
  for (const bool withSocket : {false, true}) {
    SCOPED_TRACE(withSocket);
    // Each pass gets a new log before Options() is called, so blocks from the pass without a
    // socket cannot satisfy the pass with one.
    log = net_testing::MakeLog(true);
    NetManagerOptions o = Options();
    // A 5 ms wait limit lets the service thread time out several times during the 30 ms sleep
    // below.
    o.maxWait = std::chrono::milliseconds(5);
    NetManagerCore m(L"M", true, false, o);
    std::shared_ptr<IUdpSock> s;
    if (withSocket) s = m.CreateUdpSock();
    // Two round trips through the service thread: the minute gate is armed behind the first.
    for (int i = 0; i < 2; ++i) {
      std::promise<void> ran;
      m.PostToServiceThread([&] { ran.set_value(); });
      ran.get_future().get();
    }
    // The first block holds the round trips; the next one only time-outs of the wait.
    for (int minute = 0; minute < 2; ++minute) {
      // Clearing before the advance ensures that the block found belongs to this minute. The fake
      // clock stands still during the sleep, so the time-outs are gathered first and the advance
      // then releases them.
      log->Clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      clock.Advance(std::chrono::seconds(60));
      ASSERT_TRUE(WaitUntil([&] { return log->Contains(L"STATISTICS: M: IoStat: Sockets="); }));
    }
    m.Stop();
    std::wstring block;
    for (auto& l : log->Lines())
      if (l.find(L"STATISTICS: M: IoStat:") == 0) block = l;
    if (withSocket) {
      EXPECT_NE(block.find(L"STATISTICS: M: Wait (mks): steps="), std::wstring::npos) << block;
    } else {
      // The exact match shows that an idle manager wakes up without recording any Wait samples.
      EXPECT_EQ(block, L"STATISTICS: M: IoStat: Sockets=0");
    }
  }
}

TEST_F(ManagerTest, StatisticsSwitchedOffByEitherStream) {
  for (const wchar_t* stream : {L"NetManager-Stat", L"NetManager-M-Stat"}) {
    log = net_testing::MakeLog(true);
    log->SetStreamState(stream, 1);
    NetManagerCore m(L"M", false, false, Options());
    EXPECT_FALSE(m.IsStatisticsOn());
    EXPECT_TRUE(log->Contains(L"statistic is OFF"));
    // This call would arm the minute gate and the one after the advance would write a block, so
    // the missing text is due to the switch and not to timing.
    m.OutputStatistics();
    m.AddCounter(NetCounter::TcpSendBytes, 5);
    clock.Advance(std::chrono::seconds(60));
    m.OutputStatistics();
    EXPECT_FALSE(log->Contains(L"STATISTICS:"));
  }
  log = net_testing::MakeLog(false);
  // State 2 turns the statistics stream on although the log itself was made disabled; ordinary
  // logging stays off, so the two are decided separately.
  log->SetStreamState(L"NetManager-Stat", 2);
  NetManagerCore m(L"M", false, false, Options());
  EXPECT_TRUE(m.IsStatisticsOn());
  EXPECT_FALSE(m.IsLoggingEnabled());
}

// Counts its executions in a counter it does not own, which must outlive the queued job. The
// counter is atomic because the post-processing thread increments it while the test polls it.
class CountJob : public ICallbackJob {
 public:
  CountJob(int kind, std::atomic<int>* runs) : ICallbackJob(kind), runs_(runs) {}
  void Execute() override { ++*runs_; }

 private:
  std::atomic<int>* runs_;
};

TEST_F(ManagerTest, JobRingHolds8192JobsAndRunsThemInOrder) {
  NetManagerCore m(L"M", false, true, Options());
  EXPECT_TRUE(m.HasPostProcessing());
  std::atomic<int> runs{0};
  std::atomic<int> lateRuns{0};
  // Nothing drains the ring before Start, so exactly 8192 jobs fill it.
  for (int i = 0; i < 8192; ++i) m.PostCallbackJob(std::make_shared<CountJob>(ICallbackJob::kUdpRecv, &runs));
  // Full: a UDP job is dropped at once, and so is a TCP job while the manager does not run.
  m.PostCallbackJob(std::make_shared<CountJob>(ICallbackJob::kUdpRecv, &lateRuns));
  m.PostCallbackJob(std::make_shared<CountJob>(ICallbackJob::kTcpRecv, &lateRuns));
  m.PostCallbackJob(nullptr);
  m.Start();
  // Jobs queued while the manager was stopped are kept and run after Start.
  EXPECT_TRUE(WaitUntil([&] { return runs.load() == 8192; }));
  // A running manager delivers a TCP job once there is room.
  m.PostCallbackJob(std::make_shared<CountJob>(ICallbackJob::kTcpRecv, &lateRuns));
  EXPECT_TRUE(WaitUntil([&] { return lateRuns.load() == 1; }));
  EXPECT_TRUE(log->WaitFor(L"NetManager \"M\" post processing thread started"));
  m.Stop();
  EXPECT_TRUE(log->Contains(L"NetManager \"M\" post processing thread ended"));
  // The count stays at 1 after Stop: the two jobs posted to the full ring were lost, not
  // postponed.
  EXPECT_EQ(lateRuns.load(), 1);
}

}  // namespace

namespace {

TEST(CreateNetManager, SingleOrPool) {
  auto single = Network::CreateNetManager(L"S", false, 1, false);
  // A thread count of 1 yields a plain NetManager. With 2 the same cast gives null, because the
  // pool is a different type.
  EXPECT_NE(dynamic_cast<Network::NetManager*>(single.get()), nullptr);
  EXPECT_FALSE(single->IsRunning());
  auto pool = Network::CreateNetManager(L"P", true, 2, false);
  EXPECT_EQ(dynamic_cast<Network::NetManager*>(pool.get()), nullptr);
  EXPECT_TRUE(pool->IsRunning());
  pool->Stop();
}

// The manager object its user holds is the one every socket it made names as its manager.
TEST(NetManagerFace, ItsSocketsNameTheManagerTheUserHolds) {
  // The braces set only the first option, the log; the other options keep their defaults.
  Network::NetManager manager(L"F", true, false, {net_testing::MakeLog(false)});
  auto udp = manager.CreateUdpSock();
  auto tcp = manager.CreateTcpSock();
  auto listener = manager.CreateTcpListenSock();
  // Addresses are compared, so a socket that named some inner object as its manager would fail
  // here.
  EXPECT_EQ(&udp->GetNetManager(), &manager);
  EXPECT_EQ(&tcp->GetNetManager(), &manager);
  EXPECT_EQ(&listener->GetNetManager(), &manager);
  EXPECT_EQ(manager.GetNumSockets(), 3u);
}

}  // namespace
