/*
 * Abstract interface for starting and stopping a network manager and creating its sockets; the
 * socket types stay incomplete here, which shared_ptr return types permit.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Network {

class IUdpSock;
class ITcpSock;
class ITcpListenSock;
class INetManagerMulti;

class INetManager {
 public:
  virtual ~INetManager() = default;
  virtual bool Start() = 0;
  virtual bool Stop() = 0;
  virtual bool IsRunning() const = 0;
  virtual std::shared_ptr<IUdpSock> CreateUdpSock() = 0;
  virtual std::shared_ptr<ITcpSock> CreateTcpSock() = 0;
  virtual std::shared_ptr<ITcpSock> CreateTcpSecureSock() = 0;
  virtual std::shared_ptr<ITcpListenSock> CreateTcpListenSock() = 0;
  virtual bool IsLogging() const = 0;
  virtual size_t GetNumSockets() const = 0;
  // A pool compares this value across its children to place new sockets.
  virtual uint64_t GetLoad() const = 0;
};

}  // namespace Network
