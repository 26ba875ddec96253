/*
 * Sends and receives datagrams on a non-blocking IPv4 socket whose parameters are fixed by Open.
 * With SyncSend, Send calls sendto on the caller's thread; otherwise SendAsync puts the datagram
 * in a ring buffer and wakes the manager, and OnWriteEvent drains the ring from
 * HandleSocketEvents. Incoming datagrams are read in bounded batches and reach the receiver
 * through the notification queue, either directly or by way of a CallbackJob. The mutex guards the
 * handle and the parameters while the socket is opened, closed, read and drained; the ring relies
 * on atomic head and tail indexes instead.
 */
#include "udp_sock.h"

#include <arpa/inet.h>
#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/process_log.h"
#include "base_log/statistics.h"
#include "base/string_format.h"
#include "base/system_utils.h"
#include "base/thread.h"
#include "base/time_utils.h"

namespace Network {

namespace {
std::wstring AddrText(const SockAddr& addr) {
  return addr.IsAddrSet() ? addr.ToString() : std::wstring(L"empty");
}
}  // namespace

// Carries one datagram to the post-processing thread.
class UdpSock::CallbackJob : public ICallbackJob {
 public:
  CallbackJob(std::weak_ptr<IUdpReceiver> receiver, std::weak_ptr<UdpSock> socket,
              std::unique_ptr<Packet> packet, const SockAddr& sender)
      : ICallbackJob(kUdpRecv),
        receiver_(std::move(receiver)),
        socket_(std::move(socket)),
        packet_(std::move(packet)),
        sender_(sender) {}

  // Runs at most once to any effect, because the packet is moved out of the job.
  void Execute() override {
    // The strong reference must last until DeliverNotifications returns: the bound notification
    // holds a raw pointer to the socket.
    auto socket = socket_.lock();
    if (!socket || !socket->IsOpen()) return;
    // Through the socket's queue, so that no lock is held while the receiver runs and a Close
    // waits for it.
    auto one = std::make_shared<Datagrams>(1);
    one->front().packet = std::move(packet_);
    one->front().sender = sender_;
    socket->QueueNotification(socket->BindDatagrams(receiver_, std::move(one)));
    socket->DeliverNotifications();
  }

 private:
  // Both references are weak, so a job waiting in the queue prolongs the life of neither; if the
  // socket is gone or closed by then, the datagram is discarded with the job.
  std::weak_ptr<IUdpReceiver> receiver_;
  std::weak_ptr<UdpSock> socket_;
  std::unique_ptr<Packet> packet_;
  SockAddr sender_;
};

UdpSock::UdpSock(INetManagerImpl& manager)
    : BaseSock(manager, L"UdpSock"), sendErrors_(std::make_unique<ErrorState>(L"UdpSock::Send")) {
  LogF(0, L"%ls: UDP socket created (%08X)", name_.c_str(), GetIdentity());
}

UdpSock::~UdpSock() {
  Close();
  LogF(0, L"%ls: UDP socket destroyed (%08X)", name_.c_str(), GetIdentity());
}

std::shared_ptr<IUdpSock> CreateUdpSockOn(INetManager& manager) { return manager.CreateUdpSock(); }

// A synchronous socket sends on the caller's thread and retries there, so it has no use for WRITE
// events.
uint32_t UdpSock::GetEventMask() const {
  return params_.SyncSend ? SOCK_EV_READ : (SOCK_EV_READ | SOCK_EV_WRITE);
}

// Looks in two places, since OnWriteEvent takes a datagram off the ring before trying to send it:
// with head_ equal to tail_, one blocked datagram may still wait in current_.
bool UdpSock::HasPendingOutput() const {
  if (params_.SyncSend) return false;
  return !current_.Empty() || head_.load() != tail_.load();
}

// Returns an empty notification if the receiver is already gone. Otherwise the receiver is
// captured weakly and locked when the notification runs, so one destroyed in between is skipped.
// The raw this means the notification must not run after the socket is destroyed.
BaseSock::Notification UdpSock::BindError(const ErrInfo& err) {
  if (params_.Receiver.expired()) return {};
  return [this, receiver = params_.Receiver, held = BoundError(err)] {
    if (auto r = receiver.lock()) r->OnError(this, held.Take());
  };
}

BaseSock::Notification UdpSock::BindClose(const ErrInfo& err) {
  if (params_.Receiver.expired()) return {};
  return [this, receiver = params_.Receiver, held = BoundError(err)] {
    if (auto r = receiver.lock()) r->OnClose(this, held.Take());
  };
}

// Resets the queue state, makes sure the manager services the socket, then creates, configures and
// binds the descriptor, and last of all asks for its events. From the moment the descriptor is
// stored, a failing step goes through fail, which closes it again.
ErrInfo UdpSock::Open(const UdpSockParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::UdpSock::Open");
  NamedLockGuard lock(GetMutex(), L"Open");
  // An open socket keeps its parameters and its queue.
  if (IsOpen()) return result.SetErrorText(L"UDP socket: can not open socket");
  // Undoes the StopNotifications of an earlier Close, without which a reopened socket would stay
  // silent.
  ResumeNotifications();
  params_ = params;
  current_.Reset();
  ring_.clear();
  // One slot more than the queue length, because one stays empty to tell a full ring from an empty
  // one: SendQueueSize 3 gives 4 slots. A synchronous socket doesn't use the ring.
  ring_.resize(params_.SyncSend ? 1 : static_cast<size_t>(params_.SendQueueSize) + 1);
  tail_.store(0);
  head_.store(0);
  // A new socket is taken to be writable, so the first send is tried without waiting for a WRITE
  // event.
  writable_ = true;

  // A socket closed before is no longer serviced; put it back or its events go unhandled.
  if (GetServiceIndex() < 0) {
    manager_.AddSocketToService(shared_from_this());
    if (GetServiceIndex() < 0) return result.SetErrorText(L"UDP socket: post-open in netmanager failed");
  }

  // Non-blocking mode is what lets both send paths see EAGAIN and lets a read pass end when
  // nothing is queued.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return result.SetError(errno, L"UDP socket: create failed");
  // Stored before the options are set, so that Close in the fail path has a descriptor to close.
  handle_.store(fd);
  // Saves errno first, since the calls made by Close may overwrite it. Close locks the mutex that
  // Open already holds, so that mutex has to be recursive.
  auto fail = [&](const std::wstring& text) -> ErrInfo {
    int e = errno;
    Close();
    return result.SetError(e, text);
  };
  int one = 1;
  if (params_.Broadcast && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
    return fail(L"UDP socket: setsockopt SO_BROADCAST failed");
  // Set before bind, where it lets several sockets share the port of one multicast group.
  if (params_.Multicast && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
    return fail(L"UDP socket: setsockopt SO_MULTICAST failed");
  // A smaller buffer than asked still receives: the request is not a reason to fail the socket.
  if (const int size = int(std::min<uint32_t>(params_.RecvBufferSize, INT32_MAX)); size > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  // Without an explicit interface, multicast uses loopback and so stays on this machine. The same
  // address serves for joining a group and, on an unbound socket, for sending to one.
  in_addr mcastIf{};
  mcastIf.s_addr =
      params_.MulticastIf.IsAddrSet() ? params_.MulticastIf.In().sin_addr.s_addr : htonl(INADDR_LOOPBACK);
  if (params_.RecvAddr.IsAddrSet()) {
    SockAddr local = params_.RecvAddr;
    // A multicast RecvAddr names the group. Its port is used for the bind while the address
    // becomes the wildcard; the group itself is joined below through IP_ADD_MEMBERSHIP.
    if (params_.Multicast) local.In().sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, local.Get(), SockAddr::Length()) != 0) {
      int e = errno;
      std::wstring text = StringFormat(L"%ls: UDP socket %d (%08X) bind() has failed to \"%ls\"; Error: %ls",
                                       name_.c_str(), fd, GetIdentity(), params_.RecvAddr.ToString().c_str(),
                                       cmn::GetSystemErrorText(e).c_str());
      // Building the text may have changed errno, and fail reads it from there.
      errno = e;
      return fail(text);
    }
    if (params_.Multicast) {
      ip_mreq mreq{};
      mreq.imr_multiaddr = params_.RecvAddr.In().sin_addr;
      mreq.imr_interface = mcastIf;
      if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0)
        return fail(L"UDP socket: setsockopt SO_MULTICAST failed");
    }
    LogF(0, L"%ls: UDP socket %d (%08X) has been opened and bound to \"%ls\"", name_.c_str(), fd,
         GetIdentity(), params_.RecvAddr.ToString().c_str());
  } else {
    if (params_.Multicast && setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &mcastIf, sizeof mcastIf) != 0)
      return fail(L"UDP socket: setsockopt SO_MULTICAST failed");
    LogF(0, L"%ls: UDP socket %d (%08X) has been opened (unbound)", name_.c_str(), fd, GetIdentity());
  }
  if (!manager_.InstallSocketEventHandling(this)) return fail(L"UDP socket: post-open in netmanager failed");
  return result;
}

// Notifications are stopped before this call takes the mutex: closing waits for a running
// receiver, and that receiver may need the mutex itself, for example to send synchronously.
// Dropping the receiver makes later BindError and BindClose calls return empty notifications.
void UdpSock::Close() {
  LogF(0, L"%ls: close UDP socket %d (%08X)", name_.c_str(), GetSocket(), GetIdentity());
  StopNotifications();
  NamedLockGuard lock(GetMutex(), L"CloseUDP");
  params_.Receiver.reset();
  CloseSocket();
}

// Sets the destination used when a send names none. It needs an open socket, and the next
// successful Open replaces it along with the other parameters.
ErrInfo UdpSock::SetSendAddr(const SockAddr& addr) {
  ErrInfo result = ERR_INFO_HERE("Network::UdpSock::SetSendAddr");
  NamedLockGuard lock(GetMutex(), L"UDP socket: SetSendAddr");
  if (!IsOpen()) return result.SetErrorText(L"UDP socket: Invalid socket");
  params_.SendAddr = addr;
  return result;
}

// Returns a reference to the argument or to the stored parameter, so the result must not outlive
// either. It may be unset, which SendSync and SendAsync report as an error.
const SockAddr& UdpSock::PickDest(const SockAddr& dest) const {
  return dest.IsAddrSet() ? dest : params_.SendAddr;
}

ErrInfo UdpSock::Send(std::unique_ptr<Packet>&& packet, const SockAddr& dest) {
  const SockAddr& to = PickDest(dest);
  if (params_.SyncSend) {
    // Takes ownership here too, so the caller's packet is consumed in both modes, even if the send
    // fails. A null packet goes out as an empty datagram.
    std::unique_ptr<Packet> held = std::move(packet);
    return held ? SendSync(held->Data(), held->Size(), to) : SendSync(nullptr, 0, to);
  }
  SendItem item;
  item.owned = std::move(packet);
  item.dest = to;
  return SendAsync(std::move(item));
}

ErrInfo UdpSock::Send(std::shared_ptr<Packet> packet, const SockAddr& dest) {
  const SockAddr& to = PickDest(dest);
  if (params_.SyncSend)
    return packet ? SendSync(packet->Data(), packet->Size(), to) : SendSync(nullptr, 0, to);
  SendItem item;
  item.shared = std::move(packet);
  item.dest = to;
  return SendAsync(std::move(item));
}

ErrInfo UdpSock::Send(const void* data, size_t length, const SockAddr& dest) {
  const SockAddr& to = PickDest(dest);
  if (params_.SyncSend) return SendSync(data, length, to);
  SendItem item;
  // The bytes are copied because the send happens after this call returns; the synchronous path
  // above reads the caller's buffer directly.
  item.owned = std::make_unique<Packet>(length);
  item.owned->Append(data, length);
  item.dest = to;
  return SendAsync(std::move(item));
}

// Passes successes as well as failures to sendErrors_. Only a failure not marked as checked gets
// the socket's name and both addresses appended.
ErrInfo& UdpSock::AddSendContext(ErrInfo& result, const SockAddr& dest) {
  sendErrors_->SetState(result);
  if (!result.IsOk() && !result.IsChecked()) {
    result.AddErrorText(StringFormat(L"%ls: UDP socket %d (%08X); self = '%ls', dest = '%ls'", name_.c_str(),
                                     GetSocket(), GetIdentity(), AddrText(params_.RecvAddr).c_str(),
                                     AddrText(dest).c_str()));
  }
  return result;
}

ErrInfo UdpSock::SendSync(const void* data, size_t length, const SockAddr& dest) {
  ErrInfo result = ERR_INFO_HERE("Network::UdpSock::SendSync");
  // Taken before the lock, so the measured time includes waiting for the mutex, and later the
  // sleeps between retries.
  uint64_t start = cmn::GetPerfCounter();
  NamedLockGuard lock(GetMutex(), L"UDP socket: SendDirect");
  if (!IsOpen()) {
    result.SetErrorText(L"Invalid socket");
    return AddSendContext(result, dest);
  }
  if (!dest.IsAddrSet()) {
    result.SetErrorText(L"UDP socket: send address undefined");
    return AddSendContext(result, dest);
  }
  for (;;) {
    ssize_t n = sendto(GetSocket(), data, length, MSG_NOSIGNAL, dest.Get(), SockAddr::Length());
    if (n >= 0) {
      manager_.AddCounter(NetCounter::UdpSentSyncBytes, length);
      break;
    }
    int e = errno;
    if (e == EINTR) continue;
    // The kernel's send buffer is full. Without WaitOnBlock the datagram is dropped and the caller
    // gets a result without an error, so the drop shows up in the counter alone. With it, the loop
    // sleeps 10 microseconds and tries again.
    if (e == EAGAIN || e == EWOULDBLOCK) {
      manager_.AddCounter(NetCounter::UdpSendSyncBlocks, 1);
      if (!params_.WaitOnBlock) {
        manager_.AddCounter(NetCounter::UdpSendSyncDrops, 1);
        manager_.AddDuration(NetStats::UdpSendSync, start, cmn::GetPerfCounter());
        return result;  // dropped on purpose
      }
      uint64_t sleepStart = cmn::GetPerfCounter();
      cmn::SleepMicroseconds(10);
      manager_.AddDuration(NetStats::UdpSendSleep, sleepStart, cmn::GetPerfCounter());
      continue;
    }
    manager_.AddCounter(NetCounter::UdpSendSyncDrops, 1);
    result.SetError(e, L"UDP socket: sendto() failed");
    break;
  }
  manager_.AddDuration(NetStats::UdpSendSync, start, cmn::GetPerfCounter());
  return AddSendContext(result, dest);
}

// Queues the datagram and returns; success means accepted into the ring, not sent. The ring is
// built for one sending thread at a time, as the slot at tail_ is chosen without a lock.
ErrInfo UdpSock::SendAsync(SendItem&& item) {
  ErrInfo result = ERR_INFO_HERE("Network::UdpSock::SendAsync");
  if (!IsOpen()) {
    result.SetErrorText(L"Invalid socket");
    return AddSendContext(result, item.dest);
  }
  if (!item.dest.IsAddrSet()) {
    result.SetErrorText(L"UDP socket: send address undefined");
    return AddSendContext(result, item.dest);
  }
  uint64_t size = ring_.size();
  uint64_t tail = tail_.load(std::memory_order_relaxed);
  // Wraps at the end of the ring and reports overflow when the next index meets head_. With 4
  // slots, head 0 and tail 3, next is 0, so the fourth datagram is refused while three are
  // waiting.
  uint64_t next = tail + 1 == size ? 0 : tail + 1;
  if (next == head_.load(std::memory_order_acquire)) {
    manager_.AddCounter(NetCounter::UdpSendAsyncDrops, 1);
    result.SetErrorText(L"UDP socket: Send buffer overflow");
    return AddSendContext(result, item.dest);
  }
  ring_[tail] = std::move(item);
  // Publishes the slot after it is filled: the release pairs with the acquire load in
  // OnWriteEvent, which therefore sees the complete item. Waking the manager earlier could let it
  // find the ring still empty.
  tail_.store(next, std::memory_order_release);
  manager_.Wake();
  return AddSendContext(result, ring_[tail].dest);
}

// Sends until the ring is empty, the kernel blocks or an error occurs. Returns true just when a
// datagram is left waiting for the socket to become writable. The caller holds the mutex.
bool UdpSock::OnWriteEvent() {
  int fd = GetSocket();
  uint64_t size = ring_.size();
  for (;;) {
    // A datagram left from a blocked attempt goes first, which keeps the sending order.
    if (current_.Empty()) {
      uint64_t head = head_.load(std::memory_order_relaxed);
      if (head != tail_.load(std::memory_order_acquire)) {
        current_ = std::move(ring_[head]);
        // Advanced after the item has been moved out, because from then on SendAsync may fill the
        // slot again.
        head_.store(head + 1 == size ? 0 : head + 1, std::memory_order_release);
      }
    }
    if (current_.Empty()) return false;
    const Packet* packet = current_.Get();
    // A datagram without bytes is discarded here, whereas SendSync would send an empty one.
    if (packet == nullptr || packet->Size() == 0 || !current_.dest.IsAddrSet()) {
      current_.Reset();
      continue;
    }
    uint64_t start = cmn::GetPerfCounter();
    ssize_t n =
        sendto(fd, packet->Data(), packet->Size(), MSG_NOSIGNAL, current_.dest.Get(), SockAddr::Length());
    // Saved at once, before the statistics call can change errno.
    int e = errno;
    manager_.AddDuration(NetStats::UdpSendAsync, start, cmn::GetPerfCounter());
    if (n >= 0) {
      // Read before Reset, which lets go of the packet.
      size_t length = packet->Size();
      current_.Reset();
      manager_.AddCounter(NetCounter::UdpSentAsyncBytes, length);
      LogF(4, L"%ls: UDP socket %d (%08X): send %d bytes", name_.c_str(), fd, GetIdentity(),
           static_cast<int>(length));
      continue;
    }
    if (e == EINTR) continue;
    if ((e == EAGAIN || e == EWOULDBLOCK) && params_.WaitOnBlock) {
      // current_ keeps the datagram, and no further attempt is made until a WRITE event sets
      // writable_ again.
      writable_ = false;
      manager_.AddCounter(NetCounter::UdpSendAsyncBlocks, 1);
      manager_.NotifySendBlocked(this);
      return true;
    }
    if (e == EAGAIN || e == EWOULDBLOCK) manager_.AddCounter(NetCounter::UdpSendAsyncDrops, 1);
    // Other errors end here, as does a full send buffer without WaitOnBlock: the datagram is
    // discarded and the socket closed. The error is reported first, since Close drops the
    // receiver.
    current_.Reset();
    ErrInfo err = ERR_INFO_HERE("Network::UdpSock::OnWriteEvent");
    err.SetError(e, L"Can't send UDP data");
    ReportError(err);
    Close();
    return false;
  }
}

bool UdpSock::HandleSocketEvents(uint32_t events) {
  LogEvents(L"UDP", events);
  if (events == 0) return false;
  // Takes precedence over READ and WRITE in the same mask. The close is reported before Close,
  // which would otherwise have dropped the receiver already.
  if (events & SOCK_EV_CLOSE) {
    LogF(0, L"%ls: UDP socket %d (%08X): event = CLOSE", name_.c_str(), GetSocket(), GetIdentity());
    ErrInfo err = ERR_INFO_HERE("Network::UdpSock::HandleSocketEvents");
    err.SetErrorText(L"UDP socket closed").SetChecked();
    ReportClose(err);
    Close();
    return true;
  }
  bool result = false;
  if (params_.SyncSend) {
    if (!(events & SOCK_EV_READ)) {
      LogF(5, L"%ls: UDP socket %d (%08X): event = %08X", name_.c_str(), GetSocket(), GetIdentity(), events);
      return false;
    }
  } else {
    NamedLockGuard lock(GetMutex(), L"UDP socket: HandleSocketEvents(write)");
    // Checked under the lock, as another thread may have closed the socket since the event was
    // raised.
    if (!IsOpen()) return false;
    if (events & SOCK_EV_WRITE) {
      writable_ = true;
      LogF(4, L"%ls: UDP socket %d (%08X): event = WRITE", name_.c_str(), GetSocket(), GetIdentity());
    }
    // Depends on writable_ rather than on the WRITE bit, so a READ event also moves queued output
    // along.
    if (writable_) result = OnWriteEvent();
  }
  if (!(events & SOCK_EV_READ)) return result;
  // The read stands first so that a true result from the write side can't short-circuit it.
  return ReadDatagrams() || result;
}

// Returns true if at least one datagram was taken from the socket, even an empty or oversize one.
bool UdpSock::ReadDatagrams() {
  NamedLockGuard lock(GetMutex(), L"UDP socket: HandleSocketEvents(read)");
  if (!IsOpen()) return false;
  // An unbound socket, or one bound to port 0, never reads; its READ stays unarmed.
  if (!params_.RecvAddr.IsValid()) return false;
  int fd = GetSocket();
  bool any = false;
  // Handed over once the pass has released the lock.
  std::shared_ptr<Datagrams> batch;
  // One recvmmsg per pass, bounded so that a flooded socket leaves the others of this thread their
  // turn. The packets not filled stay for the next pass.
  const size_t size = params_.RecvPacketSize;
  std::array<mmsghdr, kMaxDatagramsPerPass> messages;
  std::array<iovec, kMaxDatagramsPerPass> iov;
  std::array<SockAddr, kMaxDatagramsPerPass> senders;
  for (size_t i = 0; i < kMaxDatagramsPerPass; ++i) {
    std::unique_ptr<Packet>& packet = spare_[i];
    // Packets left unfilled are reused by the next pass. A null entry was handed to the receiver,
    // and a different capacity means RecvPacketSize changed with a new Open.
    if (!packet || packet->Capacity() != size) packet = Packet::Create(size);
    packet->Resize(size);
    iov[i] = {packet->Data(), size};
    messages[i] = {};
    messages[i].msg_hdr.msg_name = senders[i].Get();
    messages[i].msg_hdr.msg_namelen = SockAddr::Length();
    messages[i].msg_hdr.msg_iov = &iov[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  int received;
  do {
    const uint64_t start = cmn::GetPerfCounter();
    // MSG_TRUNC gives each datagram's real length, so an oversize one is seen as such.
    received = recvmmsg(fd, messages.data(), kMaxDatagramsPerPass, MSG_TRUNC, nullptr);
    manager_.AddDuration(NetStats::UdpRecv, start, cmn::GetPerfCounter());
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    const int e = errno;
    // Having nothing to read is normal on a non-blocking socket. After other errors the socket
    // stays open and READ is armed again below.
    if (e != EAGAIN && e != EWOULDBLOCK) {
      ErrInfo err = ERR_INFO_HERE("Network::UdpSock::HandleSocketEvents");
      err.SetError(e, L"UDP socket: recv failed");
      ReportError(err);
    }
  }
  for (int i = 0; i < received; ++i) {
    // With a packet size of 1500, a datagram of 2000 bytes gives n = 2000 although 1500 were
    // stored; it is reported as dropped rather than delivered cut short.
    const size_t n = messages[i].msg_len;
    const SockAddr& sender = senders[i];
    any = true;
    if (n > size) {
      // The datagram is gone from the socket: the owner is told, the log hears of it once a
      // period, and the datagrams behind it are read on.
      if (!batch) batch = std::make_shared<Datagrams>();
      // The null packet marks a dropped datagram, which BindDatagrams turns into
      // OnDatagramDropped.
      batch->push_back(Datagram{nullptr, sender, n});
      ReportOversize(sender, n, batch);
      continue;
    }
    manager_.AddCounter(NetCounter::UdpRecvBytes, static_cast<uint64_t>(n));
    if (logging_) {
      LogF(5, L"%ls: UDP socket %d (%08X): event = READ; incoming datagram %d bytes from %ls", name_.c_str(),
           fd, GetIdentity(), static_cast<int>(n), sender.ToString().c_str());
    }
    // Empty datagrams are not delivered. The packet stays in spare_ for the next pass.
    if (n == 0 || params_.Receiver.expired()) continue;
    std::unique_ptr<Packet> packet = std::move(spare_[i]);
    packet->Resize(n);
    if (manager_.HasPostProcessing()) {
      manager_.PostCallbackJob(
          std::make_shared<CallbackJob>(params_.Receiver, weak_from_this(), std::move(packet), sender));
    } else {
      if (!batch) batch = std::make_shared<Datagrams>();
      batch->push_back(Datagram{std::move(packet), sender});
    }
  }
  if (batch) QueueNotification(BindDatagrams(params_.Receiver, std::move(batch)));
  // Re-arms READ: whatever is still queued (past the pass's bound) is reported again.
  if (IsOpen()) manager_.ReenableSocketEvents(this, SOCK_EV_READ);
  return any;
}

// Reports at most one error per period and counts the rest. If three more oversize datagrams
// follow within the period, the next report after it mentions those three. The batch must not be
// null; after a report it is, so the caller starts a new one.
void UdpSock::ReportOversize(const SockAddr& sender, size_t length, std::shared_ptr<Datagrams>& batch) {
  const cmn::Clock::SteadyTime now = manager_.GetClock().SteadyNow();
  // A time earlier than the last report counts as a new period, so a clock set back can't suppress
  // reports.
  if (oversizeReported_ && now >= *oversizeReported_ && now - *oversizeReported_ < kOversizeReportPeriod) {
    ++oversizeNotReported_;
    return;
  }
  oversizeReported_ = now;
  std::wstring text = StringFormat(L"UDP socket: recv failed: %zu bytes from %ls, more than %u", length,
                                   sender.ToString().c_str(), static_cast<unsigned>(params_.RecvPacketSize));
  if (oversizeNotReported_ > 0)
    text += StringFormat(L"; %llu more such datagrams since the last report",
                         static_cast<unsigned long long>(oversizeNotReported_));
  oversizeNotReported_ = 0;
  // What was read before reaches the receiver first.
  QueueNotification(BindDatagrams(params_.Receiver, std::move(batch)));
  batch.reset();
  ErrInfo err = ERR_INFO_HERE("Network::UdpSock::HandleSocketEvents");
  err.SetError(EMSGSIZE, text);
  ReportError(err);
}

BaseSock::Notification UdpSock::BindDatagrams(std::weak_ptr<IUdpReceiver> receiver,
                                              std::shared_ptr<Datagrams> datagrams) {
  return [this, receiver = std::move(receiver), datagrams = std::move(datagrams)] {
    // Both checks are repeated for each datagram, so a receiver that closes the socket or goes
    // away during one callback gets none of the remaining ones.
    for (Datagram& d : *datagrams) {
      if (NotificationsStopped()) return;
      auto r = receiver.lock();
      if (!r) return;
      if (!d.packet) {
        r->OnDatagramDropped(this, d.sender, d.length);
        continue;
      }
      uint64_t start = cmn::GetPerfCounter();
      // Ownership of the packet passes to the receiver, while r keeps the receiver alive for the
      // length of the call.
      r->OnDataReceived(this, std::move(d.packet), d.sender);
      // The post-processing thread times its jobs itself.
      if (!manager_.HasPostProcessing())
        manager_.AddDuration(NetStats::UdpRecvCallback, start, cmn::GetPerfCounter());
    }
  };
}

}  // namespace Network
