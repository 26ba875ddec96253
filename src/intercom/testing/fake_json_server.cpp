/*
 * Implements the test server, the event recorder and the waiter they share. Network handlers and
 * PostEvent store what arrived under a mutex, run the optional hook, then call Notify; a test
 * thread in WaitUntil wakes and evaluates its condition again. The hooks are read without a lock,
 * so set them before Start or before events are posted.
 */
#include "fake_json_server.h"
#include "base/mutex.h"

#include <algorithm>

namespace CrvClient::testing {

// The condition is tested at least once, even with a zero limit, and once more after the deadline.
bool ChangeWaiter::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock<os::Mutex> lock(mutex_);
  while (true) {
    // The generation is taken before the condition is tested. If it is 4 here and a Notify makes
    // it 5 during the test, the wait below returns at once, so that change is not lost.
    const uint64_t seen = generation_;
    // The condition runs unlocked because it usually calls getters that take other mutexes, and a
    // Notify must not block behind it.
    lock.unlock();
    if (condition()) return true;
    lock.lock();
    if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) {
      lock.unlock();
      return condition();
    }
  }
}

void ChangeWaiter::Notify() {
  {
    os::MutexLock lock(mutex_);
    ++generation_;
  }
  changed_.notify_all();
}

void RecordingEventSender::PostEvent(const Sync::EventPtr& event) {
  {
    os::MutexLock lock(mutex_);
    events_.push_back(event);
  }
  // Runs outside the lock, so the hook may call Events() or Count() itself.
  if (onEvent) onEvent(event);
  waiter_.Notify();
}

std::vector<Sync::EventPtr> RecordingEventSender::Events() const {
  os::MutexLock lock(mutex_);
  return events_;
}

size_t RecordingEventSender::Count(int id) const {
  os::MutexLock lock(mutex_);
  return static_cast<size_t>(std::count_if(events_.begin(), events_.end(),
                                           [id](const Sync::EventPtr& e) { return e->GetId() == id; }));
}

FakeJsonServer::FakeJsonServer(Network::INetManager& net, std::wstring host,
                               Network::IJsonMsgFactory* factory, std::shared_ptr<cmn::IProcessLog> log)
    : net_(net), host_(std::move(host)), factory_(factory), log_(std::move(log)) {}

FakeJsonServer::~FakeJsonServer() { Stop(); }

ErrInfo FakeJsonServer::Start(int port, bool secure) {
  port_ = port;
  xchange_.reset(Network::JsonMessageXchange::Create(L"fake-server", 0, log_));
  Network::JsonXchangeParams params;
  params.factory = factory_;
  // Keep-alives as a real server sends them, so the client's idle time-out never drops a quiet link.
  params.idlePeriod = std::chrono::seconds(1);
  // The handlers capture this, so the exchange must not outlive the server; the destructor calls
  // Stop for that reason.
  params.ConnectHandler = [this](const std::shared_ptr<Network::IJsonTcpConnect>& link, uint64_t) {
    {
      os::MutexLock lock(mutex_);
      links_.push_back(link);
      ++accepted_;
    }
    if (onAccept) onAccept(link);
    waiter_.Notify();
  };
  params.MessageHandler = [this](const std::shared_ptr<Network::IJsonTcpConnect>& link,
                                 const std::shared_ptr<Network::JsonMsg>& msg) {
    {
      os::MutexLock lock(mutex_);
      messages_.push_back(msg);
    }
    if (onMessage) onMessage(link, msg);
    waiter_.Notify();
  };
  params.DisconnectHandler = [this](const std::shared_ptr<Network::IJsonTcpConnect>& link,
                                    const std::wstring*) {
    {
      os::MutexLock lock(mutex_);
      links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
    }
    waiter_.Notify();
  };
  ErrInfo result = xchange_->Init(net_, params);
  if (!result.IsOk()) return result;
  return xchange_->StartJsonServer(host_.c_str(), static_cast<uint16_t>(port), secure);
}

void FakeJsonServer::Stop() {
  if (!xchange_) return;
  // mutex_ is not held here, since handlers that run during the shutdown need it.
  xchange_->Stop();
  xchange_.reset();
  os::MutexLock lock(mutex_);
  // Drops links that no disconnect handler removed. Messages and the accept count stay, so they
  // can still be inspected and add up over a restart.
  links_.clear();
}

std::vector<std::shared_ptr<Network::IJsonTcpConnect>> FakeJsonServer::Links() const {
  os::MutexLock lock(mutex_);
  return links_;
}

size_t FakeJsonServer::AcceptCount() const {
  os::MutexLock lock(mutex_);
  return accepted_;
}

std::vector<std::shared_ptr<Network::JsonMsg>> FakeJsonServer::Messages() const {
  os::MutexLock lock(mutex_);
  return messages_;
}

size_t FakeJsonServer::MessageCount() const {
  os::MutexLock lock(mutex_);
  return messages_.size();
}

bool FakeJsonServer::PostToLinks(const std::shared_ptr<Network::JsonMsg>& msg) {
  // Works on a copy, so the mutex is free while posting.
  const auto links = Links();
  bool ok = !links.empty();
  for (const auto& link : links) {
    // Post comes before the test of ok, so one failed link does not keep the message from the
    // rest.
    ErrInfo posted = link->Post(msg);
    ok = ok && posted.IsOk();
    posted.SetChecked();
  }
  return ok;
}

}  // namespace CrvClient::testing
