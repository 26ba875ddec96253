/*
 * Owns the JSON links over TCP, both those opened here and those accepted by the listener, and
 * passes their events to one receiver. A link sits in connects_ under its socket's address until
 * it is retired to closed_, where it stays alive for a release delay. ServicePass has to be called
 * repeatedly: it frees retired links, sends keep-alives and drops stalled, silent or closed links.
 * Init comes before Start, and Stop waits for receiver calls running on other threads. Calls into
 * links and sockets are mostly made after the list mutexes are released.
 */
#include "json_transport/json_tcp_manager.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/mutex.h"
#include "base/clock.h"
#include "base_log/debug_log.h"
#include "base_log/environment.h"
#include "base/string_format.h"
#include "base/time_utils.h"
#include "net/net_interfaces.h"

namespace Network {

// A log that is not an IDebugLog has no level to compare with, so every level counts as on.
bool IsLogLevelOn(const cmn::IProcessLog* log, int level) {
  if (!log) return false;
  if (auto* debugLog = dynamic_cast<const IDebugLog*>(log)) return level <= debugLog->GetLoggingLevel();
  return true;
}

std::shared_ptr<JsonTcpManager> JsonTcpManager::Create(const ComponentInfo& component, uint64_t userContext,
                                                       INetManager& netManager, INetworkEncoder* encoder,
                                                       std::shared_ptr<cmn::IProcessLog> log) {
  // The object must be owned by a shared_ptr, since weak_from_this and shared_from_this are used
  // later to hand it to links and to the listener.
  return std::shared_ptr<JsonTcpManager>(
      new JsonTcpManager(component, userContext, netManager, encoder, std::move(log)));
}

JsonTcpManager::JsonTcpManager(const ComponentInfo& component, uint64_t userContext, INetManager& netManager,
                               INetworkEncoder* encoder, std::shared_ptr<cmn::IProcessLog> log)
    : log_(std::move(log)), userContext_(userContext), netManager_(netManager), encoder_(encoder) {
  if (!log_) log_ = EnvironmentRef().Get()->GetDebugLog();
  prefix_ = L"JsonTcpManager: " + component.name + L": ";
  // Read once here, so enabling this log name later does not change logOn_.
  logOn_ = log_ && log_->IsLogEnabled(L"JsonTcpManager");
}

JsonTcpManager::~JsonTcpManager() {
  Stop();
  std::deque<std::pair<cmn::Clock::SteadyTime, std::shared_ptr<JsonTcpConnect>>> closed;
  {
    // The list is swapped out under the lock and destroyed after it, so no link destructor runs
    // while closedMutex_ is held.
    NamedLockGuard lock(closedMutex_, L"~JsonTcpManager");
    closed.swap(closed_);
  }
}

bool JsonTcpManager::LevelOn(int level) const { return logOn_ && IsLogLevelOn(log_.get(), level); }

cmn::Clock& JsonTcpManager::GetClock() const { return params_.clock ? *params_.clock : cmn::SystemClock(); }

ErrInfo JsonTcpManager::Init(const JsonTcpManagerParams& params) {
  params_ = params;
  frameBudget_ = std::make_shared<FrameMemoryBudget>(params_.maxPartialFrameBytes);
  PeerLogLimiter::Options overall;
  overall.linesPerPeriod = params_.peerLogLinesPerMinute;
  overall.clock = params_.clock;
  overall.manyPeers = true;
  peerLogOverall_ = std::make_shared<PeerLogLimiter>(prefix_ + L"all links", std::move(overall));
  using std::chrono::milliseconds;
  // Keeps the keep-alive period at no more than half the time-out: with a time-out of 10 s, a
  // period of 6 s becomes 5 s. If either is zero, meaning off, both stay as given.
  if (params_.idleTimeout > milliseconds::zero() && params_.idlePeriod > milliseconds::zero() &&
      params_.idlePeriod * 2 >= params_.idleTimeout)
    params_.idlePeriod = params_.idleTimeout / 2;
  return ERR_INFO_HERE("Network::JsonTcpManager::Init");
}

ErrInfo JsonTcpManager::Start() {
  // Only opens the gate for accepted sockets and receiver calls; listening begins with
  // StartListen.
  started_.store(true);
  return ERR_INFO_HERE("Network::JsonTcpManager::Start");
}

namespace {
// The managers whose receiver this thread is calling now (a handler may stop its own manager).
thread_local std::vector<const JsonTcpManager*> t_receiverCalls;
}  // namespace

// Counts a call into the receiver, or refuses it. The flag is read under callsMutex_ because Stop
// lowers it before taking that mutex: a call is either counted before Stop looks, or sees the flag
// down. Each true result needs one LeaveReceiverCall on the same thread.
bool JsonTcpManager::EnterReceiverCall() {
  if (!params_.receiver) return false;
  os::MutexLock lock(callsMutex_);
  if (!started_.load()) return false;
  ++callsInProgress_;
  t_receiverCalls.push_back(this);
  return true;
}

void JsonTcpManager::LeaveReceiverCall() {
  // Removes this thread's latest entry for the manager, so nested calls unwind in order. base() of
  // a reverse iterator points one past the element found, hence the -1: from A, B, A, leaving A
  // gives A, B.
  t_receiverCalls.erase(std::find(t_receiverCalls.rbegin(), t_receiverCalls.rend(), this).base() - 1);
  os::MutexLock lock(callsMutex_);
  --callsInProgress_;
  callsDone_.NotifyAll();
}

void JsonTcpManager::Stop() {
  started_.store(false);
  {
    // A call that began before the flag fell may still be in the receiver, which its owner may
    // destroy once this returns.
    const auto own = std::count(t_receiverCalls.begin(), t_receiverCalls.end(), this);
    // Calls made by this very thread are left out of the wait, since they cannot end before Stop
    // returns. With 3 in progress and 1 of them its own, it waits for the other 2.
    os::MutexLock lock(callsMutex_);
    while (callsInProgress_ > own) callsDone_.Wait(callsMutex_);
  }
  StopListen();
  std::map<const ITcpSock*, std::shared_ptr<JsonTcpConnect>> taken;
  {
    NamedLockGuard lock(connectsMutex_, L"Stop");
    // Emptying the map first lets Disconnect run without connectsMutex_, which RetireConnect also
    // takes; for a link no longer in the map, RetireConnect does nothing.
    taken.swap(connects_);
  }
  for (auto& entry : taken) entry.second->Disconnect();
}

// Registers the link before opening its socket, so anything that happens during Open already finds
// it in the map. On a failed Open the link is disconnected, the caller's pointer is cleared and
// the socket's error is returned.
ErrInfo JsonTcpManager::CreateClientConnect(std::shared_ptr<IJsonTcpConnect>& connect, const SockAddr& local,
                                            const SockAddr& remote, const std::wstring& peerId, bool secure) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonTcpManager::CreateClientConnect");
  std::shared_ptr<ITcpSock> socket = secure ? netManager_.CreateTcpSecureSock() : netManager_.CreateTcpSock();
  if (!socket)
    return result.SetErrorText(secure ? L"Can not create TCP secure socket" : L"Can not create TCP socket");
  std::shared_ptr<JsonTcpConnect> created = JsonTcpConnect::Create(weak_from_this(), socket, encoder_, true);
  connect = created;
  created->SetPeerId(peerId);

  TcpSockParams params;
  params.LocalAddr = local;
  params.RemoteAddr = remote;
  params.SendPacketSize = 8192;
  params.RecvPacketSize = 8192;
  params.LoadWeight = 1000;
  // Weak, so that the socket does not keep alive the link that holds it.
  params.Manager = std::weak_ptr<ITcpSockManager>(created);
  params.Secure = secure;
  params.NoDelay = true;  // a request must not wait for the acknowledgement of the one before
  {
    NamedLockGuard lock(connectsMutex_, L"CreateClientConnect");
    connects_[socket.get()] = created;
  }
  ErrInfo opened = socket->Open(params);
  if (!opened.IsOk()) {
    created->Disconnect();
    connect.reset();
    return opened;
  }
  // From here on ServicePass may take a Disconnected socket for one that has closed; before this
  // mark it skips the link.
  created->MarkSocketOpened();
  created->TouchActivity();
  return result;
}

ErrInfo JsonTcpManager::StartListen(const SockAddr& local, bool secure) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonTcpManager::StartListen");
  // A manager has at most one listener, so a second call replaces the first.
  StopListen();
  std::shared_ptr<ITcpListenSock> listener = netManager_.CreateTcpListenSock();
  if (!listener) return result.SetErrorText(L"Can not create listen sock");
  TcpListenSockParams params;
  params.LocalAddr = local;
  params.SendPacketSize = 8192;
  params.RecvPacketSize = 8192;
  params.LoadWeight = 1000;
  params.ListenManager = std::weak_ptr<ITcpListenSockManager>(shared_from_this());
  params.Secure = secure;
  params.NoDelay = true;
  {
    os::MutexLock lock(listenerMutex_);
    // Stored before Open, so that StopListen can close it on failure or from another thread.
    listener_ = listener;
  }
  ErrInfo opened = listener->Open(params);
  if (!opened.IsOk()) {
    StopListen();
    return opened;
  }
  return result;
}

void JsonTcpManager::StopListen() {
  std::shared_ptr<ITcpListenSock> listener;
  {
    os::MutexLock lock(listenerMutex_);
    // Whoever swaps the pointer out closes the listener, outside the lock; a repeated call finds
    // null and does nothing.
    listener.swap(listener_);
  }
  if (listener) listener->Close();
}

std::shared_ptr<ITcpSockManager> JsonTcpManager::OnAccept(ITcpListenSock*, std::shared_ptr<ITcpSock> socket) {
  if (!started_.load() || !socket) return nullptr;
  std::shared_ptr<JsonTcpConnect> created = JsonTcpConnect::Create(weak_from_this(), socket, encoder_, false);
  {
    NamedLockGuard lock(connectsMutex_, L"OnAccept");
    connects_[socket.get()] = created;
  }
  // The link is in the map before the receiver hears of it, so a handler may already close it or
  // count it.
  CallReceiver([&](IJsonTcpReceiver& receiver) { receiver.OnAccepted(created); });
  return created;
}

void JsonTcpManager::OnError(ITcpListenSock*, const ErrInfo& err) {
  if (logOn_ && log_) log_->Write(0, prefix_ + L"Listen error: " + err.ToStringNoLocation());
}

// Moves a link from the live map to closed_, which keeps it alive for a while after closing. The
// two mutexes are taken one after the other, never nested.
void JsonTcpManager::RetireConnect(const JsonTcpConnect& connect) {
  std::shared_ptr<JsonTcpConnect> retired;
  {
    NamedLockGuard lock(connectsMutex_, L"RetireConnect");
    auto it = connects_.find(connect.GetSocket().get());
    // The key is only a socket address, so the link itself is compared too; a second call for the
    // same link ends here.
    if (it == connects_.end() || it->second.get() != &connect) return;
    retired = std::move(it->second);
    connects_.erase(it);
  }
  NamedLockGuard lock(closedMutex_, L"RetireConnect");
  // The time is taken under the lock, so entries stay ordered by age, with the oldest in front.
  closed_.emplace_back(GetClock().SteadyNow(), std::move(retired));
}

size_t JsonTcpManager::GetConnectCount() const {
  NamedLockGuard lock(connectsMutex_, L"GetConnectCount");
  return connects_.size();
}

size_t JsonTcpManager::GetClosedCount() const {
  NamedLockGuard lock(closedMutex_, L"GetClosedCount");
  return closed_.size();
}

void JsonTcpManager::ServicePass() {
  // Release links closed longer ago than the delay; they are destroyed after the unlock.
  std::vector<std::shared_ptr<JsonTcpConnect>> released;
  {
    const cmn::Clock::SteadyTime now = GetClock().SteadyNow();
    NamedLockGuard lock(closedMutex_, L"ServicePass");
    // Stops at the first entry that is still too young, as those behind it are younger. With a
    // delay of 5 s, a link closed at 10 s goes once the clock is past 15 s.
    while (!closed_.empty() && closed_.front().first + params_.releaseDelay < now) {
      released.push_back(std::move(closed_.front().second));
      closed_.pop_front();
    }
  }
  released.clear();
  if (peerLogOverall_ && log_) peerLogOverall_->FlushIfPeriodOver(log_.get(), 0);

  std::shared_ptr<JsonMsg> idle;
  // Each round handles at most one link to drop and then scans again from the start, because the
  // map may change while it is unlocked. The pass ends with a round that finds none.
  for (;;) {
    std::shared_ptr<JsonTcpConnect> victim;
    const wchar_t* reason = L"Peer idle timeout";
    std::wstring closeReason;
    bool socketClosed = false;
    std::vector<std::shared_ptr<JsonTcpConnect>> keepAlive;
    {
      const cmn::Clock::SteadyTime now = GetClock().SteadyNow();
      NamedLockGuard lock(connectsMutex_, L"ServicePass");
      for (auto& entry : connects_) {
        JsonTcpConnect& c = *entry.second;
        // Checked before the idle settings, so a stalled frame is caught even on a link whose idle
        // times are both off.
        if (params_.frameProgressTimeout.count() > 0 && c.IsFrameStalled(params_.frameProgressTimeout)) {
          victim = entry.second;
          reason = L"No progress of a partly received frame";
          closeReason = StringFormat(L"time-out: a partly received frame made no progress for %lld ms",
                                     static_cast<long long>(params_.frameProgressTimeout.count()));
          break;
        }
        const IdleParams idleParams = c.GetIdleParams();
        const bool timeoutOn = idleParams.timeout > std::chrono::milliseconds::zero();
        const bool periodOn = idleParams.period > std::chrono::milliseconds::zero();
        if (!timeoutOn && !periodOn) continue;
        const int32_t state = c.GetState();
        if (state == ITcpSock::Connected) {
          // Silence is judged by receiving, keep-alives by sending: a link that sends often needs
          // no idle message, yet is still dropped if its peer stays quiet.
          if (timeoutOn && c.GetLastRecvTime() + idleParams.timeout < now) {
            victim = entry.second;
            closeReason = StringFormat(L"time-out: nothing received for %lld ms",
                                       static_cast<long long>(idleParams.timeout.count()));
            break;
          }
          if (periodOn && c.GetLastSendTime() + idleParams.period < now) keepAlive.push_back(entry.second);
        } else if (state == ITcpSock::Disconnected) {
          if (!c.IsSocketOpened()) continue;  // listed just before its socket's Open
          victim = entry.second;
          socketClosed = true;
          break;
        } else {
          c.TouchActivity();  // a slow connect is not silence
        }
      }
    }
    // Posted after the scan has released connectsMutex_; one idle message object serves all links
    // of the pass.
    if (!keepAlive.empty()) {
      if (!idle) idle = std::make_shared<JsonMsgIdle>();
      for (auto& c : keepAlive) {
        ErrInfo posted = c->Post(idle);
        (void)posted;  // a failure is logged when dropped
      }
    }
    if (!victim) return;
    if (LevelOn(2)) log_->Write(2, prefix_ + victim->GetPeerAddrString() + L" : Disconnect peer. " + reason);
    // The socket closed itself and its notice (why) may still be on its way, which this close would
    // drop: the link hears it now, as it would have.
    const std::shared_ptr<ITcpSock> socket = victim->GetSocket();
    // Asked only if the socket closed by itself; for a time-out the reason composed above is used.
    std::optional<ErrInfo> notice = socketClosed && socket ? socket->GetCloseNotice() : std::nullopt;
    bool closed = false;
    if (notice) {
      victim->OnClose(socket.get(), *notice);
    } else {
      // Closed without a word to the link (a TLS handshake time-out).
      if (socketClosed) closeReason = L"socket closed";
      if (!closeReason.empty()) victim->SetCloseReason(closeReason);
      // True only if this call did the closing, so two threads closing the same link do not both
      // report it.
      closed = victim->CloseLink();
    }
    {
      // A link that was closed already is still dropped, so the scan cannot meet it again.
      NamedLockGuard lock(connectsMutex_, L"ServicePass");
      // The link may have left the map during the close, or its key may now belong to another
      // link, so only an exact match is erased.
      auto it = connects_.find(socket.get());
      if (it != connects_.end() && it->second == victim) connects_.erase(it);
    }
    // Whoever closed the link reports the drop; OnClose has reported its own.
    if (closed) CallReceiver([&](IJsonTcpReceiver& receiver) { receiver.OnDisconnected(victim); });
  }
}

}  // namespace Network
