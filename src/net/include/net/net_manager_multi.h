#pragma once
#include <memory>
#include <string>
#include <vector>

#include "net/net_interfaces.h"
#include "net/net_manager.h"

namespace cmn {
class IProcessLog;
}

namespace Network {

class INetManagerMulti : public INetManager {
 public:
  // The child with the smallest load; the pool keeps ownership.
  virtual INetManager* GetLeastLoadedManager() const = 0;
  // n sockets of one kind, all on one child (the least-loaded one when the batch starts).
  virtual std::vector<std::shared_ptr<IUdpSock>> CreateUdpSocks(size_t n) = 0;
  virtual std::vector<std::shared_ptr<ITcpSock>> CreateTcpSocks(size_t n) = 0;
  virtual std::vector<std::shared_ptr<ITcpSock>> CreateTcpSecureSocks(size_t n) = 0;
  virtual std::vector<std::shared_ptr<ITcpListenSock>> CreateTcpListenSocks(size_t n) = 0;
};

// A pool of at least two NetManager children ("<name>:0", "<name>:1", ...), each with its own
// service thread; every new socket goes to the least-loaded child (ties to the lower index).
class NetManagerMulti : public INetManagerMulti {
 public:
  // `options` is handed to every child (tests inject a log or clocks).
  NetManagerMulti(const wchar_t* name, bool start, unsigned threadCount, bool postProcessing,
                  NetManagerOptions options = {});
  ~NetManagerMulti() override;
  NetManagerMulti(const NetManagerMulti&) = delete;
  NetManagerMulti& operator=(const NetManagerMulti&) = delete;

  // INetManager
  bool Start() override;
  bool Stop() override;
  bool IsRunning() const override { return running_; }
  std::shared_ptr<IUdpSock> CreateUdpSock() override;
  std::shared_ptr<ITcpSock> CreateTcpSock() override;
  std::shared_ptr<ITcpSock> CreateTcpSecureSock() override;
  std::shared_ptr<ITcpListenSock> CreateTcpListenSock() override;
  bool IsLogging() const override { return logging_; }
  size_t GetNumSockets() const override;
  uint64_t GetLoad() const override;

  // INetManagerMulti
  INetManager* GetLeastLoadedManager() const override;
  std::vector<std::shared_ptr<IUdpSock>> CreateUdpSocks(size_t n) override;
  std::vector<std::shared_ptr<ITcpSock>> CreateTcpSocks(size_t n) override;
  std::vector<std::shared_ptr<ITcpSock>> CreateTcpSecureSocks(size_t n) override;
  std::vector<std::shared_ptr<ITcpListenSock>> CreateTcpListenSocks(size_t n) override;

  const std::wstring& GetName() const { return name_; }
  size_t GetChildCount() const { return children_.size(); }
  INetManager* GetChild(size_t index) const { return children_.at(index).get(); }

 private:
  std::shared_ptr<cmn::IProcessLog> log_;
  bool logging_ = false;
  std::wstring name_;
  std::vector<std::shared_ptr<INetManager>> children_;
  bool running_ = false;
};

}  // namespace Network
