// Discovery over a real interface: a veth pair between two network namespaces made for the test,
// the client in one and the unit in the other, so no "dev_find" reaches the machine's networks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "audiodev/dravlink_discovery.h"
#include "audiodev_testing/fake_dravlink_unit.h"
#include "base/mutex.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "base_testing/wait_until.h"
#include "rtp_testing/media_environment.h"

extern char** environ;

namespace Dravlink {
namespace {

using namespace std::chrono_literals;
using Network::SockAddr;

// The command's exit status (no shell); -1 when it could not run.
int RunCommand(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether the effective capability set holds the capability (number as in linux/capability.h).
bool HasCapability(int capability) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("CapEff:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> capability) & 1;
  return false;
}

// Two named namespaces joined by a veth pair: 10.200.0.1/24 in the client's, 10.200.0.2/24 in
// the unit's. Removed (with the pair) on destruction.
class VethPair {
 public:
  VethPair() {
    const std::string id = std::to_string(getpid());
    client_ = "orvdl" + id + "c";
    unit_ = "orvdl" + id + "u";
    const std::string clientLink = "odl" + id + "c", unitLink = "odl" + id + "u";
    ok_ = RunCommand({"ip", "netns", "add", client_}) == 0 && RunCommand({"ip", "netns", "add", unit_}) == 0 &&
          RunCommand({"ip", "link", "add", clientLink, "netns", client_, "type", "veth", "peer", "name", unitLink, "netns",
               unit_}) == 0 &&
          RunCommand({"ip", "-n", client_, "addr", "add", "10.200.0.1/24", "broadcast", "10.200.0.255", "dev", clientLink}) ==
              0 &&
          RunCommand({"ip", "-n", unit_, "addr", "add", "10.200.0.2/24", "broadcast", "10.200.0.255", "dev", unitLink}) == 0 &&
          RunCommand({"ip", "-n", client_, "link", "set", clientLink, "up"}) == 0 &&
          RunCommand({"ip", "-n", unit_, "link", "set", unitLink, "up"}) == 0;
  }
  ~VethPair() {
    RunCommand({"ip", "netns", "del", client_});
    RunCommand({"ip", "netns", "del", unit_});
  }
  bool Ok() const { return ok_; }
  std::string ClientPath() const { return "/var/run/netns/" + client_; }
  std::string UnitPath() const { return "/var/run/netns/" + unit_; }

 private:
  std::string client_, unit_;
  bool ok_ = false;
};

// Moves the calling thread into a namespace; threads it starts afterwards are born there. Back to
// the thread's first namespace on destruction.
class ThreadNetns {
 public:
  ThreadNetns() : home_(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {}
  ~ThreadNetns() {
    if (home_ >= 0) {
      setns(home_, CLONE_NEWNET);
      close(home_);
    }
  }
  bool Enter(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return ok;
  }

 private:
  const int home_;
};

TEST(DravlinkDiscoveryNetnsTest, DevFindLeavesTheInterfaceAndTheUnitsAnswerIsItsRecord) {
  if (!HasCapability(12 /* CAP_NET_ADMIN */) || !HasCapability(21 /* CAP_SYS_ADMIN, for setns */))
    GTEST_SKIP() << "needs CAP_NET_ADMIN and CAP_SYS_ADMIN to make network namespaces and a veth pair";
  if (RunCommand({"ip", "-V"}) != 0) GTEST_SKIP() << "needs the ip command (iproute2)";
  rtp_testing::MediaEnvironment media;
  auto log = std::make_shared<testing_support::FakeProcessLog>();
  cmn::SetProcessLog(log);
  {
    VethPair veth;
    if (!veth.Ok()) GTEST_SKIP() << "network namespaces or the veth pair could not be made here";
    ThreadNetns netns;
    // The unit listens on every address of its namespace, broadcasts included.
    ASSERT_TRUE(netns.Enter(veth.UnitPath()));
    audiodev_testing::FakeDravlinkUnit unit(SockAddr(L"0.0.0.0", 15001));
    ASSERT_TRUE(netns.Enter(veth.ClientPath()));
    // The pair runs (carrier on both ends) a moment after it was set up.
    ASSERT_TRUE(testing_support::WaitUntil([] {
      std::vector<InterfaceAddressRecord> interfaces;
      return ListInterfaceAddresses(interfaces) && interfaces.size() == 1 && interfaces[0].address == "10.200.0.1";
    }));

    testing_support::FakeClock clock;
    os::Mutex mutex;
    size_t found = 0;
    DiscoveryParams params;  // the namespace's own interfaces and port 15001
    params.clock = &clock;
    params.onRecord = [&](const DeviceInfoEx&) {
      os::MutexLock lock(mutex);
      ++found;
    };
    std::vector<DeviceInfoEx> records;
    auto run = std::async(std::launch::async, [&] { return FindActiveDevices(records, params); });
    EXPECT_TRUE(testing_support::WaitUntil([&] {
      os::MutexLock lock(mutex);
      return found == 1;
    })) << log->Dump();
    clock.Advance(2000ms);
    ErrInfo result = run.get();
    EXPECT_TRUE(result.IsOk()) << result.SetChecked().GetText();

    ASSERT_EQ(records.size(), 1u) << log->Dump();
    EXPECT_EQ(records[0].InterfaceAddress, SockAddr(L"10.200.0.1", 15001));
    EXPECT_EQ(records[0].DeviceAddress, SockAddr(L"10.200.0.2", 15001));
    EXPECT_EQ(records[0].UnitId, L"unit-1");
    EXPECT_EQ(unit.Count(L"dev_find"), 1u);
    EXPECT_EQ(unit.ClientAddr(), SockAddr(L"10.200.0.1", 15001));
  }
  cmn::SetProcessLog(nullptr);
}

}  // namespace
}  // namespace Dravlink
