/*
 * Forwards the public manager calls to a NetManagerCore and picks the manager class that a caller
 * of CreateNetManager gets. NetManager keeps no state of its own here beyond the core, whose
 * threads and sockets do the work.
 */
#include "net/net_manager.h"

#include "net/net_manager_multi.h"
#include "net_manager_core.h"

namespace Network {

// Passes itself as the core's face, so GetFace gives the sockets this object and not the core.
NetManager::NetManager(const wchar_t* name, bool start, bool postProcessing, NetManagerOptions options)
    : core_(std::make_unique<NetManagerCore>(name, start, postProcessing, std::move(options), this)) {}

NetManager::~NetManager() = default;

bool NetManager::Start() { return core_->Start(); }
bool NetManager::Stop() { return core_->Stop(); }
bool NetManager::IsRunning() const { return core_->IsRunning(); }
std::shared_ptr<IUdpSock> NetManager::CreateUdpSock() { return core_->CreateUdpSock(); }
std::shared_ptr<ITcpSock> NetManager::CreateTcpSock() { return core_->CreateTcpSock(); }
std::shared_ptr<ITcpSock> NetManager::CreateTcpSecureSock() { return core_->CreateTcpSecureSock(); }
std::shared_ptr<ITcpListenSock> NetManager::CreateTcpListenSock() { return core_->CreateTcpListenSock(); }
bool NetManager::IsLogging() const { return core_->IsLogging(); }
size_t NetManager::GetNumSockets() const { return core_->GetNumSockets(); }
uint64_t NetManager::GetLoad() const { return core_->GetLoad(); }

std::shared_ptr<INetManager> CreateNetManager(const wchar_t* name, bool start, unsigned threadCount,
                                              bool postProcessing) {
  // Thread counts 0 and 1 both give the single manager; 2 is the first count that gives
  // NetManagerMulti.
  if (threadCount > 1) return std::make_shared<NetManagerMulti>(name, start, threadCount, postProcessing);
  return std::make_shared<NetManager>(name, start, postProcessing);
}

}  // namespace Network
