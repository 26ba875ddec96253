#pragma once
// Test peers of the server client: one server address in server mode that records its links and
// what they receive, and an event sender that records what the client posts.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/err_info.h"
#include "core/event.h"
#include "json_transport/json_message_xchange.h"
#include "base/mutex.h"

namespace CrvClient::testing {

// Waits on a condition that the recorder re-checks after every change it sees.
class ChangeWaiter {
 public:
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));
  void Notify();

 private:
  os::Mutex mutex_;
  std::condition_variable_any changed_;
  uint64_t generation_ = 0;
};

class RecordingEventSender : public Sync::IEventSender {
 public:
  void SendEvent(const Sync::EventPtr& event) override { PostEvent(event); }
  void PostEvent(const Sync::EventPtr& event) override;

  std::vector<Sync::EventPtr> Events() const;
  size_t Count(int id) const;
  // Events of one class, in posting order.
  template <class E>
  std::vector<std::shared_ptr<const E>> Of() const {
    std::vector<std::shared_ptr<const E>> out;
    for (const auto& e : Events())
      if (e->GetId() == E::Id) out.push_back(std::dynamic_pointer_cast<const E>(e));
    return out;
  }
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return waiter_.WaitUntil(condition, limit);
  }
  // Called on the posting thread after each event is recorded.
  std::function<void(const Sync::EventPtr&)> onEvent;

 private:
  mutable os::Mutex mutex_;
  std::vector<Sync::EventPtr> events_;
  ChangeWaiter waiter_;
};

// One server address: a JSON exchange listening on host:port.
class FakeJsonServer {
 public:
  FakeJsonServer(Network::INetManager& net, std::wstring host, Network::IJsonMsgFactory* factory,
                 std::shared_ptr<cmn::IProcessLog> log);
  ~FakeJsonServer();

  // secure: TLS with the certificate of the process's TLS contexts.
  ErrInfo Start(int port, bool secure = false);
  // Closes the listener and every link in order.
  void Stop();

  const std::wstring& Host() const { return host_; }
  int Port() const { return port_; }
  // Links that are open now.
  std::vector<std::shared_ptr<Network::IJsonTcpConnect>> Links() const;
  size_t AcceptCount() const;
  std::vector<std::shared_ptr<Network::JsonMsg>> Messages() const;
  // How many messages were received, without copying them.
  size_t MessageCount() const;
  // Posts on every open link; false when there is none or a post failed.
  bool PostToLinks(const std::shared_ptr<Network::JsonMsg>& msg);
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return waiter_.WaitUntil(condition, limit);
  }
  // Runs on the network thread for each accepted link.
  std::function<void(const std::shared_ptr<Network::IJsonTcpConnect>&)> onAccept;
  std::function<void(const std::shared_ptr<Network::IJsonTcpConnect>&,
                     const std::shared_ptr<Network::JsonMsg>&)>
      onMessage;

 private:
  Network::INetManager& net_;
  std::wstring host_;
  int port_ = 0;
  Network::IJsonMsgFactory* factory_;
  std::shared_ptr<cmn::IProcessLog> log_;
  std::unique_ptr<Network::JsonMessageXchange> xchange_;
  mutable os::Mutex mutex_;
  std::vector<std::shared_ptr<Network::IJsonTcpConnect>> links_;
  size_t accepted_ = 0;
  std::vector<std::shared_ptr<Network::JsonMsg>> messages_;
  ChangeWaiter waiter_;
};

}  // namespace CrvClient::testing
