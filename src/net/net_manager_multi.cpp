/*
 * Spreads sockets over a fixed set of NetManagerCore children, at least two, all built in the
 * constructor. A creation call asks for the child with the smallest load at that moment and lets
 * it make the socket, so the pool keeps no socket list of its own; socket counts and loads are
 * sums over the children. Batch calls choose a child once for the whole batch. Start and Stop pass
 * on to the children and are gated by running_.
 */
#include "net/net_manager_multi.h"

#include <limits>

#include "base_log/debug_log.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "net_manager_core.h"

namespace Network {

NetManagerMulti::NetManagerMulti(const wchar_t* name, bool start, unsigned threadCount, bool postProcessing,
                                 NetManagerOptions options)
    : log_(options.log ? options.log : cmn::GetProcessLog()), name_(name ? name : L"") {
  if (log_) {
    auto* debugLog = dynamic_cast<IDebugLog*>(log_.get());
    // A log without the IDebugLog interface has no level to test, so the stream switch alone
    // decides. With one, level 3 leaves logging off and level 4 allows it.
    const bool levelAllows = debugLog == nullptr || debugLog->GetLoggingLevel() >= 4;
    logging_ = levelAllows && log_->IsLogEnabled(L"NetManager");
    log_->Write(0, StringFormat(L"NetManagerMulti \"%ls\" created; logging is %ls", name_.c_str(),
                                logging_ ? L"ON" : L"OFF"));
  }
  // Requests for 0 or 1 threads become 2 children; 3 stays 3.
  const unsigned count = threadCount < 2 ? 2 : threadCount;
  for (unsigned i = 0; i < count; ++i) {
    const std::wstring childName = name_ + L":" + std::to_wstring(i);
    // Children are created stopped, so that the owner is set and the list is complete before Start
    // launches them.
    auto child = std::make_shared<NetManagerCore>(childName.c_str(), false, postProcessing, options);
    child->SetOwner(this);
    children_.push_back(std::move(child));
  }
  if (start) Start();
}

NetManagerMulti::~NetManagerMulti() {
  // Running children are stopped while children_ still holds them; only then are the references
  // dropped.
  if (running_) Stop();
  children_.clear();
  if (log_) log_->Write(0, StringFormat(L"NetManagerMulti \"%ls\" destroyed", name_.c_str()));
}

bool NetManagerMulti::Start() {
  // Starting a running pool counts as success, while Stop on an idle pool returns false. Neither
  // case reaches the children.
  if (running_) return true;
  for (auto& child : children_) child->Start();
  running_ = true;
  return true;
}

bool NetManagerMulti::Stop() {
  if (!running_) return false;
  for (auto& child : children_) child->Stop();
  running_ = false;
  return true;
}

// The returned pointer is borrowed from children_, so it must not be kept beyond the pool's life.
// It is null only when there is no child to choose.
INetManager* NetManagerMulti::GetLeastLoadedManager() const {
  INetManager* best = nullptr;
  uint64_t bestLoad = std::numeric_limits<uint64_t>::max();
  for (const auto& child : children_) {
    if (!child) continue;
    const uint64_t load = child->GetLoad();
    // The !best test accepts the first child even if its load equals the initial maximum. Loads
    // 1000, 0, 0 select child 1.
    if (!best || load < bestLoad) {  // strictly smaller: ties stay with the lower index
      best = child.get();
      bestLoad = load;
    }
  }
  return best;
}

std::shared_ptr<IUdpSock> NetManagerMulti::CreateUdpSock() {
  INetManager* child = GetLeastLoadedManager();
  return child ? child->CreateUdpSock() : nullptr;
}

std::shared_ptr<ITcpSock> NetManagerMulti::CreateTcpSock() {
  INetManager* child = GetLeastLoadedManager();
  return child ? child->CreateTcpSock() : nullptr;
}

std::shared_ptr<ITcpSock> NetManagerMulti::CreateTcpSecureSock() {
  INetManager* child = GetLeastLoadedManager();
  return child ? child->CreateTcpSecureSock() : nullptr;
}

std::shared_ptr<ITcpListenSock> NetManagerMulti::CreateTcpListenSock() {
  INetManager* child = GetLeastLoadedManager();
  return child ? child->CreateTcpListenSock() : nullptr;
}

size_t NetManagerMulti::GetNumSockets() const {
  size_t sum = 0;
  for (const auto& child : children_)
    if (child) sum += child->GetNumSockets();
  return sum;
}

uint64_t NetManagerMulti::GetLoad() const {
  uint64_t sum = 0;
  for (const auto& child : children_)
    if (child) sum += child->GetLoad();
  return sum;
}

namespace {

// n sockets on the child that is least loaded when the batch starts.
template <class T, class Make>
std::vector<std::shared_ptr<T>> MakeBatch(INetManager* child, size_t n, Make make) {
  std::vector<std::shared_ptr<T>> out;
  if (!child) return out;
  out.reserve(n);
  // The load is not read again between sockets, so the batch stays together even when this child
  // becomes the busiest.
  for (size_t i = 0; i < n; ++i) out.push_back(make(*child));
  return out;
}

}  // namespace

std::vector<std::shared_ptr<IUdpSock>> NetManagerMulti::CreateUdpSocks(size_t n) {
  // For n = 0 a null child is passed, which gives an empty vector without asking the children for
  // their loads.
  return MakeBatch<IUdpSock>(n ? GetLeastLoadedManager() : nullptr, n,
                             [](INetManager& m) { return m.CreateUdpSock(); });
}

std::vector<std::shared_ptr<ITcpSock>> NetManagerMulti::CreateTcpSocks(size_t n) {
  return MakeBatch<ITcpSock>(n ? GetLeastLoadedManager() : nullptr, n,
                             [](INetManager& m) { return m.CreateTcpSock(); });
}

std::vector<std::shared_ptr<ITcpSock>> NetManagerMulti::CreateTcpSecureSocks(size_t n) {
  return MakeBatch<ITcpSock>(n ? GetLeastLoadedManager() : nullptr, n,
                             [](INetManager& m) { return m.CreateTcpSecureSock(); });
}

std::vector<std::shared_ptr<ITcpListenSock>> NetManagerMulti::CreateTcpListenSocks(size_t n) {
  return MakeBatch<ITcpListenSock>(n ? GetLeastLoadedManager() : nullptr, n,
                                   [](INetManager& m) { return m.CreateTcpListenSock(); });
}

}  // namespace Network
