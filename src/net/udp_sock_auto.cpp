/*
 * Wraps a UDP socket whose first Open may fail and opens it later without a further call. Open
 * tries once under the mutex; on failure it has stored the parameters and hands a weak reference
 * to the process-wide opener, whose task queue calls TryOpen once a period until that succeeds or
 * the owner lets the socket go. Other calls copy the inner pointer under the mutex and use it with
 * the mutex released; without an inner socket, sends return an error. The opener's socket list and
 * generation are touched on its queue alone, so they need no lock.
 */
#include "net/udp_sock_auto.h"

#include <cstdint>

#include "base_log/debug_log.h"
#include "base/process_log.h"
#include "base/sequence_checker.h"
#include "base_log/statistics.h"
#include "base/string_format.h"

namespace Network {
namespace {

std::atomic<int64_t> g_retryPeriodMs{UdpSockAutoOpener::kDefaultRetryPeriod.count()};
// Null until an opener is constructed, so a period set before that is stored without starting an
// opener.
std::atomic<UdpSockAutoOpener*> g_opener{nullptr};

}  // namespace

// The object must be owned by a shared_ptr: Open calls weak_from_this() to register for retries,
// which gives an empty reference otherwise.
std::shared_ptr<UdpSockAuto> UdpSockAuto::Create(std::shared_ptr<INetManager> manager,
                                                 std::shared_ptr<cmn::IProcessLog> log) {
  return std::shared_ptr<UdpSockAuto>(new UdpSockAuto(std::move(manager), std::move(log)));
}

UdpSockAuto::UdpSockAuto(std::shared_ptr<INetManager> manager, std::shared_ptr<cmn::IProcessLog> log)
    : log_(log ? std::move(log) : cmn::GetProcessLog()),
      manager_(std::move(manager)),
      identity_(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this))) {
  prefix_ = StringFormat(L"UdpSockAuto(%08X): ", identity_);
  sendErrState_ = std::make_unique<ErrorState>(prefix_ + L"SendErrState");
  openErrState_ = std::make_unique<ErrorState>(prefix_ + L"OpenErrState");
  if (log_) {
    auto* debugLog = dynamic_cast<IDebugLog*>(log_.get());
    // A log that is no IDebugLog has no level to ask and passes; an IDebugLog needs level 2 or
    // more. In both cases one of the two log names below must be enabled as well.
    const bool levelAllows = debugLog == nullptr || debugLog->GetLoggingLevel() >= 2;
    logging_ = levelAllows && (log_->IsLogEnabled(L"NetManager") || log_->IsLogEnabled(L"UdpSockAuto"));
  }
  if (logging_) Log(prefix_ + L"Socket created");
}

UdpSockAuto::~UdpSockAuto() {
  Close();
  if (logging_) Log(prefix_ + L"Socket destroyed");
}

void UdpSockAuto::Log(const std::wstring& text) const {
  if (log_) log_->WriteAlways(text);
}

// The copy keeps the inner socket alive for the caller even when Close on another thread clears
// inner_ right after the lock is released.
std::shared_ptr<IUdpSock> UdpSockAuto::Inner() {
  os::MutexLock lock(mutex_);
  return inner_;
}

INetManager& UdpSockAuto::GetNetManager() {
  auto inner = Inner();
  return inner ? inner->GetNetManager() : *manager_;
}

UdpSock* UdpSockAuto::GetUdpSock() {
  auto inner = Inner();
  return inner ? inner->GetUdpSock() : nullptr;
}

ErrInfo UdpSockAuto::Open(const UdpSockParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::UdpSockAuto::Open");
  std::shared_ptr<IUdpSock> failed;
  {
    os::MutexLock lock(mutex_);
    // The opener already has this socket in its list: going on would add it twice and replace the
    // parameters that the retries use.
    if (reopenRequested_.load()) return result.SetErrorText(prefix_ + L"Open() - Reopen already requested");
    if (inner_) return result.SetErrorText(prefix_ + L"Open() - Socket already opened");
    prefix_ =
        StringFormat(L"UdpSockAuto(%08X): RecvAddr=\"%ls\": ", identity_, params.RecvAddr.ToString().c_str());
    sendErrState_->SetInfo(prefix_ + L"SendErrState");
    openErrState_->SetInfo(prefix_ + L"OpenErrState");
    params_ = params;
    std::shared_ptr<IUdpSock> socket = manager_->CreateUdpSock();
    ErrInfo err = socket ? socket->Open(params_)
                         : ErrInfo(result).SetErrorText(prefix_ + L"Open() - can not create UDP socket");
    openErrState_->SetState(err);
    if (err.IsOk()) {
      inner_ = std::move(socket);
      if (logging_) Log(prefix_ + L"Socket opened");
      return result;
    }
    if (logging_)
      Log(StringFormat(L"%ls UDP auto socket init auto due to open fault; Error: %ls", prefix_.c_str(),
                       err.ToStringNoLocation().c_str()));
    // Set under the lock and before the opener hears of the socket, so a second Open in between is
    // refused.
    reopenRequested_ = true;
    failed = std::move(socket);
    result = err;
  }
  // Outside the socket's lock: the re-open thread takes its own lock before ours.
  failed.reset();
  UdpSockAutoOpener::Instance().Add(weak_from_this());
  return result;
}

// True tells the opener's pass to drop the socket from its list, false to keep it for the next
// pass. A failure leaves reopenRequested_ set, so Open stays refused meanwhile.
bool UdpSockAuto::TryOpen() {
  os::MutexLock lock(mutex_);
  if (inner_) return true;
  std::shared_ptr<IUdpSock> socket = manager_->CreateUdpSock();
  ErrInfo err = socket ? socket->Open(params_)
                       : ERR_INFO_HERE("Network::UdpSockAuto::TryOpen")
                             .SetErrorText(prefix_ + L"TryOpen() - can not create UDP socket");
  openErrState_->SetState(err);
  if (logging_)
    Log(StringFormat(L"%ls UDP auto socket re-open attempt done, Result: %ls", prefix_.c_str(),
                     err.ToStringNoLocation().c_str()));
  if (!err.IsOk()) return false;
  reopenRequested_ = false;
  inner_ = std::move(socket);
  return true;
}

void UdpSockAuto::Close() {
  std::shared_ptr<IUdpSock> inner;
  std::wstring prefix;
  {
    os::MutexLock lock(mutex_);
    inner = std::move(inner_);
    inner_.reset();
    prefix = prefix_;
  }
  if (!inner) return;
  // Closed outside our lock: a receiver callback that sends runs under the inner socket's lock.
  inner->Close();
  if (logging_) Log(prefix + L"Socket closed ");
}

ErrInfo UdpSockAuto::SetSendAddr(const SockAddr& addr) {
  std::shared_ptr<IUdpSock> inner;
  std::wstring prefix;
  {
    os::MutexLock lock(mutex_);
    inner = inner_;
    prefix = prefix_;
    // Stored only while an inner socket exists, so an address refused below does not turn up as
    // the default destination of a later re-open.
    if (inner) params_.SendAddr = addr;
  }
  if (!inner) {
    ErrInfo result = ERR_INFO_HERE("Network::UdpSockAuto::SetSendAddr");
    return result.SetErrorText(prefix + L"SetSendAddr() - socket not opened");
  }
  if (logging_)
    Log(StringFormat(L"%ls UDP auto socket SetSendAddr: SendAddr = \"%ls\"", prefix.c_str(),
                     addr.ToString().c_str()));
  return inner->SetSendAddr(addr);
}

// Runs before the send is forwarded, so sendErrState_ records whether there was an inner socket,
// not how its send ended. The text is set in the caller's result, which is why callers can ignore
// the returned reference.
ErrInfo& UdpSockAuto::CountSend(ErrInfo& result, bool open) {
  if (!open) result.SetErrorText(L"Send() - socket not opened");
  return sendErrState_->SetState(result);
}

ErrInfo UdpSockAuto::Send(std::unique_ptr<Packet>&& packet, const SockAddr& dest) {
  ErrInfo result = ERR_INFO_HERE("Network::UdpSockAuto::Send");
  auto inner = Inner();
  CountSend(result, inner != nullptr);
  if (!inner) {
    // An rvalue reference parameter takes nothing by itself; the reset frees the packet on
    // refusal, leaving the caller's pointer null.
    packet.reset();
    return result;
  }
  return inner->Send(std::move(packet), dest);
}

ErrInfo UdpSockAuto::Send(std::shared_ptr<Packet> packet, const SockAddr& dest) {
  ErrInfo result = ERR_INFO_HERE("Network::UdpSockAuto::Send");
  auto inner = Inner();
  CountSend(result, inner != nullptr);
  if (!inner) return result;
  return inner->Send(std::move(packet), dest);
}

ErrInfo UdpSockAuto::Send(const void* data, size_t length, const SockAddr& dest) {
  ErrInfo result = ERR_INFO_HERE("Network::UdpSockAuto::Send");
  auto inner = Inner();
  CountSend(result, inner != nullptr);
  if (!inner) return result;
  return inner->Send(data, length, dest);
}

UdpSockAutoOpener::UdpSockAutoOpener(cmn::Clock& clock) : lastPass_(clock.SteadyNow()), queue_("udp-reopen", clock) {
  // The first pass is one period after construction on the opener's clock, however late its
  // thread gets to schedule it: a clock moved meanwhile does not push the pass back.
  queue_.PostTask([this] {
    DCHECK_RUN_ON(&queue_);
    sockets_.reserve(500);
    ScheduleNext();
  });
  g_opener = this;
}

UdpSockAutoOpener::~UdpSockAutoOpener() {
  g_opener = nullptr;
  queue_.Stop(/*runPending=*/false);
}

// The socket waits for the next scheduled pass and is not tried at once. Posting keeps sockets_ on
// the queue's thread.
void UdpSockAutoOpener::Add(std::weak_ptr<UdpSockAuto> socket) {
  queue_.PostTask([this, socket = std::move(socket)]() mutable {
    DCHECK_RUN_ON(&queue_);
    sockets_.push_back(std::move(socket));
  });
}

UdpSockAutoOpener& UdpSockAutoOpener::Instance() {
  static UdpSockAutoOpener opener;
  return opener;
}

void UdpSockAutoOpener::SetRetryPeriod(std::chrono::milliseconds period) {
  g_retryPeriodMs = period.count();
  if (UdpSockAutoOpener* opener = g_opener.load()) {
    opener->queue_.PostTask([opener] {
      DCHECK_RUN_ON(&opener->queue_);
      // Counts the new period from the last pass, not from this call. With the last pass 1000 ms
      // ago and a new period of 100 ms, the due time is already 900 ms past.
      opener->ScheduleNext();
    });
  }
}

void UdpSockAutoOpener::Pass(uint64_t generation) {
  if (generation != generation_) return;  // replaced by a pass on a changed period
  for (size_t i = 0; i < sockets_.size();) {
    // Holds the socket through TryOpen even if its owner lets go meanwhile.
    std::shared_ptr<UdpSockAuto> socket = sockets_[i].lock();
    if (!socket || socket->TryOpen()) {
      // The last entry fills the gap and i stays, so the moved entry is tried next: in A, B, C,
      // when A opens, C takes slot 0 and is tried before B.
      sockets_[i] = std::move(sockets_.back());
      sockets_.pop_back();
    } else {
      ++i;
    }
  }
  lastPass_ = queue_.GetClock().SteadyNow();
  ScheduleNext();
}

void UdpSockAutoOpener::ScheduleNext() {
  // A delayed task posted earlier still fires, but its older number makes Pass return at once.
  // This keeps a single chain of passes when the period changes.
  const uint64_t generation = ++generation_;
  const auto due = lastPass_ + std::chrono::milliseconds(g_retryPeriodMs.load());
  queue_.PostDelayedTask(
      [this, generation] {
        DCHECK_RUN_ON(&queue_);
        Pass(generation);
      },
      due - queue_.GetClock().SteadyNow());
}

}  // namespace Network
