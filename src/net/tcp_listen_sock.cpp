/*
 * Opens a listening TCP socket, accepts one connection per ACCEPT event and passes each to the
 * listener's owner. An accepted handle becomes a plain or a secure socket on the least loaded
 * manager and is put into service by a task on that manager's own thread. A plain connection is
 * offered to the owner at once, a secure one when its handshake completes; without an answer it is
 * closed. ACCEPT has to be re-armed after every event, either at once or, when descriptors or
 * memory run out, by a timer.
 */
#include "tcp_listen_sock.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "base/named_mutex.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/system_utils.h"
#include "net/net_manager_multi.h"
#include "tcp_secure_sock.h"

namespace Network {

namespace {

// An accepted connection whose owner is set once the listening socket's owner answered (for a
// secure one, when its handshake completes).
template <class Sock>
class IncomingSock : public Sock {
 public:
  using Sock::Sock;
  static std::shared_ptr<IncomingSock> Create(INetManagerImpl& manager, int handle,
                                              const TcpSockParams& params) {
    // self_ has to be set after construction, since no shared pointer to the object exists before
    // that.
    auto s = std::make_shared<IncomingSock>(manager, handle, params);
    s->self_ = s;
    return s;
  }
  // Replaces the owner copied from the listener's parameters with the one OnAccept returned.
  void SetOwner(std::weak_ptr<ITcpSockManager> owner) {
    NamedLockGuard lock(this->GetMutex(), L"");
    this->params_.Manager = std::move(owner);
  }
};
using IncomingTcpSock = IncomingSock<TcpSock>;
using IncomingSecureSock = IncomingSock<TcpSecureSock>;

template <class T>
std::shared_ptr<T> AddToService(INetManagerImpl& manager, std::shared_ptr<T> socket,
                                const wchar_t* kindText) {
  // Held until the socket is registered, so whoever needs this lock waits for the registration to
  // finish.
  NamedLockGuard lock(socket->GetMutex(), L"");
  if (manager.IsLoggingEnabled()) {
    if (auto log = manager.GetLog())
      log->Write(2, StringFormat(L"%ls: Create %ls socket (%08X)", manager.GetName().c_str(), kindText,
                                 socket->GetIdentity()));
  }
  manager.AddSocketToService(socket);
  return socket;
}

}  // namespace

std::shared_ptr<ITcpSock> CreateTcpSecureSockOn(INetManagerImpl& manager) {
  return AddToService(manager, TcpSecureSock::CreateOutgoing(manager), L"Secure TCP");
}

std::shared_ptr<ITcpListenSock> CreateTcpListenSockOn(INetManagerImpl& manager) {
  return AddToService(manager, TcpListenSock::Create(manager), L"server");
}

TcpListenSock::TcpListenSock(INetManagerImpl& manager)
    : BaseSock(manager, L"TcpListenSock"), acceptLog_(manager.GetName() + L": TCP server socket") {
  LogAt(0, StringFormat(L"%ls: TCP server socket created (%08X)", name_.c_str(), GetIdentity()));
}

// Runs Close even when the owner has already called it, so Close must tolerate being repeated.
TcpListenSock::~TcpListenSock() {
  Close();
  LogAt(0, StringFormat(L"%ls: TCP server socket destroyed (%08X)", name_.c_str(), GetIdentity()));
}

std::shared_ptr<TcpListenSock> TcpListenSock::Create(INetManagerImpl& manager) {
  auto s = std::make_shared<TcpListenSock>(manager);
  s->self_ = s;
  return s;
}

// Building a shared_ptr from an expired weak_ptr throws std::bad_weak_ptr, so this must not be
// called before Create has set self_ or from the destructor.
std::shared_ptr<BaseSock> TcpListenSock::SharedFromThis() { return std::shared_ptr<TcpListenSock>(self_); }

uint32_t TcpListenSock::GetLoadWeight() const {
  NamedLockGuard lock(GetMutex(), L"");
  return params_.LoadWeight;
}

TcpListenSockParams TcpListenSock::GetParams() const {
  NamedLockGuard lock(GetMutex(), L"");
  return params_;
}

// Picks the owner now but calls it later, when the notification runs. The weak reference doesn't
// keep the owner alive: one that is gone by then is skipped, and one that is gone already yields
// an empty notification.
BaseSock::Notification TcpListenSock::BindError(const ErrInfo& err) {
  std::weak_ptr<ITcpListenSockManager> owner;
  {
    os::MutexLock lock(ownerMutex_);
    owner = params_.ListenManager;
  }
  if (owner.expired()) return {};
  return [this, owner, held = BoundError(err)] {
    if (auto o = owner.lock()) o->OnError(this, held.Take());
  };
}

std::shared_ptr<ITcpListenSockManager> TcpListenSock::LockListenManager() const {
  os::MutexLock lock(ownerMutex_);
  return params_.ListenManager.lock();
}

// Each failure after the handle is created goes through Close, which also forgets the owner. A new
// attempt therefore needs its full parameters again.
ErrInfo TcpListenSock::Open(const TcpListenSockParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::TcpListenSock::Open");
  NamedLockGuard lock(GetMutex(), L"Open");
  // A second Open would lose the first handle.
  if (BaseSock::IsOpen()) return result.SetErrorText(L"server socket: socket is already open");
  // Close stops notifications, so opening again has to turn them back on.
  ResumeNotifications();
  {
    // The owner is written under both the socket's lock and ownerMutex_; a reader needs to hold
    // just one of the two.
    os::MutexLock owner(ownerMutex_);
    params_ = params;
  }
  if (!params_.LocalAddr.IsAddrSet())
    return result.SetErrorText(L"server socket: undefined local address for listening");

  // A negative index means the socket isn't in service. One that CreateTcpListenSockOn has already
  // registered isn't added a second time.
  if (GetServiceIndex() < 0) manager_.AddSocketToService(SharedFromThis());
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return result.SetError(errno, L"server socket: create failed");
  // Stored before the first step that can fail, so that Close finds the handle to release.
  handle_.store(fd);
  int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
    // Saved first, because Close makes calls of its own that may change errno. The failure
    // branches below do the same.
    int e = errno;
    Close();
    return result.SetError(e, L"server socket: setsockopt SO_REUSEADDR failed");
  }
  const std::wstring host = params_.LocalAddr.ToString();
  if (::bind(fd, params_.LocalAddr.Get(), SockAddr::Length()) != 0) {
    int e = errno;
    std::wstring text =
        StringFormat(L"%ls: TCP server socket %d (%08X) bind() has failed; host = \"%ls\"; Error: %ls",
                     name_.c_str(), fd, GetIdentity(), host.c_str(), cmn::GetSystemErrorText(e).c_str());
    Close();
    return result.SetError(e, text);
  }
  LogAt(0, StringFormat(L"%ls: open TCP server socket %d (%08X): host = %ls", name_.c_str(), fd,
                        GetIdentity(), host.c_str()));
  if (::listen(fd, SOMAXCONN) != 0) {
    int e = errno;
    std::wstring text =
        StringFormat(L"%ls: TCP server socket %d (%08X) listen() has failed; host = \"%ls\"; Error: %ls",
                     name_.c_str(), fd, GetIdentity(), host.c_str(), cmn::GetSystemErrorText(e).c_str());
    Close();
    return result.SetError(e, text);
  }
  // Comes last, so that events are requested for a socket that is already bound and listening.
  if (!manager_.InstallSocketEventHandling(this)) {
    int e = errno;
    Close();
    return result.SetError(e, L"server socket: post-open in netmanager failed");
  }
  return result;
}

// Dropping the owner has an effect beyond this socket: connections still in their TLS handshake
// find no owner when they complete and are closed. Connections already handed over have their own
// owner and stay open.
void TcpListenSock::Close() {
  LogAt(0,
        StringFormat(L"%ls: close TCP server socket %d (%08X)", name_.c_str(), GetSocket(), GetIdentity()));
  StopNotifications();
  NamedLockGuard lock(GetMutex(), L"CloseListeningTCP");
  {
    os::MutexLock owner(ownerMutex_);
    params_.ListenManager.reset();
  }
  CloseSocket();
}

// Returns true just for events that include ACCEPT. A CLOSE without ACCEPT is logged and reported
// as unhandled.
bool TcpListenSock::HandleSocketEvents(uint32_t events) {
  LogEvents(L"TCP listening", events);
  if (events == 0) return false;
  if (events & SOCK_EV_CLOSE)
    LogAt(0, StringFormat(L"%ls: TCP server socket %d (%08X): event = CLOSE", name_.c_str(), GetSocket(),
                          GetIdentity()));
  if (!(events & SOCK_EV_ACCEPT)) {
    LogAt(0, StringFormat(L"%ls: TCP server socket %d (%08X): event = %08X", name_.c_str(), GetSocket(),
                          GetIdentity(), events));
    return false;
  }
  LogAt(0, StringFormat(L"%ls: TCP server socket %d (%08X): event = ACCEPT", name_.c_str(), GetSocket(),
                        GetIdentity()));
  AcceptOne();
  return true;
}

// The connection that couldn't be accepted stays in the kernel's queue, so re-arming ACCEPT at
// once would report it again immediately and keep the thread busy. The timer leads to
// OnTlsTimeout, which re-arms the event for one more try.
void TcpListenSock::PauseAccepting(int error) {
  std::chrono::milliseconds pause;
  {
    NamedLockGuard lock(GetMutex(), L"server socket: PauseAccepting");
    pause = params_.AcceptPause;
  }
  // A pause of zero or less becomes 1 ms, so the timer gets a positive delay.
  const uint32_t ms = static_cast<uint32_t>(std::max<int64_t>(1, pause.count()));
  if (!acceptPaused_) {
    acceptPaused_ = true;
    LogAnyway(0, StringFormat(L"%ls: TCP server socket %d (%08X): accept failed: %ls; accepting paused for "
                              L"%u ms at a time until it succeeds",
                              name_.c_str(), GetSocket(), GetIdentity(), cmn::GetSystemErrorText(error).c_str(),
                              ms));
  }
  // Without a timer ACCEPT is re-armed at once (the old spin) rather than never.
  if (!manager_.SetTlsTimeout(this, ms)) manager_.ReenableSocketEvents(this, SOCK_EV_ACCEPT);
}

void TcpListenSock::OnTlsTimeout() {
  // The socket may have been closed while the pause was running.
  if (BaseSock::IsOpen()) manager_.ReenableSocketEvents(this, SOCK_EV_ACCEPT);
}

// Takes a single connection: copies the parameters under the lock, accepts without it, then builds
// the socket and schedules its hand-over. Errors that concern one connection re-arm ACCEPT right
// away; exhausted resources pause it.
void TcpListenSock::AcceptOne() {
  TcpSockParams accepted;
  int listenFd;
  {
    NamedLockGuard lock(GetMutex(), L"server socket: HandleSocketEvents");
    listenFd = GetSocket();
    // Closed, or nobody left to take a connection: leaves without accepting or re-arming.
    if (listenFd < 0 || !params_.LocalAddr.IsAddrSet() || params_.ListenManager.expired()) return;
    accepted = params_;  // the template; the peer address comes from accept
  }
  accepted.RemoteAddr.Clear();
  socklen_t len = SockAddr::Length();
  int fd = ::accept4(listenFd, accepted.RemoteAddr.Get(), &len, SOCK_CLOEXEC);
  // Read before any other call can overwrite it; it is meaningful only when fd is negative.
  const int acceptError = errno;
  // These errors mean that descriptors, buffers or memory have run out, so another accept would
  // fail until something is freed. Others, such as a connection aborted while queued, don't stand
  // in the way of the next one.
  if (fd < 0 && (acceptError == EMFILE || acceptError == ENFILE || acceptError == ENOBUFS ||
                 acceptError == ENOMEM)) {
    PauseAccepting(acceptError);
    return;
  }
  // Event selection reports further connections only after an accept.
  manager_.ReenableSocketEvents(this, SOCK_EV_ACCEPT);
  if (fd < 0) {
    ErrInfo err = ERR_INFO_HERE("Network::TcpListenSock::HandleSocketEvents");
    err.SetError(acceptError, L"server socket: accept failed");
    // A peer can make accepts fail at will; its lines are limited.
    std::wstring summary;
    // Beyond the limit the error is marked as checked, which keeps it from being logged when it is
    // dropped. The summary tells how many lines earlier periods held back.
    if (!acceptLog_.Admit(&summary)) err.SetChecked();
    if (!summary.empty()) LogAnyway(0, summary);
    return;  // dropped: written to the log
  }
  acceptPaused_ = false;  // the episode is over; the next one is logged again
  LogAt(0, StringFormat(L"%ls: TCP server socket %d (%08X): incoming connection from %ls", name_.c_str(),
                        listenFd, GetIdentity(), accepted.RemoteAddr.ToString().c_str()));
  if (accepted.NoDelay && !TcpSock::SetNoDelay(fd)) {
    // No socket object owns the descriptor yet, so this branch has to close it by hand, after
    // saving errno.
    int e = errno;
    LogAnyway(0, StringFormat(L"%ls: Incoming TCP connection socket %d: setsockopt TCP_NODELAY failed: error "
                              L"%d (%ls)",
                              name_.c_str(), fd, e, cmn::GetSystemErrorText(e).c_str()));
    ::close(fd);
    return;
  }

  // Without a pool, or when the pool offers nothing of the expected type, the connection stays on
  // this manager.
  INetManagerImpl* target = &manager_;
  if (INetManagerMulti* pool = manager_.GetOwner())
    if (auto* least = dynamic_cast<INetManagerImpl*>(pool->GetLeastLoadedManager())) target = least;

  // socket refers to the same object as either secure or plain; the other one stays null and tells
  // handOver which path to take.
  std::shared_ptr<TcpSock> socket;
  std::shared_ptr<IncomingSecureSock> secure;
  std::shared_ptr<IncomingTcpSock> plain;
  if (accepted.Secure) {
    secure = IncomingSecureSock::Create(*target, fd, accepted);
    socket = secure;
  } else {
    plain = IncomingTcpSock::Create(*target, fd, accepted);
    socket = plain;
  }

  // The connection joins the chosen manager on that manager's own thread, so no lock has to keep
  // its events out, and the owner is asked without any lock held. A manager that stops first
  // drops the task, which closes the connection.
  std::shared_ptr<TcpListenSock> self = self_.lock();
  // The captured shared pointers keep the listener and the new connection alive until the task has
  // run or is dropped.
  auto handOver = [self, target, socket, plain, secure, fd] {
    target->AddSocketToService(socket);
    // A negative index shows that the manager didn't take the socket; without events it would sit
    // idle, so it is closed.
    if (socket->GetServiceIndex() < 0 || !target->InstallSocketEventHandling(socket.get())) {
      int e = errno;
      self->LogAnyway(0, StringFormat(L"%ls: Incoming TCP connection socket %d (%08X): NetManager failed "
                                      L"post-open setup: error %d (%ls)",
                                      self->name_.c_str(), fd, socket->GetIdentity(), e,
                                      cmn::GetSystemErrorText(e).c_str()));
      socket->Close();
      return;
    }
    if (plain) {
      auto owner = self->LockListenManager();
      // A listener closed in the meantime has no owner, which counts as a refusal.
      std::shared_ptr<ITcpSockManager> answer = owner ? owner->OnAccept(self.get(), plain) : nullptr;
      if (!answer) {
        plain->Close();
        return;
      }
      plain->SetOwner(answer);
      self->LogAt(2, StringFormat(L"%ls: Incoming TCP connection socket %d (%08X) added OK", self->name_.c_str(),
                                  fd, plain->GetIdentity()));
      return;
    }
    // Starts the server side, which arms the handshake timer and waits for the client's first
    // bytes. The completion callback can still be set afterwards, because those bytes are handled
    // on this same thread.
    if (!secure->StartIncoming()) {
      secure->DeliverNotifications();
      return;  // it closed itself
    }
    // The callback is stored inside the secure socket. A strong pointer to that socket would form
    // a cycle and keep it alive, and one to the listener would tie its lifetime to unfinished
    // handshakes.
    std::weak_ptr<TcpListenSock> weakListener = self;
    std::weak_ptr<IncomingSecureSock> weakSocket = secure;
    secure->SetCompletionCallback([weakListener, weakSocket]() -> bool {
      // Each false below makes the secure socket close itself.
      auto listener = weakListener.lock();
      auto socket = weakSocket.lock();
      if (!listener || !socket) return false;
      auto owner = listener->LockListenManager();
      if (!owner) return false;
      std::shared_ptr<ITcpSockManager> answer = owner->OnAccept(listener.get(), socket);
      if (!answer) return false;
      socket->SetOwner(answer);
      return true;
    });
    secure->DeliverNotifications();
  };
  // AcceptOne runs on the service thread of manager_, so the task needs no detour when that
  // manager was chosen.
  if (target == &manager_)
    handOver();  // already on its thread
  else
    target->PostToServiceThread(std::move(handOver));
}

}  // namespace Network
