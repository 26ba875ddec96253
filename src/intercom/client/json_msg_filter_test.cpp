/*
 * Drives the filter with a fake clock and a recording log, so expiry is tested without waiting and
 * sweeps are seen through their log line. The tests cover how keys are built, how copies pair up,
 * what clearing a server or switching the filter off does to pending keys, and when a sweep runs.
 * IsDuplicate changes the table on most paths, so the order of the calls within a test matters.
 */
#include "json_msg_filter.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base_testing/fake_clock.h"
#include "net_testing/net_test_log.h"

namespace CrvClient {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeProcessLog;

// Must stay equal to the text written by RemoveExpired, because the tests search the log for it.
const wchar_t kSweepLine[] =
    L"JsonMsgFilter: expected %d messages to be duplicated but they weren't, queue cleared";

// Puts the number in place of the two characters of %d, so SweepLine(2) expects "expected 2
// messages".
std::wstring SweepLine(int count) {
  std::wstring line = kSweepLine;
  line.replace(line.find(L"%d"), 2, std::to_wstring(count));
  return line;
}

// filter_ is declared last because it is built from clock_ and log_; it is also destroyed first,
// while the clock it refers to still exists. The log is made with level 4, the level
// UnregisterClient writes at.
class JsonMsgFilterTest : public ::testing::Test {
 protected:
  testing_support::FakeClock clock_;
  std::shared_ptr<FakeProcessLog> log_ = Network::net_testing::MakeLog(true, 4);
  JsonMsgFilter filter_{&clock_, 10s, log_};
};

TEST(JsonMsgFilterKeyTest, KeysNameTheServerBeforeTheFirstHash) {
  struct Case {
    const wchar_t* peerId;
    uint32_t msgId;
    const wchar_t* key;
    const wchar_t* server;
  };
  // 4294967295 is the largest uint32_t and would show as -1 if the id were formatted as signed. A
  // leading '#' gives an empty server but keeps the dash, while a peer id without '#' gives the
  // bare number.
  const Case cases[] = {
      {L"A#Abonent-JSON-client.0", 7, L"A-7", L"A"},
      {L"B#Abonent-JSON-client.3", 4294967295u, L"B-4294967295", L"B"},
      {L"main#x#y", 1, L"main-1", L"main"},
      {L"#Abonent-JSON-client.1", 5, L"-5", L""},
      {L"no-hash", 7, L"7", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonMsgFilter::MakeKey(c.peerId, c.msgId), c.key) << c.peerId;
    EXPECT_EQ(JsonMsgFilter::ServerOf(c.peerId), c.server) << c.peerId;
  }
}

TEST_F(JsonMsgFilterTest, AnOffFilterPassesEverythingAndKeepsNoKeys) {
  EXPECT_FALSE(filter_.IsEnabled());
  // A filter that stored keys while off would report the second of these calls as a duplicate.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-1"));
  EXPECT_EQ(filter_.PendingCount(), 0u);
}

TEST_F(JsonMsgFilterTest, TheSecondCopyOfAFilteredServerIsDroppedAndForgotten) {
  filter_.SetFilteredServers({L"A", L"B"});
  ASSERT_TRUE(filter_.IsEnabled());
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-5"));
  // Another server's same msg_id is its own message.
  EXPECT_FALSE(filter_.IsDuplicate(L"B", L"B-5"));
  EXPECT_EQ(filter_.PendingCount(), 2u);
  EXPECT_TRUE(filter_.IsDuplicate(L"A", L"A-5"));
  EXPECT_TRUE(filter_.IsDuplicate(L"B", L"B-5"));
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-5")) << "a third copy starts a new pair";
  EXPECT_EQ(filter_.PendingCount(), 1u);
}

TEST_F(JsonMsgFilterTest, AServerWithOneLinkIsNeverFiltered) {
  filter_.SetFilteredServers({L"A"});
  // B is not in the set, so its key is never stored and the repeat on the next line passes too.
  EXPECT_FALSE(filter_.IsDuplicate(L"B", L"B-9"));
  EXPECT_FALSE(filter_.IsDuplicate(L"B", L"B-9"));
  EXPECT_EQ(filter_.PendingCount(), 0u);
}

TEST_F(JsonMsgFilterTest, ClearingAServerForgetsOnlyItsKeys) {
  filter_.SetFilteredServers({L"A", L"B"});
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-1"));
  EXPECT_FALSE(filter_.IsDuplicate(L"B", L"B-1"));
  filter_.ClearServer(L"A");
  // A restarted server counts from 1 again: its fresh message must pass.
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-1"));
  EXPECT_TRUE(filter_.IsDuplicate(L"B", L"B-1"));
}

TEST_F(JsonMsgFilterTest, SwitchingOffKeepsPendingKeys) {
  filter_.SetFilteredServers({L"A"});
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-3"));
  filter_.SetFilteredServers({});
  // While off, the check returns before it touches the table, so A-3 is neither matched nor erased
  // and can still pair up after the filter is switched on again.
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-3"));
  EXPECT_EQ(filter_.PendingCount(), 1u);
  filter_.SetFilteredServers({L"A"});
  EXPECT_TRUE(filter_.IsDuplicate(L"A", L"A-3"));
}

TEST_F(JsonMsgFilterTest, TheSweepRunsOncePerExpiryAndRemovesOnlyOldKeys) {
  filter_.SetFilteredServers({L"A"});
  // The first check only starts the sweep period.
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-1"));
  clock_.Advance(6s);
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-2"));
  clock_.Advance(4s);
  // 10 s after the first check: both keys counted, only the 10 s old one removed.
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-3"));
  EXPECT_EQ(log_->Count(SweepLine(2)), 1) << log_->Dump();
  // A-1 was swept at 10 s; A-2, then 4 s old, and the new A-3 remain.
  EXPECT_EQ(filter_.PendingCount(), 2u);
  EXPECT_TRUE(filter_.IsDuplicate(L"A", L"A-2"));
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-1")) << "A-1 expired and is new again";
  // Within the period no second sweep.
  clock_.Advance(9s);
  // A-3 is 9 s old here and the last sweep was 9 s ago, so the key is still there to match.
  EXPECT_TRUE(filter_.IsDuplicate(L"A", L"A-3"));
  EXPECT_EQ(log_->Count(L"JsonMsgFilter: expected"), 1);
}

TEST_F(JsonMsgFilterTest, ASweepOfAnEmptyTableLogsNothingButRestartsThePeriod) {
  filter_.SetFilteredServers({L"A"});
  // The pair is completed at once, which leaves the table empty for the sweep that follows.
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-1"));
  EXPECT_TRUE(filter_.IsDuplicate(L"A", L"A-1"));
  clock_.Advance(15s);
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-2"));  // sweeps the empty table, period restarts
  clock_.Advance(9s);
  EXPECT_FALSE(filter_.IsDuplicate(L"A", L"A-3"));  // 9 s after that sweep: none
  EXPECT_EQ(filter_.PendingCount(), 2u);
  EXPECT_EQ(log_->Count(L"JsonMsgFilter: expected"), 0);
}

TEST_F(JsonMsgFilterTest, AnExpiryGivenInSettingsIsUsed) {
  JsonMsgFilter shortFilter(&clock_, 2s, log_);
  shortFilter.SetFilteredServers({L"A"});
  EXPECT_FALSE(shortFilter.IsDuplicate(L"A", L"A-1"));
  // Exactly the expiry: both the period check and the age check treat 2 s as elapsed, so A-1 goes
  // during the next call.
  clock_.Advance(2s);
  EXPECT_FALSE(shortFilter.IsDuplicate(L"A", L"A-2"));
  EXPECT_EQ(log_->Count(SweepLine(1)), 1);
  EXPECT_FALSE(shortFilter.IsDuplicate(L"A", L"A-1"));
}

TEST_F(JsonMsgFilterTest, UnregisteringLogsOnlyWhileOn) {
  // The filter has no servers yet, so the call returns before it logs.
  filter_.UnregisterClient(L"A#Abonent-JSON-client.0");
  EXPECT_EQ(log_->Count(L"Trying to unregister"), 0);
  filter_.SetFilteredServers({L"A"});
  filter_.UnregisterClient(L"A#Abonent-JSON-client.0");
  EXPECT_EQ(
      log_->Count(L"JsonMsgFilter: Trying to unregister not registered client: A#Abonent-JSON-client.0"), 1);
}

}  // namespace
}  // namespace CrvClient
