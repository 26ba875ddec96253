#pragma once
// Two ends of one JSON TCP link on loopback (a client's and the server's), for tests that carry RTP
// through the links' packet pipes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "base/mutex.h"
#include "base/process_log.h"
#include "base_testing/wait_until.h"
#include "json_transport/json_message_xchange.h"
#include "json_transport_testing/text_test_msg.h"
#include "net/net_manager.h"
#include "net_testing/free_port.h"

namespace rtp_testing {

class JsonLinkPair {
 public:
  // Starts the server, connects the client and waits until both ends are up; false, with the
  // failure reported, when any step fails.
  bool Connect(Network::INetManager& net, std::shared_ptr<cmn::IProcessLog> log) {
    using namespace std::chrono_literals;
    Network::JsonXchangeParams serverParams;
    serverParams.factory = &factory_;
    serverParams.ConnectHandler = [this](const std::shared_ptr<Network::IJsonTcpConnect>& c, uint64_t) {
      os::MutexLock lock(mutex_);
      serverLinks_.push_back(c);
    };
    serverParams.idleTimeout = 0ms;
    serverParams.idlePeriod = 0ms;
    Network::JsonXchangeParams clientParams = serverParams;
    clientParams.ConnectHandler = nullptr;
    server_.reset(Network::JsonMessageXchange::Create(L"server", 1, log));
    client_.reset(Network::JsonMessageXchange::Create(L"client", 0, log));
    if (!server_->Init(net, serverParams).IsOk() || !client_->Init(net, clientParams).IsOk()) {
      ADD_FAILURE() << "the JSON exchanges did not start";
      return false;
    }
    const int port = Network::net_testing::StartOnFreeLoopbackPort(
        [&](int p) { return server_->StartJsonServer(L"127.0.0.1", static_cast<uint16_t>(p), false); });
    if (port == 0) {
      ADD_FAILURE() << "no loopback port for the JSON server";
      return false;
    }
    if (!client_->ConnectToJsonServer(clientLink, L"127.0.0.1", port, L"srv", false).IsOk()) {
      ADD_FAILURE() << "the client did not connect";
      return false;
    }
    if (!testing_support::WaitUntil([&] {
          os::MutexLock lock(mutex_);
          return !serverLinks_.empty() && clientLink->GetState() == 2;
        })) {
      ADD_FAILURE() << "waited for both ends of the link to be up";
      return false;
    }
    os::MutexLock lock(mutex_);
    serverLink = serverLinks_.at(0);
    return true;
  }

  // Both links' pipes go before the exchanges, the client's exchange before the server's.
  void Release() {
    clientLink->ReleasePipes();
    serverLink->ReleasePipes();
    client_.reset();
    server_.reset();
  }

 private:
  struct Msg : Network::json_testing::TextTestMsg {
    Msg() : TextTestMsg(L"text", L"") {}
  };
  Network::json_testing::TextTestFactory<Msg> factory_;
  os::Mutex mutex_;
  std::vector<std::shared_ptr<Network::IJsonTcpConnect>> serverLinks_ GUARDED_BY(mutex_);
  std::unique_ptr<Network::JsonMessageXchange> server_;
  std::unique_ptr<Network::JsonMessageXchange> client_;

 public:
  std::shared_ptr<Network::IJsonTcpConnect> clientLink;
  std::shared_ptr<Network::IJsonTcpConnect> serverLink;
};

}  // namespace rtp_testing
