#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "base/ring_buffer.h"
#include "net/tcp_secure_sock.h"
#include "tcp_sock.h"

namespace Network {

class OpenSSLSessionImpl;

class ISSLSession {
 public:
  virtual ~ISSLSession() = default;
  // Starts the handshake (client hello at once for a client); false when it could not start.
  virtual bool HandshakeStart(const std::wstring& peerText) = 0;
  virtual void Reset() = 0;
};

// A TCP socket carrying TLS. The TLS engine works on memory buffers; this socket moves the
// ciphertext between them and the TCP machinery. The owner sees plaintext only, and OnConnect
// (or, for an accepted socket, the listening socket's OnAccept) only after the handshake.
class TcpSecureSock : public TcpSock, public ISSLSession {
 public:
  static constexpr size_t kPlaintextRingSize = 1000;
  static constexpr uint32_t kDefaultHandshakeTimeoutMs = kDefaultTlsHandshakeTimeout.count();

  explicit TcpSecureSock(INetManagerImpl& manager);
  TcpSecureSock(INetManagerImpl& manager, int acceptedHandle, const TcpSockParams& params);
  ~TcpSecureSock() override;

  static std::shared_ptr<TcpSecureSock> CreateOutgoing(INetManagerImpl& manager);
  static std::shared_ptr<TcpSecureSock> CreateIncoming(INetManagerImpl& manager, int acceptedHandle,
                                                       const TcpSockParams& params);

  // Handshake limit of sockets created from now on (SetTlsHandshakeTimeout); 3000 ms by default.
  static void SetHandshakeTimeoutMs(uint32_t milliseconds);
  static uint32_t GetHandshakeTimeoutMs();

  // Host name the server certificate must name. Without one the remote IP address is checked.
  void SetPeerHostName(const std::wstring& host);

  // ITcpSock
  void Close() override;
  ErrInfo Send(std::shared_ptr<Packet> packet) override;
  ErrInfo Send(const std::shared_ptr<Packet>* packets, size_t count) override;
  ErrInfo Send(const void* data, size_t length) override;
  int GetState() const override;
  size_t GetPendingOutputCount() const override;

  // BaseSock
  int GetSockType() const override { return 4; }
  bool HasPendingOutput() const override;
  void OnTlsTimeout() override;

  // TcpSock
  ErrInfo OnTcpConnectCompleted() override;
  ErrInfo ProcessInboundData(std::shared_ptr<Packet> packet) override;
  ErrInfo PreprocessOutboundData() override;
  bool StartIncoming() override;

  // Decrypts received ciphertext (service thread, socket lock held).
  virtual ErrInfo ProcessInboundData(const uint8_t* data, size_t length);
  virtual bool HasPendingPlaintext() const;

  // ISSLSession
  bool HandshakeStart(const std::wstring& peerText) override;
  void Reset() override;

  // Handshake state of the session (OpenSSLSessionImpl::State).
  int GetHandshakeState() const;
  // Run by the listening socket's completion (OnAccept) when the handshake is done.
  void SetCompletionCallback(std::function<bool()> callback);

 private:
  // What the TLS session asks of this socket.
  class SessionHost;

  enum HandshakeResult { kDone = 0, kPending = 1, kFailed = 2 };
  int DoHandshake();
  bool OnHandshakeCompleted();
  // Ciphertext from the output buffer into the send queue.
  ErrInfo FlushOutput();
  // Closes after a received record failed (one line, the alert sent, the owner told).
  ErrInfo RefuseRecord();
  // Success flag and the number of plaintext bytes the engine took.
  std::pair<bool, size_t> EncryptAndFlush(const uint8_t* data, size_t length);
  ErrInfo SendRefused(const wchar_t* logText, const wchar_t* errorText) const;
  // Waits (10 us steps) until the ring has room for `count`, then queues them.
  ErrInfo QueuePlaintext(const std::shared_ptr<Packet>* packets, size_t count);

  std::unique_ptr<SessionHost> sessionHost_;
  std::unique_ptr<OpenSSLSessionImpl> session_;
  mutable os::Mutex ringMutex_;
  cmn::RingBuffer<Packet> ring_ GUARDED_BY(ringMutex_){kPlaintextRingSize};
  std::vector<std::shared_ptr<Packet>> decrypted_;
  std::wstring peerHostName_;
  uint32_t handshakeTimeoutMs_;
};

}  // namespace Network
