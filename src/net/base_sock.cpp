/*
 * Carries what the socket kinds share: log lines, the queue of notices to the owner, and closing
 * the handle. A notice is bound to the owner under mutex_, queued under notifyMutex_, and run
 * later by DeliverNotifications with notifyMutex_ released. Where both locks are held, mutex_ was
 * taken first; the opposite order could deadlock. A close uses StopNotifications to cut the queue
 * off, and ResumeNotifications opens it again.
 */
#include "base_sock.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "base/process_log.h"
#include "base/string_format.h"

namespace Network {

namespace {
std::atomic<BaseSock::UsageHook> g_usageHook{nullptr};

void CountUsage(int delta) {
  // Loads the pointer once, so the one tested is the one called even if another thread changes the
  // hook.
  if (BaseSock::UsageHook hook = g_usageHook.load()) hook(delta);
}
}  // namespace

void BaseSock::SetUsageHook(UsageHook hook) { g_usageHook.store(hook); }

// The name and the logging switch are read from the manager once, here, so log lines do not follow
// a later change there.
BaseSock::BaseSock(INetManagerImpl& manager, const wchar_t* kindName)
    : log_(manager.GetLog()),
      manager_(manager),
      name_(manager.GetName()),
      logging_(manager.IsLoggingEnabled()),
      mutex_(std::wstring(kindName) + L"::_SockMutex", true) {
  CountUsage(+1);
}

BaseSock::~BaseSock() {
  LogF(2, L"%ls: destroy basic socket object %d (%08X)", name_.c_str(), GetSocket(), GetIdentity());
  CountUsage(-1);
}

void BaseSock::LogAt(int level, const std::wstring& text) const {
  if (logging_ && log_) log_->Write(level, text);
}

void BaseSock::LogAnyway(int level, const std::wstring& text) const {
  if (log_) log_->Write(level, text);
}

void BaseSock::Log(const std::wstring& text) const {
  LogF(2, L"%ls: socket %d (%08X): %ls", name_.c_str(), GetSocket(), GetIdentity(), text.c_str());
}

void BaseSock::ReportError(const ErrInfo& err) {
  NamedLockGuard lock(mutex_, L"");
  QueueNotice(BindError(err), err);
}

void BaseSock::ReportClose(const ErrInfo& err) {
  NamedLockGuard lock(mutex_, L"");
  QueueNotice(BindClose(err), err);
}

void BaseSock::QueueNotice(Notification bound, const ErrInfo& err) {
  // No owner to hear it (it closed the socket or let go first): as for a queued notice it never
  // hears, nobody is left to report it. The copy takes the duty and drops it.
  if (!bound) {
    ErrInfo(err).SetChecked();
    return;
  }
  // Only a notice an owner was to hear is kept; the bound one took the duty to report, the kept
  // copy has none.
  if (!firstNotice_) {
    firstNotice_ = err;
    firstNotice_->SetChecked();
  }
  Queue(std::move(bound));
}

std::optional<ErrInfo> BaseSock::GetFirstNotice() const {
  NamedLockGuard lock(mutex_, L"");
  return firstNotice_;
}

void BaseSock::Queue(Notification notification) {
  if (!notification) return;
  os::MutexLock lock(notifyMutex_);
  // Checked under the same lock that sets the flag, so nothing can slip into the queue after
  // StopNotifications has emptied it.
  if (stopped_) return;
  notifications_.push_back(std::move(notification));
}

void BaseSock::DeliverNotifications() {
  os::MutexLock lock(notifyMutex_);
  // Also stops a notification that calls this method from running later ones inside itself.
  // Nothing is lost, because the delivering thread looks at the queue again before it finishes.
  if (deliverer_ != std::thread::id()) return;
  deliverer_ = std::this_thread::get_id();
  // The flag is read again each round, since the notification just run may have closed the socket.
  while (!stopped_ && !notifications_.empty()) {
    Notification next = std::move(notifications_.front());
    notifications_.pop_front();
    lock.Unlock();
    next();
    next = nullptr;  // what it holds goes before the lock is taken again
    lock.Lock();
  }
  // Cleared under the same hold of the lock that saw the loop end, so a notice queued afterwards
  // finds no deliverer and its own delivery call can run it.
  deliverer_ = std::thread::id();
  delivered_.NotifyAll();
}

void BaseSock::SetEventThread(bool handling) {
  os::MutexLock lock(notifyMutex_);
  eventThread_ = handling ? std::this_thread::get_id() : std::thread::id();
}

bool BaseSock::IsDeliveringHere() const {
  os::MutexLock lock(notifyMutex_);
  return deliverer_ == std::this_thread::get_id();
}

void BaseSock::StopNotifications() {
  // Declared before the lock and so destroyed after it: whatever the dropped notifications hold is
  // released with notifyMutex_ free.
  std::deque<Notification> dropped;
  os::MutexLock lock(notifyMutex_);
  const std::thread::id self = std::this_thread::get_id();
  if (self == eventThread_) return;
  // Set before the wait, so another delivering thread ends after its current call. A close made
  // from inside a notification does not wait, as it would be waiting for itself. The caller must
  // not hold mutex_, which the running notification may need.
  stopped_ = true;
  dropped.swap(notifications_);
  while (deliverer_ != std::thread::id() && deliverer_ != self) delivered_.Wait(notifyMutex_);
  lock.Unlock();
}

bool BaseSock::NotificationsStopped() const {
  os::MutexLock lock(notifyMutex_);
  return stopped_;
}

void BaseSock::ResumeNotifications() {
  {
    NamedLockGuard lock(mutex_, L"");
    firstNotice_.reset();
  }
  os::MutexLock lock(notifyMutex_);
  stopped_ = false;
}

// Each known bit adds its word and a space, so read with close gives "FD_READ FD_CLOSE "; other
// bits add nothing.
std::wstring BaseSock::EventsToText(uint32_t events) {
  std::wstring text;
  if (events & SOCK_EV_IDLE) text += L"IDLE ";
  if (events & SOCK_EV_ACCEPT) text += L"FD_ACCEPT ";
  if (events & SOCK_EV_READ) text += L"FD_READ ";
  if (events & SOCK_EV_WRITE) text += L"FD_WRITE ";
  if (events & SOCK_EV_CONNECT) text += L"FD_CONNECT ";
  if (events & SOCK_EV_CLOSE) text += L"FD_CLOSE ";
  if (events & SOCK_EV_OOB) text += L"FD_OOB ";
  return text;
}

void BaseSock::LogEvents(const wchar_t* kindText, uint32_t events) const {
  if (!logging_ || !log_) return;
  log_->WriteAlways(StringFormat(L"%ls: %ls socket %d (%08X): handle events = %ls", name_.c_str(), kindText,
                                 GetSocket(), GetIdentity(), EventsToText(events).c_str()));
}

bool BaseSock::CloseSocket() {
  NamedLockGuard lock(mutex_, L"Close");
  int fd = handle_.load();
  // Makes a second call harmless: the handle is closed once.
  if (fd < 0) return false;
  // Done while the descriptor is still open, before its number can pass to another socket.
  manager_.UninstallSocketEventHandling(this);
  LogF(2, L"%ls: socket %d (%08X): close socket handle", name_.c_str(), fd, GetIdentity());
  int type = GetSockType();
  // Only TCP and TLS connections are shut down; a UDP or listening socket is just closed.
  if (type == 3 || type == 4) shutdown(fd, SHUT_RDWR);
  // Cleared before close, because the system may reuse the number at once and a thread reading
  // handle_ would then use a stranger's descriptor.
  handle_.store(-1);
  close(fd);
  return true;
}

}  // namespace Network
