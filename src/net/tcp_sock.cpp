/*
 * Runs a non-blocking IPv4 TCP socket whose work is done in passes of HandleSocketEvents. Open
 * starts a connect, or an accepted handle starts out as Connected; either way data then moves
 * inside a pass. Senders put packets on sendQueue_ and ask the manager for a pass, which drains
 * the queue before it reads. Received chunks, connects, errors and closes reach the owner in
 * params_.Manager through queued notifications or posted jobs, not straight from the socket calls.
 * The owner is held weakly, and Close drops it, so a close or error has to be reported before
 * Close runs.
 */
#include "tcp_sock.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/process_log.h"
#include "base/string_format.h"
#include "base/system_utils.h"
#include "base/thread.h"
#include "base/time_utils.h"

namespace Network {

// Delivers one received chunk on the post-processing thread.
class TcpSock::CallbackJob : public ICallbackJob {
 public:
  CallbackJob(std::weak_ptr<ITcpSockManager> owner, std::weak_ptr<TcpSock> socket,
              std::shared_ptr<Packet> packet)
      : ICallbackJob(kTcpRecv),
        owner_(std::move(owner)),
        socket_(std::move(socket)),
        packet_(std::move(packet)) {}

  // Both pointers are weak while the job waits, so a queued chunk keeps neither side alive. The
  // locals hold both for the length of the callback. A chunk whose socket has closed by now is
  // dropped, so the owner gets no data from a closed socket on this route.
  void Execute() override {
    auto owner = owner_.lock();
    auto socket = socket_.lock();
    if (!owner || !socket) return;
    if (socket->BaseSock::IsOpen()) owner->OnDataReceived(socket.get(), std::move(packet_));
  }

 private:
  std::weak_ptr<ITcpSockManager> owner_;
  std::weak_ptr<TcpSock> socket_;
  std::shared_ptr<Packet> packet_;
};

TcpSock::TcpSock(INetManagerImpl& manager) : BaseSock(manager, L"TcpSock") {
  LogF(2, L"%ls: TCP socket created (%08X) (outgoing)", name_.c_str(), GetIdentity());
}

// An accepted handle is connected already, so the state skips Connecting. GetEventMask then leaves
// out SOCK_EV_CONNECT, which it asks for only in that state.
TcpSock::TcpSock(INetManagerImpl& manager, int acceptedHandle, const TcpSockParams& params)
    : BaseSock(manager, L"TcpSock"), params_(params) {
  // Atomic copies of two parameters. Send reads sendPacketSize_ without taking the mutex that
  // guards params_.
  loadWeight_.store(params.LoadWeight);
  sendPacketSize_.store(params.SendPacketSize);
  handle_.store(acceptedHandle);
  state_.store(Connected);
  LogF(2, L"%ls: TCP socket created %d (%08X) (incoming); state = Connected", name_.c_str(), acceptedHandle,
       GetIdentity());
}

TcpSock::~TcpSock() {
  Close();
  LogF(2, L"%ls: TCP socket destroyed (%08X)", name_.c_str(), GetIdentity());
}

// self_ can only be set once make_shared has returned, so it is not usable in the constructor.
// SharedFromThis, the held call and CallbackJob depend on it, which is why sockets should be made
// through the two Create functions.
std::shared_ptr<TcpSock> TcpSock::CreateOutgoing(INetManagerImpl& manager) {
  auto s = std::make_shared<TcpSock>(manager);
  s->self_ = s;
  return s;
}

std::shared_ptr<TcpSock> TcpSock::CreateIncoming(INetManagerImpl& manager, int acceptedHandle,
                                                 const TcpSockParams& params) {
  auto s = std::make_shared<TcpSock>(manager, acceptedHandle, params);
  s->self_ = s;
  return s;
}

// Turns off Nagle's delay, so small writes go out without waiting for earlier ones to be
// acknowledged. On failure errno is left for the caller to read.
bool TcpSock::SetNoDelay(int fd) {
  int on = 1;
  return setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
}

std::shared_ptr<BaseSock> TcpSock::SharedFromThis() {
  return std::shared_ptr<TcpSock>(self_);  // throws bad_weak_ptr without shared ownership
}

uint32_t TcpSock::GetEventMask() const {
  uint32_t mask = SOCK_EV_CLOSE | SOCK_EV_OOB | SOCK_EV_WRITE | SOCK_EV_READ;
  if (state_.load() == Connecting) mask |= SOCK_EV_CONNECT;
  return mask;
}

TcpSockParams TcpSock::GetParams() const {
  std::lock_guard lock(GetMutex());
  return params_;
}

// The handle decides first: without an open one the answer is Disconnected, whatever state_ still
// holds.
int TcpSock::GetState() const { return BaseSock::IsOpen() ? state_.load() : Disconnected; }

// Counts queued packets, not bytes. A packet that OnWriteEvent has popped and is sending is not
// included.
size_t TcpSock::GetPendingOutputCount() const { return sendQueue_.size(); }

bool TcpSock::HasPendingOutput() const { return GetPendingOutputCount() != 0; }

// The returned pointer keeps the owner alive for as long as the caller uses it. It is null if no
// owner was set, if the owner is gone, or after Close. The mutex keeps Open and Close from
// changing params_ during the read.
std::shared_ptr<ITcpSockManager> TcpSock::LockOwner() const {
  std::lock_guard lock(GetMutex());
  return params_.Manager.lock();
}

// Copies the weak owner into the notification at once, so the reset of params_.Manager in a
// following Close does not take the owner away from it. With no live owner the result is an empty
// notification.
BaseSock::Notification TcpSock::BindError(const ErrInfo& err) {
  if (params_.Manager.expired()) return {};
  return [this, owner = params_.Manager, held = BoundError(err)] {
    if (auto o = owner.lock()) o->OnError(this, held.Take());
  };
}

BaseSock::Notification TcpSock::BindClose(const ErrInfo& err) {
  if (params_.Manager.expired()) return {};
  return [this, owner = params_.Manager, held = BoundError(err)] {
    if (auto o = owner.lock()) o->OnClose(this, held.Take());
  };
}

void TcpSock::QueueConnectNotification() {
  NamedLockGuard lock(GetMutex(), L"");
  if (params_.Manager.expired()) return;
  QueueNotification([this, owner = params_.Manager] {
    if (auto o = owner.lock()) o->OnConnect(this);
  });
}

// Picks the owner when the data arrives, so a chunk goes to the owner of that moment even if
// params_ changes before delivery. Only if there was no live owner then is it looked up again at
// delivery, which lets an owner set in between still get the data.
void TcpSock::QueueDataNotification(std::shared_ptr<Packet> packet) {
  std::weak_ptr<ITcpSockManager> bound;
  {
    NamedLockGuard lock(GetMutex(), L"");
    bound = params_.Manager;
  }
  const bool late = bound.expired();
  QueueNotification([this, bound, late, packet = std::move(packet)]() mutable {
    std::shared_ptr<ITcpSockManager> owner = late ? LockOwner() : bound.lock();
    if (!owner) {
      LogF(4,
           L"%ls: TCP socket %d (%08X): SockManager is not initialized; can't call "
           L"OnDataReceived()",
           name_.c_str(), GetSocket(), GetIdentity());
      return;
    }
    uint64_t start = cmn::GetPerfCounter();
    owner->OnDataReceived(this, std::move(packet));
    manager_.AddDuration(NetStats::TcpRecvCallback, start, cmn::GetPerfCounter());
  });
}

// Success means that the connect was started, not that the peer was reached; the outcome comes
// later as OnConnect or OnClose. The lock is held throughout, and the error paths call Close,
// which takes it again, so the mutex has to allow relocking by the same thread.
ErrInfo TcpSock::Open(const TcpSockParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSock::Open");
  NamedLockGuard lock(GetMutex(), L"outgoing TCP connection: Open");
  // An open socket keeps its parameters and its queue.
  if (BaseSock::IsOpen()) return result.SetErrorText(L"outgoing TCP connection: can not open socket");
  // Close stops notifications, so a socket that is opened again has to turn them back on before
  // anything can be reported.
  ResumeNotifications();
  params_ = params;
  loadWeight_.store(params.LoadWeight);
  sendPacketSize_.store(params.SendPacketSize);
  // Nothing queued for an earlier connection may go out on the new one.
  sendQueue_.clear();
  // Starting as ready lets a pass try the socket calls without waiting for an event. EAGAIN then
  // clears the flag, and the next READ or WRITE event sets it again.
  writeReady_ = readReady_ = true;
  receiveHeld_.store(false);
  heldCallQueued_.store(false);
  receivePaused_.store(false);
  if (!params_.RemoteAddr.IsAddrSet())
    return result.SetError(EDESTADDRREQ, L"outgoing TCP connection: undefined address");

  // A socket closed before is no longer serviced; without a place in the collection its events
  // would never be handled.
  if (GetServiceIndex() < 0) {
    // The call gives no result that is used here, so the index is read again to see whether a
    // place was found.
    manager_.AddSocketToService(SharedFromThis());
    if (GetServiceIndex() < 0)
      return result.SetErrorText(L"outgoing TCP connection: socket netmanager handling failed");
  }

  // Non-blocking mode makes connect return EINPROGRESS and lets the read and write loops end on
  // EAGAIN instead of stalling the thread. SOCK_CLOEXEC keeps the descriptor out of programs
  // started by exec.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    state_.store(Disconnected);
    return result.SetError(errno, L"outgoing TCP connection: create socket failed (INVALID_SOCKET)");
  }
  // Stored before any step that can fail, so that from here on the error paths can release the
  // descriptor through Close.
  handle_.store(fd);
  state_.store(Connecting);
  if (params_.NoDelay && !SetNoDelay(fd)) {
    // Saved first, because Close and the logging may overwrite errno.
    int e = errno;
    Close();
    return result.SetError(e, L"outgoing TCP connection: setsockopt TCP_NODELAY failed");
  }
  LogF(2, L"%ls: TCP socket %d (%08X) : non-blocking connect; state = Connecting", name_.c_str(), fd,
       GetIdentity());

  if (params_.LocalAddr.IsAddrSet()) {
    std::wstring host = params_.LocalAddr.ToString();
    if (bind(fd, params_.LocalAddr.Get(), SockAddr::Length()) != 0) {
      int e = errno;
      std::wstring text =
          StringFormat(L"%ls: TCP socket %d (%08X) bind() has failed : host = \"%ls\"; Error: %ls",
                       name_.c_str(), fd, GetIdentity(), host.c_str(), cmn::GetSystemErrorText(e).c_str());
      Close();
      return result.SetError(e, text);
    }
    LogF(2, L"%ls: TCP socket %d (%08X) has been bound : host = \"%ls\"", name_.c_str(), fd, GetIdentity(),
         host.c_str());
  }

  // Connect before the events are armed: an unconnected stream socket looks hung up to epoll.
  std::wstring peer = params_.RemoteAddr.ToString();
  LogF(4, L"%ls: TCP socket %d (%08X) : host = \"%ls\" : Invoke CONNECT", name_.c_str(), fd, GetIdentity(),
       peer.c_str());
  bool completed = false;
  int rc = connect(fd, params_.RemoteAddr.Get(), SockAddr::Length());
  if (rc == 0) {
    completed = true;
  } else if (errno == EINPROGRESS || errno == EAGAIN) {
    LogF(4,
         L"%ls: TCP socket %d (%08X) : host = \"%ls\" : connect() not completed; "
         L"errno = EINPROGRESS; state = Connecting",
         name_.c_str(), fd, GetIdentity(), peer.c_str());
  } else {
    int e = errno;
    state_.store(Disconnected);
    std::wstring sys = cmn::GetSystemErrorText(e);
    LogF(4,
         L"%ls: TCP socket %d (%08X) : host = \"%ls\" : connect() returned = %d ; "
         L"errno = %d (%ls); state = Disconnected",
         name_.c_str(), fd, GetIdentity(), peer.c_str(), rc, e, sys.c_str());
    std::wstring text =
        StringFormat(L"%ls: TCP socket %d (%08X) connect() has failed : host = \"%ls\"; Error: %ls",
                     name_.c_str(), fd, GetIdentity(), peer.c_str(), sys.c_str());
    Close();
    return result.SetError(e, text);
  }

  if (!manager_.InstallSocketEventHandling(this)) {
    int e = errno;
    Close();
    return result.SetError(e, L"outgoing TCP connection: socket netmanager handling failed");
  }
  if (completed) {
    // Even an immediate connect stays in Connecting here. The change to Connected and the
    // OnConnect notification are left to the event pass, so the owner sees the same sequence as
    // for a delayed connect.
    manager_.NotifyConnectCompleted(this);
    LogF(4,
         L"%ls: TCP socket %d (%08X) : host = \"%ls\" : connect() returned OK; "
         L"state = Connecting. OnConnect will come from NetManager thread later",
         name_.c_str(), fd, GetIdentity(), peer.c_str());
  }
  LogF(2, L"%ls: TCP socket %d (%08X) %ls: peer = \"%ls\"", name_.c_str(), fd, GetIdentity(),
       state_.load() == Connecting ? L"connection in progress" : L"has been connected", peer.c_str());
  return result;
}

// Drops unsent packets and the owner as well as the handle. It can run more than once, as the
// destructor calls it even after an explicit Close.
void TcpSock::Close() {
  LogF(2, L"%ls: TCP socket %d (%08X): Close() invoked; state = Disconnected", name_.c_str(), GetSocket(),
       GetIdentity());
  StopNotifications();
  NamedLockGuard lock(GetMutex(), L"CloseTCP");
  state_.store(Disconnected);
  sendQueue_.clear();
  params_.Manager.reset();
  CloseSocket();
}

// One pass: close, connect, write, then read. A CLOSE event ends the pass at once, so other events
// reported with it are not handled. Returns false when there was nothing to do or the socket is no
// longer open at one of the checks.
bool TcpSock::HandleSocketEvents(uint32_t events) {
  LogEvents(L"TCP", events);
  unitsThisPass_.store(0);
  // Read once for the whole pass. If the hold begins during this pass, the held call is left to
  // the next one, which CountReceivedUnits or ResumeReceive asks for.
  const bool held = receiveHeld_.load();
  if ((events == 0 && !held) || !BaseSock::IsOpen()) return false;
  if (events & SOCK_EV_CLOSE) {
    LogF(2, L"%ls: TCP socket %d (%08X): event = CLOSE", name_.c_str(), GetSocket(), GetIdentity());
    return OnCloseEvent();
  }
  NamedLockGuard lock(GetMutex(), L"OnConnect");
  // Checked again because another thread may have closed the socket before the lock was taken. The
  // later checks do the same after steps that can close it themselves, such as a failed send.
  if (!BaseSock::IsOpen()) return false;
  if (events & SOCK_EV_CONNECT) {
    // Set before the notification is queued, so an owner that sends from OnConnect passes
    // CheckSendable.
    state_.store(Connected);
    if (!OnConnectEvent()) return false;
  }
  if (!BaseSock::IsOpen()) return false;
  if ((events & SOCK_EV_WRITE) && state_.load() == Connected) {
    writeReady_ = true;
    LogF(4, L"%ls: TCP socket %d (%08X): event = WRITE", name_.c_str(), GetSocket(), GetIdentity());
  }
  ErrInfo pre = PreprocessOutboundData();
  if (!pre.IsOk()) {
    LogAnyway(0, StringFormat(L"%ls: TCP socket %d (%08X): event = READ; error of preprocessing "
                              L"application data [%ls]",
                              name_.c_str(), GetSocket(), GetIdentity(), pre.ToString().c_str()));
  }
  if (!BaseSock::IsOpen()) return false;
  if (writeReady_) OnWriteEvent();
  if (!BaseSock::IsOpen()) return false;
  if (events & SOCK_EV_READ) {
    // Noted even while receiving is held, so the first pass after the hold knows that there is
    // something to read.
    readReady_ = true;
    LogF(4, L"%ls: TCP socket %d (%08X): event = READ", name_.c_str(), GetSocket(), GetIdentity());
  }
  // A held socket reads nothing. Instead the owner is asked whether the hold should last, unless
  // the socket is paused and waits for ResumeReceive.
  if (held) {
    if (!receivePaused_.load()) QueueReceiveHeldCall();
  } else if (readReady_) {
    OnReadEvent();
  }
  return true;
}

// Returns false once the units of this pass reach the limit. fetch_add gives the total before the
// call, so units is added again: with a limit of 100, calls of 60 and then 40 compare 60 and 100,
// and the second returns false. The exchange lets only the call that raises the hold request a
// pass.
bool TcpSock::CountReceivedUnits(size_t units) {
  if (unitsThisPass_.fetch_add(units) + units < kMaxReceivedUnitsPerPass) return true;
  if (!receiveHeld_.exchange(true)) manager_.RequestService(this);
  return false;
}

void TcpSock::PauseReceive() {
  // Set before the hold, so a pass that sees the new hold also sees the pause and does not queue
  // the held call.
  receivePaused_.store(true);
  receiveHeld_.store(true);
}

// Does nothing unless the socket was paused. The hold itself stays on: the requested pass queues
// the held call, and that call lifts it if the owner agrees.
void TcpSock::ResumeReceive() {
  if (receivePaused_.exchange(false)) manager_.RequestService(this);
}

// Asks the owner, outside the pass, whether receiving should stay held. While OnReceiveHeld
// returns true, each call requests a pass and that pass queues the next call, so the question
// repeats until the answer is false. A missing owner or a closed socket counts as false.
// heldCallQueued_ keeps a second call from being queued while one is waiting.
void TcpSock::QueueReceiveHeldCall() {
  if (heldCallQueued_.exchange(true)) return;
  // Weak, so a waiting call does not keep the socket alive.
  std::weak_ptr<TcpSock> weak = self_;
  auto call = [weak] {
    std::shared_ptr<TcpSock> self = weak.lock();
    if (!self) return;
    std::shared_ptr<ITcpSockManager> owner = self->LockOwner();
    const bool still = owner && self->BaseSock::IsOpen() && owner->OnReceiveHeld(self.get());
    // Cleared before the pass is requested below; otherwise that pass could find the flag still
    // set and queue nothing, and the hold would never be asked about again.
    self->heldCallQueued_.store(false);
    if (!still) {
      self->receiveHeld_.store(false);
      // What arrived meanwhile is reported again, now that it is read.
      NamedLockGuard lock(self->GetMutex(), L"ReceiveResumed");
      if (self->BaseSock::IsOpen()) self->manager_.ReenableSocketEvents(self.get(), SOCK_EV_READ);
    }
    // A paused socket waits for ResumeReceive, which asks for the pass itself.
    if (!self->receivePaused_.load()) self->manager_.RequestService(self.get());
  };
  if (manager_.HasPostProcessing()) {
    class HeldJob : public ICallbackJob {
     public:
      explicit HeldJob(std::function<void()> call) : ICallbackJob(kTcpRecv), call_(std::move(call)) {}
      void Execute() override { call_(); }

     private:
      std::function<void()> call_;
    };
    manager_.PostCallbackJob(std::make_shared<HeldJob>(std::move(call)));
  } else {
    QueueNotification(std::move(call));
  }
}

bool TcpSock::OnConnectEvent() {
  LogF(4, L"%ls: TCP socket %d (%08X): CONNECT event; state = Connected", name_.c_str(), GetSocket(),
       GetIdentity());
  ErrInfo err = OnTcpConnectCompleted();
  if (!err.IsOk()) {
    LogAnyway(0, StringFormat(L"%ls: TCP socket %d (%08X): Error %ls", name_.c_str(), GetSocket(),
                              GetIdentity(), err.ToString().c_str()));
    Close();
    return false;
  }
  return true;
}

ErrInfo TcpSock::OnTcpConnectCompleted() {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSock::OnTcpConnectCompleted");
  QueueConnectNotification();
  return result;
}

// Uses the normal close path by handing in a CLOSE event, so the owner learns of a failed connect
// through OnClose and not OnError.
void TcpSock::OnConnectFailed(int error) {
  // The close carries the socket error (refused, unreachable, timed out; or ECONNRESET: established
  // and reset before its connect was handled). The reading of the error took it: passed on here or lost.
  closeError_ = error;
  HandleSocketEvents(SOCK_EV_CLOSE);
}

bool TcpSock::OnCloseEvent() {
  ErrInfo err = ERR_INFO_HERE("Network::TcpSock::OnCloseEvent");
  // A close without a socket error is no failure: the owner can tell it from one by IsOk.
  if (closeError_ != 0)
    err.SetError(closeError_, L"TCP socket disconnected");
  else
    err.AppendText(L"TCP socket disconnected");
  // Cleared so that a later close of a reopened socket does not report this error again.
  closeError_ = 0;
  // Must come before Close, which resets params_.Manager; after that BindClose has no owner to
  // bind.
  ReportClose(err);
  Close();
  return false;
}

// Reads until the socket is empty, the byte limit is reached or the connection ends. Returns
// whether the socket is still open.
bool TcpSock::OnReadEvent() {
  if (!readReady_) return true;
  uint64_t start = cmn::GetPerfCounter();
  int fd = GetSocket();
  size_t taken = 0;
  while (BaseSock::IsOpen()) {
    // Tested before each recv, so a pass can go over the limit by part of a chunk. With a limit of
    // 100 and chunks of 60, the totals tested are 0, 60 and 120, and the pass stops after two
    // chunks.
    if (taken >= kMaxReadBytesPerPass) {
      // Enough for one pass: the other sockets of this thread come first, then READ is reported
      // again for what is left.
      readReady_ = false;
      manager_.ReenableSocketEvents(this, SOCK_EV_READ);
      break;
    }
    auto packet = Packet::Create(params_.RecvPacketSize);
    // Opens the whole capacity to recv; the size is cut to the received count further down. The
    // capacity has to be above zero, since recv into an empty buffer also returns 0, which is
    // taken below as the peer's shutdown.
    packet->Resize(packet->Capacity());
    ssize_t n = recv(fd, packet->Data(), packet->Size(), 0);
    if (n < 0) {
      int e = errno;
      if (e == EAGAIN || e == EWOULDBLOCK) {
        readReady_ = false;
        LogF(4, L"%ls: TCP socket %d (%08X): receive nothing; errno == EWOULDBLOCK", name_.c_str(), fd,
             GetIdentity());
        manager_.ReenableSocketEvents(this, SOCK_EV_READ);
        break;
      }
      if (e == EINTR) continue;
      std::wstring sys = cmn::GetSystemErrorText(e);
      LogAnyway(0, StringFormat(L"%ls: TCP socket %d (%08X): receive error : errno == %d (%ls)",
                                name_.c_str(), fd, GetIdentity(), e, sys.c_str()));
      LogF(4, L"%ls: TCP socket %d (%08X): read error; errno == %d", name_.c_str(), fd, GetIdentity(), e);
      ErrInfo err = ERR_INFO_HERE("Network::TcpSock::OnReadEvent");
      err.SetError(e, L"TCP socket disconnected; read error detected");
      ReportClose(err);
      Close();
      break;
    }
    LogF(4, L"%ls: TCP socket %d (%08X): receive %d bytes", name_.c_str(), fd, GetIdentity(),
         static_cast<int>(n));
    // Zero bytes means that the peer has finished sending. As in OnCloseEvent the text is appended
    // without an error code, so the owner can tell this from a failure.
    if (n == 0) {
      ErrInfo err = ERR_INFO_HERE("Network::TcpSock::OnReadEvent");
      err.AppendText(L"TCP socket disconnected; read shutdown detected");
      ReportClose(err);
      Close();
      break;
    }
    taken += static_cast<size_t>(n);
    packet->Resize(static_cast<size_t>(n));
    ErrInfo delivered = ProcessInboundData(std::shared_ptr<Packet>(std::move(packet)));
    (void)delivered;  // a failure is written to the log when dropped
    manager_.AddCounter(NetCounter::TcpRecvBytes, static_cast<uint64_t>(n));
  }
  manager_.AddDuration(NetStats::TcpRecv, start, cmn::GetPerfCounter());
  return BaseSock::IsOpen();
}

// Without post-processing the chunk goes out as a notification, which may still find an owner at
// delivery. With it, the owner must exist now, or the chunk is dropped and an error returned.
ErrInfo TcpSock::ProcessInboundData(std::shared_ptr<Packet> packet) {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSock::ProcessInboundData");
  LogF(4, L"%ls: TCP socket %d (%08X): callback OnDataReceived()", name_.c_str(), GetSocket(), GetIdentity());
  if (!manager_.HasPostProcessing()) {
    QueueDataNotification(std::move(packet));
    return result;
  }
  auto owner = LockOwner();
  if (!owner) {
    LogF(4,
         L"%ls: TCP socket %d (%08X): SockManager is not initialized; can't call "
         L"OnDataReceived()",
         name_.c_str(), GetSocket(), GetIdentity());
    return result.SetErrorText(L"SockManager is not initialized; can't call OnDataReceived()");
  }
  manager_.PostCallbackJob(std::make_shared<CallbackJob>(owner, self_, std::move(packet)));
  return result;
}

ErrInfo TcpSock::PreprocessOutboundData() {
  return ERR_INFO_HERE("Network::TcpSock::PreprocessOutboundData");
}

// Sends until the queue is empty or the kernel takes no more, and returns true in both cases.
// False means that the socket was not ready for writing or was closed after an error.
bool TcpSock::OnWriteEvent() {
  if (!writeReady_) return false;
  int fd = GetSocket();
  for (;;) {
    std::shared_ptr<Packet> packet = sendQueue_.TryPop();
    if (!packet) break;
    size_t length = packet->Size();
    uint64_t start = cmn::GetPerfCounter();
    // MSG_NOSIGNAL makes a write to a broken connection fail with EPIPE instead of raising
    // SIGPIPE, which would end the process by default. An empty packet skips the call and is
    // simply dropped from the queue.
    ssize_t n = length == 0 ? 0 : send(fd, packet->Data(), length, MSG_NOSIGNAL);
    // Taken straight after send, before the timing calls can change errno.
    int e = errno;
    manager_.AddDuration(NetStats::TcpSend, start, cmn::GetPerfCounter());
    if (n < 0) {
      if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR) {
        // Back to the front, not the end, so the byte order of the stream is kept.
        sendQueue_.PushFront(std::move(packet));
        writeReady_ = false;
        manager_.NotifySendBlocked(this);
        return true;
      }
      ErrInfo err = ERR_INFO_HERE("Network::TcpSock::OnWriteEvent");
      err.SetError(e, L"Can't send TCP data");
      ReportError(err);
      Close();
      return false;
    }
    // After a partial send the rest goes first again: if 600 of 1000 bytes were taken, the
    // remaining 400 are the next packet of this loop.
    if (static_cast<size_t>(n) < length) {
      packet->EraseFront(static_cast<size_t>(n));
      sendQueue_.PushFront(std::move(packet));
    }
    manager_.AddCounter(NetCounter::TcpSendBytes, static_cast<uint64_t>(n));
    LogF(4, L"%ls: TCP socket %d (%08X): send %d bytes", name_.c_str(), fd, GetIdentity(),
         static_cast<int>(length));
  }
  return true;
}

// Writes the queue out on the calling thread, without a pass and without looking at writeReady_ or
// the state. MSG_DONTWAIT keeps it from blocking even on a handle in blocking mode. It stops at
// the first failure, a full send buffer included, and reports nothing to the owner.
void TcpSock::SendQueuedNow() {
  const int fd = GetSocket();
  if (fd < 0) return;
  while (std::shared_ptr<Packet> packet = sendQueue_.TryPop()) {
    size_t offset = 0;
    while (offset < packet->Size()) {
      ssize_t n = send(fd, packet->Data() + offset, packet->Size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      offset += static_cast<size_t>(n);
      manager_.AddCounter(NetCounter::TcpSendBytes, static_cast<uint64_t>(n));
    }
  }
}

// Accepted sockets pass from the start, outgoing ones once their CONNECT event has been handled.
// No lock is held, so the answer describes only the moment of the call.
ErrInfo TcpSock::CheckSendable(const char* method) const {
  ErrInfo result(method, __FILE__, __LINE__);
  if (!BaseSock::IsOpen()) {
    LogAnyway(0, StringFormat(L"%ls: TCP socket: %d (%08X) : send failure; socket is not open", name_.c_str(),
                              -1, GetIdentity()));
    result.SetErrorText(L"TCP send failure : Socket is not open").SetChecked();
  } else if (GetState() != Connected) {
    LogAnyway(0, StringFormat(L"%ls: TCP socket: %d (%08X) : send failure; socket is not connected yet",
                              name_.c_str(), GetSocket(), GetIdentity()));
    result.SetErrorText(L"TCP send failure : Socket is not connected yet").SetChecked();
  }
  return result;
}

ErrInfo TcpSock::Send(std::shared_ptr<Packet> packet) { return SendPacket(std::move(packet)); }

ErrInfo TcpSock::SendPacket(std::shared_ptr<Packet> packet) {
  ErrInfo result = CheckSendable("Network::TcpSock::Send");
  if (!result.IsOk()) return result;
  // A queue that was not empty already has a pass (or a WRITE event) coming.
  if (sendQueue_.PushBack(std::move(packet))) manager_.RequestService(this);
  return result;
}

ErrInfo TcpSock::Send(const std::shared_ptr<Packet>* packets, size_t count) {
  ErrInfo result = CheckSendable("Network::TcpSock::Send");
  if (!result.IsOk()) return result;
  {
    // One lock for the whole batch, so packets from other threads cannot land between these. It is
    // released before the single request for a pass.
    auto locked = sendQueue_.Lock();
    for (size_t i = 0; i < count; ++i) locked.PushBack(packets[i]);
  }
  manager_.RequestService(this);
  return result;
}

// Copies the bytes into packets of at most the configured size: with 8192, a length of 20000
// becomes 8192, 8192 and 3616. Each piece is queued by itself, so other senders may get in
// between, and after an error the earlier pieces stay queued. A length of 0 succeeds without
// checking the state.
ErrInfo TcpSock::Send(const void* data, size_t length) {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSock::Send");
  // A size of 0 would never advance; it is read as the default.
  size_t chunk = sendPacketSize_.load() == 0 ? 8192 : sendPacketSize_.load();
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t off = 0; off < length; off += chunk) {
    size_t n = std::min(chunk, length - off);
    auto packet = std::make_shared<Packet>(n);
    packet->Append(p + off, n);
    ErrInfo err = SendPacket(std::move(packet));
    if (!err.IsOk()) return err;
  }
  return result;
}

}  // namespace Network
