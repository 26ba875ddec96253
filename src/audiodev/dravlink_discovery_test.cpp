/*
 * Checks discovery in two stages: turning an adapter table into interface address records, and
 * running FindActiveDevices over a list of such records. The network test uses real UDP sockets on
 * loopback addresses but a fake clock, so the test decides when the search's waiting time passes.
 * That search runs on a second thread while the test thread waits for two record callbacks,
 * advances the clock and collects the result.
 */
#include "audiodev/dravlink_discovery.h"

#include <gtest/gtest.h>

#include <future>

#include "audiodev_testing/fake_dravlink_unit.h"
#include "base/mutex.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/wait_until.h"
#include "net/ipv4_adapter_table.h"
#include "net_testing/udp_peer.h"
#include "platform/net_adapters.h"
#include "rtp_testing/media_environment.h"

namespace Dravlink {
namespace {

using namespace std::chrono_literals;
using audiodev_testing::FakeDravlinkUnit;
using Network::SockAddr;

uint32_t Ip(const char* text) {
  const auto parts = ParseIpv4Parts(std::wstring(text, text + strlen(text))).part;
  return (uint32_t{parts[0]} << 24) | (uint32_t{parts[1]} << 16) | (uint32_t{parts[2]} << 8) | parts[3];
}

TEST(DravlinkDiscoveryTest, SearchesEveryAddressOfActiveAdaptersButTheLoopback) {
  // eth1 is inactive and lo is the loopback, so just eth0's two addresses remain, in their listed
  // order.
  std::vector<platform::NetAdapter> list(3);
  list[0] = {"eth0", true, {{Ip("192.168.1.10"), Ip("255.255.255.0")}, {Ip("10.0.0.5"), Ip("255.0.0.0")}}, {1, 2, 3, 4, 5, 6}};
  list[1] = {"eth1", false, {{Ip("172.16.0.1"), Ip("255.255.0.0")}}, {1, 2, 3, 4, 5, 7}};
  list[2] = {"lo", true, {{Ip("127.0.0.1"), Ip("255.0.0.0")}}, {}, true};
  const auto records = InterfaceAddressesOf(Ipv4AdapterTable(list));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].address, "192.168.1.10");
  EXPECT_EQ(records[0].mask, "255.255.255.0");
  EXPECT_EQ(records[1].address, "10.0.0.5");
  EXPECT_EQ(records[1].mask, "255.0.0.0");
}

// Interfaces on loopback addresses with a /30 mask: the directed broadcast of 127.0.0.2/30 is
// 127.0.0.3, where a unit listens, so nothing leaves the machine.
TEST(DravlinkDiscoveryTest, OneDevFindPerInterfaceAndAFailedInterfaceKeepsTheOthersRecords) {
  rtp_testing::MediaEnvironment media;
  auto log = std::make_shared<testing_support::FakeProcessLog>();
  cmn::SetProcessLog(log);
  {
    // Units, interfaces and the blocker share this one port number, so only their addresses tell
    // them apart.
    const uint16_t port = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
    FakeDravlinkUnit first(SockAddr(L"127.0.0.3", port)), second(SockAddr(L"127.0.0.7", port));
    second.Change([](FakeDravlinkUnit::Answers& a) {
      a.devInfo.unit_id = L"unit-2";
      a.devInfo.unit_type = L"VQ4";
    });
    // The third interface's discovery port is taken.
    const int blocker = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const SockAddr taken(L"127.0.0.10", port);
    ASSERT_EQ(bind(blocker, taken.Get(), SockAddr::Length()), 0);

    testing_support::FakeClock clock;
    os::Mutex mutex;
    size_t found = 0;
    DiscoveryParams params;
    params.port = port;
    params.clock = &clock;
    params.interfaces = std::vector<InterfaceAddressRecord>{
        {"127.0.0.2", "255.255.255.252"}, {"127.0.0.10", "255.255.255.252"}, {"127.0.0.6", "255.255.255.252"}};
    params.onRecord = [&](const DeviceInfoEx&) {
      // The count is written during the search and polled by the test thread, so both sides take
      // the mutex.
      os::MutexLock lock(mutex);
      ++found;
    };
    std::vector<DeviceInfoEx> records;
    auto run = std::async(std::launch::async, [&] { return FindActiveDevices(records, params); });
    ASSERT_TRUE(testing_support::WaitUntil([&] {
      os::MutexLock lock(mutex);
      return found == 2;
    })) << log->Dump();
    EXPECT_NE(run.wait_for(0s), std::future_status::ready);  // the run waits for more answers
    // Advanced only after both answers are counted; earlier, the search could end before the
    // second arrived.
    clock.Advance(2000ms);
    ErrInfo result = run.get();
    result.SetChecked();
    close(blocker);

    // One failed interface makes the whole result an error, yet the records found are still
    // delivered.
    EXPECT_FALSE(result.IsOk());
    EXPECT_FALSE(result.GetText().empty());
    // Records follow interface order without a gap for the failed one: index 1 belongs to the
    // third interface.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].InterfaceAddress, SockAddr(L"127.0.0.2", port));
    EXPECT_EQ(records[0].DeviceAddress, SockAddr(L"127.0.0.3", port));
    EXPECT_EQ(records[0].UnitId, L"unit-1");
    EXPECT_EQ(records[0].Type, DeviceTypeVq262);
    EXPECT_EQ(records[1].InterfaceAddress, SockAddr(L"127.0.0.6", port));
    EXPECT_EQ(records[1].DeviceAddress, SockAddr(L"127.0.0.7", port));
    EXPECT_EQ(records[1].Type, DeviceTypeVq4);
    EXPECT_EQ(records[1].SampleRate, 48000u);
    // One dev_find each, from the interface's own discovery port.
    EXPECT_EQ(first.Count(L"dev_find"), 1u);
    EXPECT_EQ(first.ClientAddr(), SockAddr(L"127.0.0.2", port));
    EXPECT_EQ(second.Count(L"dev_find"), 1u);
  }
  // Reset after the inner scope, so the fake units are destroyed while the log is still installed.
  cmn::SetProcessLog(nullptr);
}

TEST(DravlinkDiscoveryTest, NoInterfaceIsSuccessWithoutRecords) {
  testing_support::FakeClock clock;
  DiscoveryParams params;
  params.clock = &clock;
  params.interfaces = std::vector<InterfaceAddressRecord>{};
  // Starts with three entries, so an empty vector afterwards proves that the call clears old
  // output.
  std::vector<DeviceInfoEx> records(3);
  EXPECT_TRUE(FindActiveDevices(records, params).IsOk());
  EXPECT_TRUE(records.empty());
}

}  // namespace
}  // namespace Dravlink
