#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/err_info.h"
#include "net/sock_addr.h"
#include "net/tcp_listen_sock.h"
#include "net/tcp_sock.h"
#include "base/mutex.h"

namespace Network::tls_testing {

struct CertSpec {
  std::string commonName = "localhost";
  std::vector<std::string> dnsNames{"localhost"};
  std::vector<std::string> ipAddresses{"127.0.0.1"};
  long notBeforeSeconds = -3600;  // relative to now
  long notAfterSeconds = 86400;
};

struct CertPair {
  std::string certPem;
  std::string keyPem;
};

// A self-signed certificate and its EC key, made with the TLS library at run time.
CertPair MakeSelfSigned(const CertSpec& spec = {});

void WriteTextFile(const std::string& path, const std::string& text);

// Puts server.pem and server.key (and, when pinned, the certificate as ca.pem) into
// <programFolder>/certs/json. Empty texts leave that file out.
void InstallCerts(const std::string& programFolder, const std::string& certPem, const std::string& keyPem,
                  const std::string& caPem);

// Records every callback of a connection.
class RecordingOwner : public ITcpSockManager {
 public:
  void OnConnect(ITcpSock*) override;
  void OnDataReceived(ITcpSock*, std::shared_ptr<Packet> packet) override;
  void OnError(ITcpSock*, const ErrInfo& err) override;
  void OnClose(ITcpSock*, const ErrInfo& err) override;

  int Connects() const;
  std::string Data() const;
  size_t DataSize() const;
  std::vector<std::wstring> Errors() const;
  std::vector<std::wstring> Closes() const;

  // Runs inside OnConnect.
  std::function<void(ITcpSock*)> onConnect;

 private:
  mutable os::Mutex mutex_;
  int connects_ = 0;
  std::string data_;
  std::vector<std::wstring> errors_;
  std::vector<std::wstring> closes_;
};

// Owner of a listening socket: each accepted connection gets its own RecordingOwner, unless
// `refuse` is set (then the connection is refused).
class AcceptingOwner : public ITcpListenSockManager {
 public:
  std::shared_ptr<ITcpSockManager> OnAccept(ITcpListenSock*, std::shared_ptr<ITcpSock> socket) override;
  void OnError(ITcpListenSock*, const ErrInfo& err) override;

  size_t AcceptCount() const;
  std::shared_ptr<ITcpSock> Socket(size_t i) const;
  std::shared_ptr<RecordingOwner> Owner(size_t i) const;

  bool refuse = false;
  // Runs inside OnAccept.
  std::function<void(ITcpSock*)> onAccept;

 private:
  mutable os::Mutex mutex_;
  std::vector<std::shared_ptr<ITcpSock>> sockets_;
  std::vector<std::shared_ptr<RecordingOwner>> owners_;
};

// 127.0.0.1 with the port.
SockAddr Loopback(int port);
// The port a listening socket is bound to.
int BoundPort(const std::shared_ptr<ITcpListenSock>& listener);

}  // namespace Network::tls_testing
