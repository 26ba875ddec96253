/*
 * Wraps a real server client: each call goes on to real_, and some leave a record first. The
 * recording methods hold mutex_ only in an inner block, so the record is complete before the real
 * client acts and the lock is free while it runs. Tests read the records through getters that copy
 * them under the same lock.
 */
#pragma once
// A server client that hands every call to a real one and records the link lists, reconnect
// requests and broadcast messages it saw, so a test can tell what reached the client from what
// reached the servers.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "intercom/abonent_json_client.h"
#include "base/mutex.h"

namespace DesktopTest {

class RecordingJsonClient : public CrvClient::IAbonentJsonClient {
 public:
  // Takes ownership of the real client, which must not be null, since the forwarding methods
  // dereference it without a check.
  explicit RecordingJsonClient(std::unique_ptr<CrvClient::IAbonentJsonClient> real)
      : real_(std::move(real)) {}

  // The list is stored before it is forwarded, so a test that sees its effect on a server finds it
  // in Lists() already.
  void SetConnections(const std::vector<CrvClient::JsonClientParams>& params) override {
    {
      os::MutexLock lock(mutex_);
      lists_.push_back(params);
    }
    real_->SetConnections(params);
  }
  void RequestReconnect() override {
    {
      os::MutexLock lock(mutex_);
      ++reconnects_;
    }
    real_->RequestReconnect();
  }
  ErrInfo Start() override { return real_->Start(); }
  // Counts calls, not successes: two calls make Stops() return 2, whatever the real client
  // answers.
  ErrInfo Stop() override {
    {
      os::MutexLock lock(mutex_);
      ++stops_;
    }
    return real_->Stop();
  }
  ErrInfo Deinit() override { return real_->Deinit(); }
  uint32_t GetClientStates(std::vector<CrvClient::JsonClientState>* states) override {
    return real_->GetClientStates(states);
  }
  uint32_t SendOk(uint32_t ackedMsgId) override { return real_->SendOk(ackedMsgId); }
  uint32_t SendError(int32_t code, const wchar_t* text, uint32_t ackedMsgId) override {
    return real_->SendError(code, text, ackedMsgId);
  }
  // A null message is recorded as an empty name and still forwarded, so Sent() has one entry for
  // each call.
  uint32_t SendToAllServers(const std::shared_ptr<Network::JsonMsg>& msg) override {
    {
      os::MutexLock lock(mutex_);
      sent_.push_back(msg ? msg->GetName() : std::wstring());
    }
    return real_->SendToAllServers(msg);
  }
  // Leaves no entry in Sent(), which holds only what came through SendToAllServers of this
  // wrapper.
  uint32_t SendButtonEvent(int32_t btnId, int32_t directionId, int32_t action) override {
    return real_->SendButtonEvent(btnId, directionId, action);
  }
  uint32_t SendDectUnitPresence(const std::vector<Network::Corvane::DectUnitPresenceInfo>& units) override {
    return real_->SendDectUnitPresence(units);
  }
  uint32_t SendDectRegistrationMode(const CorvaneCommon::DectRegistrationMode& mode,
                                    int32_t dectNumber) override {
    return real_->SendDectRegistrationMode(mode, dectNumber);
  }
  uint32_t SendDectUnitButtonEvent(const std::wstring& unitId, int32_t buttonNumber,
                                   int32_t action) override {
    return real_->SendDectUnitButtonEvent(unitId, buttonNumber, action);
  }

  // One entry per SetConnections call, in order; repeated and empty lists are kept as they came.
  std::vector<std::vector<CrvClient::JsonClientParams>> Lists() const {
    os::MutexLock lock(mutex_);
    return lists_;
  }
  int Reconnects() const {
    os::MutexLock lock(mutex_);
    return reconnects_;
  }
  int Stops() const {
    os::MutexLock lock(mutex_);
    return stops_;
  }
  // Names of the broadcast messages, in order.
  std::vector<std::wstring> Sent() const {
    os::MutexLock lock(mutex_);
    return sent_;
  }

 private:
  std::unique_ptr<CrvClient::IAbonentJsonClient> real_;
  // Mutable so that the const getters can lock it.
  mutable os::Mutex mutex_;
  std::vector<std::vector<CrvClient::JsonClientParams>> lists_;
  int reconnects_ = 0;
  int stops_ = 0;
  std::vector<std::wstring> sent_;
};

}  // namespace DesktopTest
