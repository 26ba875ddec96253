#include "tls_timer_manager.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include "base_testing/fake_clock.h"
#include "base_sock.h"
#include "net_manager_core.h"
#include "testing/net_test_log.h"

namespace {

using namespace Network;

// A socket with a real handle that counts its time-outs.
class TimedSock : public BaseSock, public std::enable_shared_from_this<TimedSock> {
 public:
  explicit TimedSock(INetManagerImpl& m) : BaseSock(m, L"TimedSock") {
    handle_.store(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  }
  ~TimedSock() override { Close(); }
  std::shared_ptr<BaseSock> SharedFromThis() override { return shared_from_this(); }
  void Close() override { CloseSocket(); }
  bool HandleSocketEvents(uint32_t) override { return false; }
  uint32_t GetLoadWeight() const override { return 1; }
  void OnTlsTimeout() override { ++timeouts; }
  int timeouts = 0;
};

struct TlsTimerTest : ::testing::Test {
  testing_support::FakeClock clock;
  void Advance(int ms) { clock.Advance(std::chrono::milliseconds(ms)); }
  NetManagerCore manager{L"T", false, false, NetManagerOptions{net_testing::MakeLog(false)}};
  TlsTimerManagerImpl timers{clock};
};

TEST_F(TlsTimerTest, DeadlinesExpireOnceAndBoundTheWait) {
  EXPECT_EQ(timers.CheckTimeouts(), -1);
  auto a = std::make_shared<TimedSock>(manager);
  auto b = std::make_shared<TimedSock>(manager);
  EXPECT_TRUE(timers.SetTlsTimeout(a.get(), 3000));
  Advance(1200);
  EXPECT_TRUE(timers.SetTlsTimeout(b.get(), 800));
  EXPECT_EQ(timers.CheckTimeouts(), 800);
  Advance(1300);
  EXPECT_EQ(timers.CheckTimeouts(), 500);  // b expired, a armed 2500 ms ago
  EXPECT_EQ(b->timeouts, 1);
  Advance(500);
  EXPECT_EQ(timers.CheckTimeouts(), -1);
  EXPECT_EQ(a->timeouts, 1);
  Advance(5000);
  EXPECT_EQ(timers.CheckTimeouts(), -1);
  EXPECT_EQ(a->timeouts + b->timeouts, 2);
  EXPECT_EQ(timers.GetEntryCount(), 0u);
}

TEST_F(TlsTimerTest, ClearAndRearm) {
  auto a = std::make_shared<TimedSock>(manager);
  EXPECT_FALSE(timers.ClearTlsTimeout(a.get()));
  timers.SetTlsTimeout(a.get(), 3000);
  EXPECT_TRUE(timers.ClearTlsTimeout(a.get()));
  EXPECT_EQ(a.use_count(), 2);  // the entry stays until the next check
  Advance(4000);
  EXPECT_EQ(timers.CheckTimeouts(), -1);
  EXPECT_EQ(a->timeouts, 0);
  EXPECT_EQ(a.use_count(), 1);

  timers.SetTlsTimeout(a.get(), 3000);
  Advance(2000);
  timers.SetTlsTimeout(a.get(), 1000);  // restarts from now with the new length
  EXPECT_EQ(timers.CheckTimeouts(), 1000);

  a->Close();
  EXPECT_FALSE(timers.SetTlsTimeout(a.get(), 3000));
  EXPECT_FALSE(timers.ClearTlsTimeout(a.get()));
  Advance(2000);
  EXPECT_EQ(timers.CheckTimeouts(), -1);  // closed handle: no action
  EXPECT_EQ(a->timeouts, 0);
}

// Linux hands a closed socket's descriptor to the next socket at once; the entry left by the closed
// one must give way to a full deadline for the new one.
TEST_F(TlsTimerTest, NewSocketOnReusedHandleGetsItsOwnDeadline) {
  for (bool clearedOnClose : {false, true}) {
    SCOPED_TRACE(clearedOnClose ? "cleared before close" : "closed while armed");
    auto a = std::make_shared<TimedSock>(manager);
    int handle = a->GetSocket();
    ASSERT_TRUE(timers.SetTlsTimeout(a.get(), 3000));
    Advance(2000);
    if (clearedOnClose) timers.ClearTlsTimeout(a.get());
    a->Close();

    auto b = std::make_shared<TimedSock>(manager);
    ASSERT_EQ(b->GetSocket(), handle) << "descriptor not reused";
    EXPECT_TRUE(timers.SetTlsTimeout(b.get(), 3000));
    EXPECT_EQ(a.use_count(), 1);  // the closed socket's entry is gone
    EXPECT_EQ(timers.CheckTimeouts(), 3000);
    Advance(1000);  // past where a's deadline would have run
    EXPECT_EQ(timers.CheckTimeouts(), 2000);
    EXPECT_EQ(b->timeouts, 0);
    Advance(2000);
    EXPECT_EQ(timers.CheckTimeouts(), -1);
    EXPECT_EQ(b->timeouts, 1);
    EXPECT_EQ(a->timeouts, 0);
    EXPECT_EQ(timers.GetEntryCount(), 0u);
  }
}

}  // namespace
