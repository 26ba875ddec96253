/*
 * Puts a JSON-over-TCP endpoint behind a few user-supplied handlers: it holds one connection
 * manager, drives its service pass from a timer, and is itself the receiver of the manager's
 * callbacks. Init must succeed before links can be opened or a port listened on, since both need a
 * started manager. Events then come back from the manager, are logged, and go to the handlers in
 * the parameters given to Init. A link without a peer ID passes through the login handler first,
 * when there is one, and its messages reach the message handler only once an ID is set.
 */
#include "json_transport/json_message_xchange.h"

#include "base/mutex.h"
#include "base_log/environment.h"
#include "base/string_format.h"
#include "net/net_interfaces.h"

namespace Network {

// Hands out a bare pointer from new, so the caller owns the object and has to delete it.
JsonMessageXchange* JsonMessageXchange::Create(const wchar_t* name, uint64_t userContext,
                                               std::shared_ptr<cmn::IProcessLog> log) {
  return new JsonMessageXchange(name, userContext, std::move(log));
}

JsonMessageXchange::JsonMessageXchange(const wchar_t* name, uint64_t userContext,
                                       std::shared_ptr<cmn::IProcessLog> log)
    : log_(std::move(log)), userContext_(userContext), name_(name ? name : L"") {
  // The environment may give no log either, so logOn_ tests the pointer first. Code that has seen
  // LevelOn return true can therefore use log_ without another null check.
  if (!log_) log_ = EnvironmentRef().Get()->GetDebugLog();
  logOn_ = log_ && log_->IsLogEnabled(L"JsonMessageXchange");
  prefix_ = L"JsonMessageXchange: " + name_ + L": ";
  // Each pass arms the timer for the next one, so the period runs from the end of a pass and
  // passes do not pile up when one is slow. The period is read afresh each time, which lets a
  // later Init change it.
  timer_.SetCallback([this] {
    ServicePass();
    if (timerOn_.load()) timer_.Start(std::chrono::milliseconds(servicePeriodMs_.load()));
  });
  LogLine(1, L"Created");
}

// The manager holds this object as a plain receiver pointer and the timer callback captures this,
// so both are shut down here, before the members they use are destroyed.
JsonMessageXchange::~JsonMessageXchange() {
  StopInternal();
  LogLine(1, L"Destroyed");
  timer_.Destroy();
}

bool JsonMessageXchange::LevelOn(int level) const { return logOn_ && IsLogLevelOn(log_.get(), level); }

void JsonMessageXchange::LogLine(int level, const std::wstring& text) const {
  if (LevelOn(level)) log_->Write(level, prefix_ + text);
}

std::wstring JsonMessageXchange::ConnectPrefix(const std::wstring& peerId, const std::wstring& addr) const {
  return StringFormat(L"%ls(id=%ls addr=%ls): ", prefix_.c_str(), peerId.c_str(), addr.c_str());
}

// Copies the pointer under the lock and lets callers work on the copy without it. The copy keeps
// the manager alive even if Init swaps in another one meanwhile.
std::shared_ptr<JsonTcpManager> JsonMessageXchange::GetManager() const {
  os::MutexLock lock(managerMutex_);
  return manager_;
}

ErrInfo JsonMessageXchange::Init(INetManager& netManager, const JsonXchangeParams& params) {
  LogLine(1, L"Init called");
  params_ = params;
  // A zero or negative period falls back to 1000 ms: 250 stays 250, while 0 or -5 becomes 1000.
  servicePeriodMs_.store(params.servicePeriod.count() > 0 ? uint64_t(params.servicePeriod.count()) : 1000);
  std::shared_ptr<JsonTcpManager> manager =
      JsonTcpManager::Create(ComponentInfo{name_}, userContext_, netManager, nullptr, log_);
  std::shared_ptr<JsonTcpManager> previous;
  {
    // Only the swap happens under the lock. The old manager is stopped after it is released,
    // because Stop waits for receiver calls in progress, and a handler in one of them may need
    // GetManager and so this same lock.
    os::MutexLock lock(managerMutex_);
    previous = std::move(manager_);
    manager_ = manager;
  }
  if (previous) previous->Stop();

  // Manager settings not copied here, such as the frame progress timeout and the limit on partly
  // received frames, keep the defaults of JsonTcpManagerParams.
  JsonTcpManagerParams managerParams;
  managerParams.idleTimeout = params.idleTimeout;
  managerParams.idlePeriod = params.idlePeriod;
  managerParams.receiver = this;
  managerParams.factory = params.factory;
  managerParams.replyTimeout = params.replyTimeout;
  managerParams.releaseDelay = params.releaseDelay;
  managerParams.clock = params.clock;
  managerParams.maxTextBytes = params.maxTextBytes;
  managerParams.maxAttachmentBytes = params.maxAttachmentBytes;
  ErrInfo result = manager->Init(managerParams);
  if (result.IsOk()) result = manager->Start();
  if (result.IsOk()) {
    // Set before the timer starts: a first pass that found the flag false would not arm the next
    // one.
    timerOn_.store(true);
    timer_.Start(std::chrono::milliseconds(servicePeriodMs_.load()));
    LogLine(1, L"JsonTcpManager init & start OK");
    return result;
  }
  // An earlier successful Init may have left the timer running, so a failed one has to switch it
  // off as well.
  timerOn_.store(false);
  timer_.Cancel();
  manager->Stop();
  LogLine(0, L"JsonTcpManager init & start ERROR: " + result.ToStringNoLocation());
  return result;
}

ErrInfo JsonMessageXchange::ConnectToJsonServer(std::shared_ptr<IJsonTcpConnect>& connect,
                                                const wchar_t* host, int port, const std::wstring& peerId,
                                                bool secure) {
  return ConnectToJsonServerFrom(connect, nullptr, 0, host, port, peerId, secure);
}

// Without a started manager it returns an error and leaves connect as it was; when the connect
// attempt itself fails, connect is cleared. A null localHost leaves the local address unset, and
// localPort is then ignored.
ErrInfo JsonMessageXchange::ConnectToJsonServerFrom(std::shared_ptr<IJsonTcpConnect>& connect,
                                                    const wchar_t* localHost, int localPort,
                                                    const wchar_t* host, int port, const std::wstring& peerId,
                                                    bool secure) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonMessageXchange::ConnectToJsonServerFrom");
  SockAddr remote(host ? host : L"", port);
  SockAddr local;
  if (localHost) local.Set(localHost, localPort);
  const std::wstring prefix = ConnectPrefix(peerId, remote.ToString());
  std::shared_ptr<JsonTcpManager> manager = GetManager();
  if (!manager || !manager->IsStarted())
    return result.SetErrorText(prefix + L"Wrong call to ConnectToJsonServer() before Init()");
  if (LevelOn(2))
    log_->Write(
        2, prefix +
               (secure ? L"Outgoing secure TCP connect request to: " : L"Outgoing TCP connect request to: ") +
               remote.ToString());
  std::shared_ptr<IJsonTcpConnect> created;
  result = manager->CreateClientConnect(created, local, remote, peerId, secure);
  if (!result.IsOk() || !created) {
    connect.reset();
    // Failures are written at level 0 whenever this log is enabled, without the level check that
    // the request line above goes through.
    if (logOn_ && log_)
      log_->Write(0, prefix +
                         (secure ? L"Outgoing Secure TCP connect request to: "
                                 : L"Outgoing TCP connect request to: ") +
                         remote.ToString() + L", Failed: " + result.ToStringNoLocation());
    return result;
  }
  connect = std::move(created);
  return result;
}

ErrInfo JsonMessageXchange::StartJsonServer(const wchar_t* localHost, uint16_t port, bool secure) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonMessageXchange::StartJsonServer");
  LogLine(2, secure ? L"Start Secure JSON server called" : L"Start JSON server called");
  // One listener at a time: while it runs, a further call returns here and its host, port and
  // secure arguments have no effect.
  if (serverStarted_.load()) {
    LogLine(2, secure ? L"Secure JSON server already started" : L"JSON server already started");
    return result;
  }
  std::shared_ptr<JsonTcpManager> manager = GetManager();
  if (!manager || !manager->IsStarted())
    return result.SetErrorText(prefix_ + L"Wrong call to StartJsonServer() before Init()");
  // A null or empty host means listening on all IPv4 interfaces.
  SockAddr local(localHost && *localHost ? localHost : L"0.0.0.0", port);
  result = manager->StartListen(local, secure);
  if (result.IsOk()) {
    serverStarted_.store(true);
    LogLine(2, L"JSON TCP-server started OK -- " + local.ToString());
  } else if (log_) {
    log_->WriteAlways(prefix_ + L"Listen: " + local.ToString() + L", Error: " + result.ToStringNoLocation());
  }
  return result;
}

// Shared by Stop and the destructor, so it may run twice; the IsStarted test skips a manager that
// is not running. The flag is cleared before the timer is cancelled, so that a pass which checks
// it afterwards does not arm the timer again.
void JsonMessageXchange::StopInternal() {
  LogLine(1, L"Stop called");
  timerOn_.store(false);
  timer_.Cancel();
  std::shared_ptr<JsonTcpManager> manager = GetManager();
  if (manager && manager->IsStarted()) {
    if (serverStarted_.load()) manager->StopListen();
    manager->Stop();
  }
  // A later start listens again.
  serverStarted_.store(false);
  LogLine(1, L"Stopped");
}

void JsonMessageXchange::Stop() { StopInternal(); }

void JsonMessageXchange::ServicePass() {
  if (std::shared_ptr<JsonTcpManager> manager = GetManager()) manager->ServicePass();
}

void JsonMessageXchange::OnAccepted(const std::shared_ptr<IJsonTcpConnect>& connect) {
  if (LevelOn(2))
    log_->Write(2, StringFormat(L"%lsTCP notification: %ls address: \"%ls\"", prefix_.c_str(),
                                L"Incoming TCP connection from", connect->GetPeerAddrString().c_str()));
  if (params_.ConnectHandler) params_.ConnectHandler(connect, userContext_);
}

// Uses the same handler as accepted links, with the same arguments, so the handler is not told
// which side opened the connection.
void JsonMessageXchange::OnConnected(const std::shared_ptr<IJsonTcpConnect>& connect) {
  if (LevelOn(2))
    log_->Write(2, StringFormat(L"%lsTCP notification: %ls address: \"%ls\"", prefix_.c_str(),
                                L"outgoing TCP connected OK to", connect->GetPeerAddrString().c_str()));
  if (params_.ConnectHandler) params_.ConnectHandler(connect, userContext_);
}

void JsonMessageXchange::OnDisconnected(const std::shared_ptr<IJsonTcpConnect>& connect) {
  if (LevelOn(2))
    log_->Write(2, ConnectPrefix(connect->GetPeerId(), connect->GetPeerAddrString()) +
                       L"TCP notification: Disconnect ");
  if (params_.DisconnectHandler) params_.DisconnectHandler(connect, nullptr);
}

// Reports through the disconnect handler too: a non-null text marks an error, null a plain
// disconnect. The text is a local string, so the handler must copy it to keep it beyond the call.
void JsonMessageXchange::OnError(const std::shared_ptr<IJsonTcpConnect>& connect, const ErrInfo& err) {
  const std::wstring text = err.ToStringNoLocation();
  if (LevelOn(2))
    log_->Write(2, ConnectPrefix(connect->GetPeerId(), connect->GetPeerAddrString()) +
                       L"TCP notification: Error: " + text);
  if (params_.DisconnectHandler) params_.DisconnectHandler(connect, &text);
}

void JsonMessageXchange::OnMessage(const std::shared_ptr<IJsonTcpConnect>& connect,
                                   const std::shared_ptr<JsonMsg>& msg) {
  if (!connect || !msg) return;
  // Messages go the normal way once the link has a peer ID, or at once if no login handler is set.
  // FilterMsg sees them first, and those it returns true for do not reach the message handler.
  if (!connect->GetPeerId().empty() || !params_.LoginHandler) {
    if (connect->FilterMsg(msg)) return;
    if (params_.MessageHandler) params_.MessageHandler(connect, msg);
    return;
  }
  // A message given to the login handler ends here, even when it yields an ID. For example, if the
  // first message returns an empty ID and the second "a1", both are consumed and the third is the
  // first to reach the message handler.
  const std::wstring id = params_.LoginHandler(connect, msg, userContext_);
  if (!id.empty()) {
    connect->SetPeerId(id);
    if (LevelOn(2))
      log_->Write(2, ConnectPrefix(id, connect->GetPeerAddrString()) + L"login handler has assigned peer ID");
  }
}

}  // namespace Network
