#pragma once
// The fixture of the network unit session tests: a fake unit, the two network managers, a recording
// log and the session's fake clock.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "audiodev/dravlink_device.h"
#include "audiodev_testing/fake_dravlink_unit.h"
#include "base/process_log.h"
#include "base_testing/fake_clock.h"
#include "base_testing/fake_process_log.h"
#include "net/net_manager.h"
#include "rtp_testing/media_environment.h"

namespace audiodev_testing {

using namespace std::chrono_literals;

// A base port whose two receive ports (base + 2, base + 4) are free on 127.0.0.1 now.
inline int32_t FreeBasePort() {
  auto bindable = [](int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
  };
  for (int base = 40000 + static_cast<int>(getpid() % 1000) * 10; base < 60000; base += 10)
    if (bindable(base + 2) && bindable(base + 4)) return base;
  return 0;
}

class DravlinkSessionTest : public ::testing::Test {
 protected:
  DravlinkSessionTest() {
    cmn::SetProcessLog(log_);
    jsonNet_ = Network::CreateNetManager(L"DravlinkJson", true, 0, false);
    rtpNet_ = Network::CreateNetManager(L"DravlinkRtp", true, 0, false);
  }
  ~DravlinkSessionTest() override {
    rtpNet_.reset();
    jsonNet_.reset();
    cmn::SetProcessLog(nullptr);
  }

  Dravlink::DeviceInitParams Params() const {
    Dravlink::DeviceInitParams params;
    params.RemoteAddress = L"127.0.0.1";
    params.RemotePort = unit_.ControlPort();
    params.LocalAddress = L"127.0.0.1";
    // A socket bound to port 0 never reads.
    params.LocalPort = Network::net_testing::FreeUdpLoopbackAddr().GetPort();
    return params;
  }
  template <class Model>
  std::unique_ptr<Model> Make() {
    return std::make_unique<Model>(*jsonNet_, rtpNet_, clock_);
  }
  // Runs a blocking call on its own thread and moves the session's clock until it returns, only
  // while `idle` holds: a busy machine must not run out a wait whose answer is on its way.
  template <class F>
  auto WithClockRunning(F&& call, const std::function<bool()>& idle = [] { return true; }) {
    auto done = std::async(std::launch::async, std::forward<F>(call));
    const auto bound = std::chrono::steady_clock::now() + 60s;
    while (done.wait_for(2ms) != std::future_status::ready && std::chrono::steady_clock::now() < bound)
      if (idle()) clock_.Advance(100ms);
    return done.get();
  }
  // Whether the unit has had `count` requests named `name` and the device the ack of every message
  // the unit had: the device then waits only for answers the unit does not give.
  template <class Model>
  std::function<bool()> UnansweredAfter(const Model& device, const std::wstring& name, size_t count = 1) {
    return [this, &device, name, count] {
      return unit_.Count(name) >= count && device.GetConnectionStatistics().msgAcked >= unit_.Received().size();
    };
  }
  static std::wstring Text(ErrInfo err) {
    err.SetChecked();
    return err.IsOk() ? std::wstring() : err.GetText();
  }

  rtp_testing::MediaEnvironment media_;  // first: the environment would replace the recording log
  std::shared_ptr<testing_support::FakeProcessLog> log_ = std::make_shared<testing_support::FakeProcessLog>();
  testing_support::FakeClock clock_;
  FakeDravlinkUnit unit_;
  std::shared_ptr<Network::INetManager> jsonNet_;
  std::shared_ptr<Network::INetManager> rtpNet_;
};

}  // namespace audiodev_testing
