/*
 * Runs a set of sockets on one service thread that waits on a selector, and optionally hands
 * received-data callbacks to a second thread through a ring. Sockets enter the collection through
 * AddSocketToService; Process copies it after a wake and lets HandleSocketEvents visit each one.
 * Other threads reach the service thread by changing state or posting a task and then waking the
 * selector. Stop clears running_ and wakes both threads before joining them, and the service
 * thread closes the remaining sockets on its way out. The collection, the posted tasks and the
 * statistics each have their own mutex.
 */
#include "net_manager_core.h"

#include <errno.h>

#include <sstream>

#include "base_log/debug_log.h"
#include "base/err_info.h"
#include "base/process_log.h"
#include "base/realtime_thread.h"
#include "base_log/statistics.h"
#include "base/string_format.h"
#include "base/thread.h"
#include "base/time_utils.h"
#include "base_sock.h"
#include "platform/socket_events.h"
#include "tcp_listen_sock.h"
#include "tcp_sock.h"
#include "tls_timer_manager.h"
#include "udp_sock.h"

namespace Network {

namespace {

// The collection grows to the next multiple of this size: 0 entries become 128, and 128 become
// 256.
constexpr size_t kCollectionStep = 128;
// An add that finds fewer free entries than this grows the collection first, and a removal trims
// the tail only while at least this many are free. Slots are therefore easy to find and the size
// does not change with every socket.
constexpr size_t kMinFreeAfterGrowth = 44;

// Indexed by NetStats, so the order must follow that enum; the assertions below check only the
// number of entries.
const wchar_t* const kDurationNames[] = {
    L"Total (mks)",           L"Wait (mks)",        L"UdpRecv (mks)",      L"UdpRecvCallback (mks)",
    L"UdpSendSleep (mks)",    L"UdpSendSync (mks)", L"UdpSendAsync (mks)", L"TcpRecv (mks)",
    L"TcpRecvCallback (mks)", L"TcpSend (mks)",     L"TlsHandshake (mks)"};

// Indexed by NetCounter. OutputStatistics puts each label directly before its number, hence the
// leading space and the closing equals sign.
const wchar_t* const kCounterLabels[] = {
    L" UdpRecvBytes=",       L" UdpSentSyncBytes=",  L" UdpSentAsyncBytes=",
    L" UdpSendSyncDrops=",   L" UdpSendAsyncDrops=", L" UdpSendSyncBlocks=",
    L" UdpSendAsyncBlocks=", L" TcpRecvBytes=",      L" TcpSendBytes="};

static_assert(std::size(kDurationNames) == static_cast<size_t>(NetStats::NetStatCount));
static_assert(std::size(kCounterLabels) == static_cast<size_t>(NetCounter::NetCounterCount));

// Socket lock site labels of the manager.
constexpr const wchar_t* kHandleSite = L"Network::NetManager::HandleSocketEvents";

}  // namespace

// The log is chosen from the parameter before options is moved from, which relies on log_ being
// declared ahead of options_. In the same way clock_ must precede tlsTimers_, which is built on
// it.
NetManagerCore::NetManagerCore(const wchar_t* name, bool start, bool postProcessing,
                               NetManagerOptions options, INetManager* face)
    : log_(options.log ? options.log : cmn::GetProcessLog()),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : cmn::SystemClock()),
      postProcessing_(postProcessing),
      name_(name ? name : L""),
      collectionMutex_(L"NetManager::ServicedSocketsMutex", true),
      tlsTimers_(std::make_unique<TlsTimerManagerImpl>(clock_)),
      face_(face ? face : this) {
  // Without a log, statistics stay on and logging stays off, as their member defaults say. A
  // stream state of 1 for either the common or the named stream turns statistics off, while one
  // enabled stream is enough for logging. The level test applies only to logs that implement
  // IDebugLog.
  if (log_) {
    statistics_ = log_->GetLogStreamState(L"NetManager-Stat") != 1 &&
                  log_->GetLogStreamState(L"NetManager-" + name_ + L"-Stat") != 1;
    auto* debugLog = dynamic_cast<IDebugLog*>(log_.get());
    bool levelAllows = debugLog == nullptr || debugLog->GetLoggingLevel() >= 4;
    logging_ =
        levelAllows && (log_->IsLogEnabled(L"NetManager") || log_->IsLogEnabled(L"NetManager-" + name_));
  }
  // Zero or negative would leave the service loop without a usable upper limit for its wait, so
  // both become three seconds.
  if (options_.maxWait <= std::chrono::milliseconds::zero())
    options_.maxWait = std::chrono::milliseconds(3000);

  jobRing_.resize(kJobRingSize);
  // Microseconds per performance counter tick: a frequency of 10,000,000 gives 0.1, so 50 ticks
  // are shown as 5.
  double scale = 1000000.0 / static_cast<double>(cmn::GetPerfFrequency());
  for (const wchar_t* n : kDurationNames) {
    durations_.push_back(std::make_unique<DurationStatistics>(n));
    durations_.back()->Init(1, scale);
  }
  counters_.assign(static_cast<size_t>(NetCounter::NetCounterCount), 0);
  statisticsPeriod_ = std::make_unique<MinutePeriodGate>(1, &clock_);
  statisticsPrefix_ = L"STATISTICS: " + name_ + L": ";

  LogAt(0, StringFormat(L"NetManager \"%ls\" created; statistic is %ls; logging is %ls; watcher %ls",
                        name_.c_str(), statistics_ ? L"ON" : L"OFF", logging_ ? L"ON" : L"OFF", L"epoll"));
  selector_ = std::make_unique<platform::SocketEventSelector>();
  // The listener callback uses selector_, so registration comes after the selector exists. Start
  // comes last because the new threads use nearly every member set up above.
  if (!clock_.IsRealTime()) clock_.AddListener(this);
  if (start) Start();
}

// Makes the service thread leave its wait, so that CheckTimeouts runs again against the moved
// clock.
void NetManagerCore::OnClockAdvanced() { selector_->WakeTimer(); }

// The clock is detached first, so it cannot call into a manager that is being taken apart. Process
// clears the collection itself when it ends, so ClearAll here serves sockets of a manager that
// never ran or that were added after the stop.
NetManagerCore::~NetManagerCore() {
  if (!clock_.IsRealTime()) clock_.RemoveListener(this);
  if (running_.load()) Stop();
  // Sockets left in a stopped manager are closed while the manager is still whole.
  if (GetNumSockets() != 0) ClearAll();
  {
    // Declared outside the locked block, so the tasks and whatever they captured are destroyed
    // with postedMutex_ already free.
    std::vector<std::function<void()>> dropped;
    {
      os::MutexLock lock(postedMutex_);
      dropped.swap(posted_);
    }
  }
  LogAt(0, StringFormat(L"NetManager \"%ls\" destroyed", name_.c_str()));
}

void NetManagerCore::LogAt(int level, const std::wstring& text) const {
  if (log_) log_->Write(level, text);
}

// Starting a running manager does nothing and reports success. The flag is set before the threads
// are created, because both loops test it first and would otherwise end at once.
bool NetManagerCore::Start() {
  if (running_.load()) return true;
  running_.store(true);
  serviceThread_ = std::thread(&NetManagerCore::Process, this);
  os::SetThreadName(serviceThread_, NetManager::kServiceThreadName);
  if (postProcessing_) {
    postThread_ = std::thread(&NetManagerCore::PostProcess, this);
    os::SetThreadName(postThread_, NetManager::kPostThreadName);
  }
  return running_.load();
}

// Returns false if the manager was not running. It must not be called from a socket handler, a
// posted task or a callback job, because those run on the threads joined here and a thread cannot
// join itself.
bool NetManagerCore::Stop() {
  if (!running_.load()) return false;
  running_.store(false);
  Wake();
  if (postProcessing_ && postThread_.joinable()) {
    {
      // Setting the flag under the mutex closes the gap between the post thread's test and its
      // wait; without it the notification could fall into that gap and be lost.
      os::MutexLock lock(ringMutex_);
      ringSignal_.store(true);
    }
    ringCondition_.NotifyAll();
    postThread_.join();
  }
  if (serviceThread_.joinable()) serviceThread_.join();
  return true;
}

void NetManagerCore::Wake() { selector_->Wake(); }

template <class T>
std::shared_ptr<T> NetManagerCore::AddNew(std::shared_ptr<T> socket, const wchar_t* kindText) {
  // The service thread takes the same mutex in ProcessSocketEvents, so it cannot handle the new
  // socket before it is fully entered. This also sets the lock order: a socket's mutex first,
  // collectionMutex_ second.
  NamedLockGuard lock(socket->GetMutex(), L"");
  if (logging_)
    LogAt(2, StringFormat(L"%ls: Create %ls socket (%08X)", name_.c_str(), kindText, socket->GetIdentity()));
  AddSocketToService(socket);
  return socket;
}

std::shared_ptr<IUdpSock> NetManagerCore::CreateUdpSock() {
  return AddNew(std::make_shared<UdpSock>(*this), L"UDP");
}

std::shared_ptr<ITcpSock> NetManagerCore::CreateTcpSock() {
  return AddNew(TcpSock::CreateOutgoing(*this), L"TCP");
}

std::shared_ptr<ITcpSock> NetManagerCore::CreateTcpSecureSock() { return CreateTcpSecureSockOn(*this); }

std::shared_ptr<ITcpListenSock> NetManagerCore::CreateTcpListenSock() { return CreateTcpListenSockOn(*this); }

size_t NetManagerCore::GetNumSockets() const {
  NamedLockGuard lock(collectionMutex_, L"Network::NetManager::GetNumSockets");
  // Entries include free slots, so occupied ones are the difference: 128 entries with 125 free are
  // 3 sockets.
  return collection_.size() - freeCount_;
}

uint64_t NetManagerCore::GetLoad() const {
  NamedLockGuard lock(collectionMutex_, L"Network::NetManager::GetLoad");
  return load_;
}

size_t NetManagerCore::GetCollectionSize() const {
  NamedLockGuard lock(collectionMutex_, L"Network::NetManager::GetCollectionSize");
  return collection_.size();
}

void NetManagerCore::AddSocketToService(const std::shared_ptr<BaseSock>& socket) {
  if (!socket) {
    if (log_)
      log_->WriteAlways(StringFormat(L"%ls: Error: Attempt to add <null> socket to service", name_.c_str()));
    return;
  }
  // An index of -1 marks a socket that is in no collection; any other value means it was added
  // before, and a second entry would count its load twice.
  if (socket->GetServiceIndex() != -1) {
    if (log_)
      log_->WriteAlways(StringFormat(L"%ls: Error: Socket %3d (%08X) alredy added to service as %zu",
                                     name_.c_str(), socket->GetSocket(), socket->GetIdentity(),
                                     static_cast<size_t>(socket->GetServiceIndex())));
    return;
  }
  NamedLockGuard lock(collectionMutex_, L"Network::NetManager::AddSocketToService");
  // The new size is always larger than the old one, even after a trim. With 128 entries and 43
  // free, 85 are used, the size becomes 256 and 171 are free. With 43 entries, all free, it
  // becomes 128.
  if (freeCount_ < kMinFreeAfterGrowth) {
    size_t used = collection_.size() - freeCount_;
    size_t newSize = (collection_.size() + kCollectionStep) / kCollectionStep * kCollectionStep;
    collection_.resize(newSize);
    freeCount_ = newSize - used;
    if (logging_)
      LogAt(2, StringFormat(L"%ls: Socket %d (%08X) : Socket collection expanded: size = %zu; free = %zu",
                            name_.c_str(), socket->GetSocket(), socket->GetIdentity(), collection_.size(),
                            freeCount_));
  }
  size_t size = collection_.size();
  // The search starts three slots past the last one used, so in a fresh collection the first
  // sockets land at 3, 6 and 9. The modulo also covers a lastIndex_ that lies beyond the end after
  // a trim. The growth step above leaves enough free slots for the loop to find an empty one.
  size_t index = (lastIndex_ + 3) % size;
  while (collection_[index]) {
    index = (index + 1) % size;
    if (index == lastIndex_) break;
  }
  collection_[index] = socket;
  socket->SetServiceIndex(static_cast<int>(index));
  lastIndex_ = index;
  --freeCount_;
  // RemoveSocketFromService subtracts the weight again, so a socket's weight has to stay the same
  // while it is in the collection.
  load_ += socket->GetLoadWeight();
  if (logging_)
    LogAt(2, StringFormat(
                 L"%ls: Socket %d (%08X) : Added to socket collection: index = #%zu; size = %zu; free = %zu",
                 name_.c_str(), socket->GetSocket(), socket->GetIdentity(), index, collection_.size(),
                 freeCount_));
}

void NetManagerCore::RemoveSocketFromService(BaseSock* socket) {
  std::shared_ptr<BaseSock> taken;
  {
    NamedLockGuard lock(collectionMutex_, L"Network::NetManager::RemoveSocketFromService");
    // The cast turns -1 into 4294967295, which is beyond the collection, so a socket not in
    // service falls through to the last branch. There it is logged as an error only if the
    // collection has entries.
    size_t index = static_cast<size_t>(static_cast<unsigned>(socket->GetServiceIndex()));
    if (index < collection_.size() && collection_[index].get() == socket) {
      taken = std::move(collection_[index]);
      collection_[index].reset();
      socket->SetServiceIndex(-1);
      ++freeCount_;
      load_ -= socket->GetLoadWeight();
      if (logging_)
        LogAt(2, StringFormat(
                     L"%ls: Socket %d (%08X) : Removed from socket collection: index = #%zu; size = %zu",
                     name_.c_str(), socket->GetSocket(), socket->GetIdentity(), index, collection_.size()));
      bool shrunk = false;
      // Only empty entries at the end can go, since the others are found by their stored index. If
      // the only socket leaves a collection of 128, the free count is 128 and trimming stops at 43
      // entries, all free.
      while (!collection_.empty() && !collection_.back() && freeCount_ >= kMinFreeAfterGrowth) {
        collection_.pop_back();
        --freeCount_;
        shrunk = true;
      }
      if (shrunk && logging_)
        LogAt(2, StringFormat(L"%ls: Socket %d (%08X) : Socket collection shrinked: size = %zu; free = %zu",
                              name_.c_str(), socket->GetSocket(), socket->GetIdentity(), collection_.size(),
                              freeCount_));
    } else if (index < collection_.size()) {
      if (log_)
        log_->WriteAlways(
            StringFormat(L"%ls: Error: Socket %3d (%08X) contains invalid indx = %zu (attempt to remove)",
                         name_.c_str(), socket->GetSocket(), socket->GetIdentity(), index));
    } else if (!collection_.empty()) {
      if (log_)
        log_->WriteAlways(StringFormat(
            L"%ls: Error: Socket %3d (%08X) is not under service: indx = %zu (attempt to remove)",
            name_.c_str(), socket->GetSocket(), socket->GetIdentity(), index));
    }
  }
  // `taken` goes here, outside the lock.
}

// Selects the socket's event mask and returns whether that worked; the selector's error code, or
// EBADF for a socket that is not open, is stored in errno. The wake follows in either case and is
// sent after the socket's mutex is released.
bool NetManagerCore::InstallSocketEventHandling(BaseSock* socket) {
  if (logging_)
    LogAt(2, StringFormat(L"%ls: Socket %d (%08X) : Install event handling (epoll)", name_.c_str(),
                          socket->GetSocket(), socket->GetIdentity()));
  bool ok = false;
  {
    NamedLockGuard lock(socket->GetMutex(), L"Network::NetManager::InstallSocketEventHandling");
    if (socket->IsOpen()) {
      int rc = selector_->Select(socket->GetSocket(), socket->GetEventMask());
      ok = rc == 0;
      if (!ok) errno = rc;
    } else {
      errno = EBADF;
    }
  }
  Wake();
  return ok;
}

// The mask is cleared while the descriptor is still open, and only then does the socket leave the
// collection. The collection may have held the last reference, so the socket is not touched after
// RemoveSocketFromService.
void NetManagerCore::UninstallSocketEventHandling(BaseSock* socket) {
  ClearTlsTimeout(socket);
  {
    NamedLockGuard lock(socket->GetMutex(), L"Network::NetManager::UninstallSocketEventHandling");
    if (socket->IsOpen()) selector_->Select(socket->GetSocket(), 0);
  }
  RemoveSocketFromService(socket);
  Wake();
}

// The flag makes the next pass treat the connect as completed even if the selector reports no
// CONNECT event. It is set before the wake so that the pass it causes can see it.
void NetManagerCore::NotifyConnectCompleted(BaseSock* socket) {
  socket->SetConnectPending(true);
  Wake();
}

void NetManagerCore::PostToServiceThread(std::function<void()> task) {
  {
    os::MutexLock lock(postedMutex_);
    posted_.push_back(std::move(task));
  }
  Wake();
}

// Swapping the list out lets the tasks run without the lock, so a task may post another one. That
// one lands in the emptied list and waits for the next call.
void NetManagerCore::RunPostedTasks() {
  std::vector<std::function<void()>> tasks;
  {
    os::MutexLock lock(postedMutex_);
    tasks.swap(posted_);
  }
  for (auto& task : tasks) task();
}

void NetManagerCore::NotifySendBlocked(BaseSock* socket) {
  selector_->Reenable(socket->GetSocket(), SOCK_EV_WRITE);
}

void NetManagerCore::ReenableSocketEvents(BaseSock* socket, uint32_t events) {
  selector_->Reenable(socket->GetSocket(), events);
}

// The wake makes the service thread work out its wait again; otherwise a timeout of 500 ms set
// during a wait of 3000 ms could be noticed far too late. The log shows whole seconds, so 1500 ms
// appears as 1.
bool NetManagerCore::SetTlsTimeout(BaseSock* socket, uint32_t milliseconds) {
  bool ok = tlsTimers_->SetTlsTimeout(socket, milliseconds);
  if (ok) {
    if (logging_)
      LogAt(2,
            StringFormat(L"%ls: Socket %d (%08X) : Set TLS timeout in %d sec", name_.c_str(),
                         socket->GetSocket(), socket->GetIdentity(), static_cast<int>(milliseconds / 1000)));
    selector_->WakeTimer();
  }
  return ok;
}

bool NetManagerCore::ClearTlsTimeout(BaseSock* socket) {
  bool found = tlsTimers_->ClearTlsTimeout(socket);
  if (found) {
    if (logging_)
      LogAt(2, StringFormat(L"%ls: Socket %d (%08X) : Clear TLS timeout", name_.c_str(), socket->GetSocket(),
                            socket->GetIdentity()));
    selector_->WakeTimer();
  }
  return found;
}

// Start and end are performance counter ticks, which the scale given in the constructor turns into
// microseconds. The mutex is needed because the service and post-processing threads both add
// samples.
void NetManagerCore::AddDuration(NetStats index, uint64_t start, uint64_t end) {
  if (!statistics_) return;
  os::MutexLock lock(statisticsMutex_);
  durations_[static_cast<size_t>(index)]->AddInterval(static_cast<int64_t>(start), static_cast<int64_t>(end));
}

void NetManagerCore::AddCounter(NetCounter index, uint64_t value) {
  if (!statistics_) return;
  os::MutexLock lock(statisticsMutex_);
  counters_[static_cast<size_t>(index)] += value;
}

// Writes one block per period and does nothing on the calls in between. Counters that are zero and
// durations without steps are left out.
void NetManagerCore::OutputStatistics() {
  if (!statistics_ || !statisticsPeriod_->IsNewPeriod()) return;
  // Taken before statisticsMutex_ so that the two mutexes are never nested here.
  size_t sockets = GetNumSockets();
  std::wostringstream text;
  {
    os::MutexLock lock(statisticsMutex_);
    text << statisticsPrefix_ << L"IoStat: Sockets=" << sockets;
    for (size_t i = 0; i < counters_.size(); ++i)
      if (counters_[i] != 0) text << kCounterLabels[i] << counters_[i];
    std::wstring separator = log_ ? log_->GetContinuationSeparator() : std::wstring(L"\r\n");
    for (auto& d : durations_) {
      DurationStatisticsData data = d->GetData(true);
      if (data.steps > 0) text << separator << statisticsPrefix_ << data;
    }
    // Counters start again from zero, so each block shows only what was added since the one
    // before.
    counters_.assign(counters_.size(), 0);
  }
  if (log_) log_->WriteStatistics(name_, text.str());
}

// Queues a job for the post-processing thread, the ring's only reader. The write index is advanced
// without any guard between writers, so calls must not overlap. A null job is ignored.
void NetManagerCore::PostCallbackJob(std::shared_ptr<ICallbackJob> job) {
  if (!job) return;
  for (;;) {
    uint64_t write = ringWrite_.load(std::memory_order_relaxed);
    // One slot always stays empty, because equal indices mean an empty ring: 8193 slots hold at
    // most 8192 jobs. With write at 8192, next is 0, and the ring is full if read is also 0.
    uint64_t next = write + 1 == kJobRingSize ? 0 : write + 1;
    if (next != ringRead_.load(std::memory_order_acquire)) {
      jobRing_[write] = std::move(job);
      // The release store publishes the slot's content together with the index; the reader's
      // acquire load pairs with it.
      ringWrite_.store(next, std::memory_order_release);
      // A flag that is still set means the reader has been told and has not cleared it yet, so the
      // lock and the notification can be saved.
      if (!ringSignal_.load()) {
        {
          os::MutexLock lock(ringMutex_);
          ringSignal_.store(true);
        }
        ringCondition_.NotifyOne();
      }
      return;
    }
    // With a full ring, a UDP job is dropped at once, while other kinds retry every 10
    // microseconds until a slot is free or the manager stops. The caller is held up for that time.
    if (!running_.load() || job->GetKind() == ICallbackJob::kUdpRecv) return;  // dropped
    cmn::SleepMicroseconds(10);
  }
}

void NetManagerCore::PostProcess() {
  LogAt(1, StringFormat(L"NetManager \"%ls\" post processing thread started", name_.c_str()));
  os::SetCurrentThreadRealtime("Network::NetManagerCore::PostProcess");
  while (running_.load()) {
    {
      os::MutexLock lock(ringMutex_);
      // Testing the indices as well as the flag lets the thread go on without a signal if jobs are
      // already there, and the loop absorbs spurious wakeups.
      while (!ringSignal_.load() && ringRead_.load() == ringWrite_.load() && running_.load())
        ringCondition_.Wait(ringMutex_);
      ringSignal_.store(false);
    }
    for (;;) {
      uint64_t read = ringRead_.load(std::memory_order_relaxed);
      if (read == ringWrite_.load(std::memory_order_acquire)) break;
      // Jobs still queued at a stop are not executed; setting both indices to zero makes the ring
      // count as empty for a later Start.
      if (!running_.load()) {
        ringRead_.store(0);
        ringWrite_.store(0);
        break;
      }
      // The job is moved out before the read index advances, because from then on the writer may
      // fill this slot again.
      std::shared_ptr<ICallbackJob> job = std::move(jobRing_[read]);
      ringRead_.store(read + 1 == kJobRingSize ? 0 : read + 1, std::memory_order_release);
      if (!job) continue;
      uint64_t start = cmn::GetPerfCounter();
      job->Execute();
      uint64_t end = cmn::GetPerfCounter();
      if (job->GetKind() == ICallbackJob::kTcpRecv)
        AddDuration(NetStats::TcpRecvCallback, start, end);
      else if (job->GetKind() == ICallbackJob::kUdpRecv)
        AddDuration(NetStats::UdpRecvCallback, start, end);
    }
  }
  LogAt(1, StringFormat(L"NetManager \"%ls\" post processing thread ended", name_.c_str()));
}

// Does one socket's share of a pass, with the socket marked as being in its event handling until
// ProcessSocketEvents returns. The optional beforeOwnerHears hook runs between that work and the
// owner's notifications.
bool NetManagerCore::HandleSocketEvents(BaseSock* socket) {
  socket->SetEventThread(true);
  const bool handled = ProcessSocketEvents(socket);
  socket->SetEventThread(false);
  if (options_.beforeOwnerHears) options_.beforeOwnerHears();
  // The owner hears of the pass only now, with no lock of the socket held.
  socket->DeliverNotifications();
  return handled;
}

bool NetManagerCore::ProcessSocketEvents(BaseSock* socket) {
  platform::SocketNetworkEvents ev;
  {
    NamedLockGuard lock(socket->GetMutex(), kHandleSite);
    if (!socket->IsOpen()) return false;
    if (int rc = selector_->Enum(socket->GetSocket(), &ev)) {
      ErrInfo err = ERR_INFO_HERE("Network::NetManagerCore::HandleSocketEvents");
      err.SetError(static_cast<uint32_t>(rc), L"WSAEnumNetworkEvents failed");
      socket->ReportError(err);
      return false;
    }
    // A failed connect ends the socket's pass here, and other events reported along with it are
    // not handled.
    if (ev.connectError != 0) {
      socket->OnConnectFailed(ev.connectError);
      return true;
    }
    // A connect is handled ahead of and apart from the other events, so data that arrived with it
    // can be read in the same pass. The pending flag from NotifyConnectCompleted counts like the
    // event, and IsConnecting keeps a late one from being handled twice.
    if ((ev.events & SOCK_EV_CONNECT) || socket->IsConnectPending()) {
      if (socket->IsConnecting()) socket->HandleSocketEvents(SOCK_EV_CONNECT);
      socket->SetConnectPending(false);
    }
  }
  // CONNECT is masked out because it was dealt with above, and IDLE comes from the socket's own
  // output state. Reported events 0x46 become 0x06, or 0x07 with output waiting. The handler is
  // called even when the result is 0, and without the lock taken above.
  uint32_t events = ev.events & (SOCK_EV_READ | SOCK_EV_WRITE | SOCK_EV_OOB | SOCK_EV_CLOSE | SOCK_EV_ACCEPT);
  if (socket->HasPendingOutput()) events |= SOCK_EV_IDLE;
  return socket->HandleSocketEvents(events);
}

void NetManagerCore::Process() {
  serviceThreadId_.store(os::GetThreadId());
  LogAt(1, StringFormat(L"NetManager \"%ls\" started; service thread ID=%u", name_.c_str(),
                        serviceThreadId_.load()));
  os::SetCurrentThreadRealtime("Network::NetManagerCore::Process");
  uint64_t waitEnd = cmn::GetPerfCounter();
  uint64_t lastPass = 0;
  unsigned lastActive = 0;
  std::vector<std::shared_ptr<BaseSock>> pass;
  // The last wait brought no socket event in a manager without sockets: such ticks are no samples
  // of serving sockets, and leave the minute block of an unused manager the same minute to minute.
  bool idleTick = false;
  while (running_.load()) {
    RunPostedTasks();
    int tls = tlsTimers_->CheckTimeouts();
    if (statistics_) {
      // This sample runs from the end of the last wait to the start of the next, so it measures
      // work and not waiting.
      if (!idleTick) AddDuration(NetStats::Total, waitEnd, cmn::GetPerfCounter());
      OutputStatistics();
    }
    const int maxWait = static_cast<int>(options_.maxWait.count());
    // The next TLS timeout shortens the wait only if it lies between 1 and maxWait: with a limit
    // of 3000, 250 gives 250, while 0 or 5000 gives 3000.
    int timeout = tls >= 1 && tls <= maxWait ? tls : maxWait;
    uint64_t waitStart = cmn::GetPerfCounter();
    platform::SocketWaitResult woke = selector_->Wait(timeout);
    if (!running_.load()) break;
    waitEnd = cmn::GetPerfCounter();
    idleTick = statistics_ && woke != platform::kWaitSockets && GetNumSockets() == 0;
    if (statistics_) {
      if (!idleTick) AddDuration(NetStats::Wait, waitStart, waitEnd);
      if (logging_)
        LogAt(3, StringFormat(L"%ls: Wait for socket events: active = %u sockets; just.wait = %llu mcs; "
                              L"prev.proc = %llu mcs",
                              name_.c_str(), lastActive,
                              static_cast<unsigned long long>(cmn::PerfTicksToUs(waitEnd - waitStart)),
                              static_cast<unsigned long long>(cmn::PerfTicksToUs(lastPass))));
    }
    // Tasks posted during the wait run before the sockets are visited, so this pass already sees
    // their effects.
    RunPostedTasks();
    // A timer wake skips the sockets; CheckTimeouts at the top of the loop does its work. Any
    // other result visits every socket, not just those with events, which is how pending connects
    // and waiting output get noticed.
    if (woke != platform::kWaitTimer) {
      {
        // The pass works on a copy, so handlers may add or remove sockets without holding up or
        // disturbing the loop, and the shared pointers keep a removed socket alive until its turn
        // is over.
        NamedLockGuard lock(collectionMutex_, L"Network::NetManager::GetAllServicedSockets");
        pass.clear();
        for (auto& s : collection_)
          if (s) pass.push_back(s);
      }
      for (auto& s : pass) HandleSocketEvents(s.get());
      lastActive = static_cast<unsigned>(pass.size());
      // Drops the references before the next wait, which would otherwise keep closed sockets alive
      // until it ends.
      pass.clear();
      lastPass = cmn::GetPerfCounter() - waitEnd;
    }
    if (!running_.load()) break;
  }
  ClearAll();
  {
    // Tasks that came too late are dropped here, outside the lock (they may hold sockets).
    std::vector<std::function<void()>> dropped;
    {
      os::MutexLock lock(postedMutex_);
      dropped.swap(posted_);
    }
  }
  LogAt(1, StringFormat(L"NetManager \"%ls\" main thread ended", name_.c_str()));
}

// Empties the collection under the lock, then closes the sockets outside it, since closing can
// lead back to RemoveSocketFromService and its lock. That call then finds index -1 and an empty
// collection and does nothing.
void NetManagerCore::ClearAll() {
  LogAt(1, StringFormat(L"NetManager \"%ls\" proceed to stop and cleanup", name_.c_str()));
  std::vector<std::shared_ptr<BaseSock>> all;
  {
    NamedLockGuard lock(collectionMutex_, L"Network::NetManager::ClearAll");
    for (auto& s : collection_)
      if (s) {
        s->SetServiceIndex(-1);
        all.push_back(std::move(s));
      }
    collection_.clear();
    freeCount_ = 0;
    lastIndex_ = 0;
    load_ = 0;
  }
  for (auto& s : all) s->Close();
}

}  // namespace Network
