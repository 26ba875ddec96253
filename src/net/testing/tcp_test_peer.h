#pragma once
// Plain blocking TCP peers on the loopback interface, for tests that need to see or shape the bytes
// on the wire: a listener that accepts, a client that connects and the connection both hand out.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "net/sock_addr.h"

namespace Network::net_testing {

// One connected socket. Reads wait at most the given time; what they read is kept in Received().
class RawTcpConn {
 public:
  static constexpr std::chrono::milliseconds kWaitLimit{10000};

  RawTcpConn() = default;
  explicit RawTcpConn(int fd) : fd_(fd) {}
  ~RawTcpConn();
  RawTcpConn(const RawTcpConn&) = delete;
  RawTcpConn& operator=(const RawTcpConn&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // True when every byte went out.
  bool Write(const std::string& bytes) const;
  // Waits until the peer's system has acknowledged every byte written (they wait in its receive
  // buffer, or were read); false when that did not happen within the limit.
  bool WaitAcknowledged(std::chrono::milliseconds limit = kWaitLimit) const;
  // Appends what arrives within `wait`: the byte count, 0 at the peer's close, -1 on an error or when
  // nothing came in time.
  long ReadSome(std::chrono::milliseconds wait = kWaitLimit);
  // Reads until the condition holds on Received(), the peer closes or the time is over; the
  // condition's last answer.
  bool ReadUntil(const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds limit = kWaitLimit);
  // Reads until Received() holds n bytes (or the peer closes, or the time is over); those bytes are
  // taken out of Received().
  std::string ReadExactly(size_t n, std::chrono::milliseconds limit = kWaitLimit);
  // Reads (and keeps) everything until the peer closes or resets; false when it did not within the limit.
  bool WaitClosed(std::chrono::milliseconds limit = kWaitLimit);
  const std::string& Received() const { return received_; }
  // Closes with a reset (SO_LINGER 0) instead of an orderly close.
  void Reset();
  void Close();

 protected:
  int fd_ = -1;

 private:
  static constexpr long kTimedOut = -2;
  // One recv after waiting up to the time-out: the byte count, 0 at the close, -1 on an error
  // (a reset included, and a closed descriptor), kTimedOut when nothing came.
  long ReadOnce(int timeoutMs);

  std::string received_;
};

// A socket listening on a loopback address at a port of the system's choice. Until Accept it never
// takes a connection off the backlog, so a client sees a connected socket that stays silent.
class RawTcpListener {
 public:
  // `receiveBuffer` (when not 0) is given to accepted sockets as SO_RCVBUF.
  explicit RawTcpListener(const std::wstring& host = L"127.0.0.1", int receiveBuffer = 0);
  ~RawTcpListener();
  RawTcpListener(const RawTcpListener&) = delete;
  RawTcpListener& operator=(const RawTcpListener&) = delete;

  int Port() const { return addr_.GetPort(); }
  const SockAddr& Addr() const { return addr_; }
  // The next connection, or null when none came within the limit.
  std::unique_ptr<RawTcpConn> Accept(std::chrono::milliseconds limit = RawTcpConn::kWaitLimit);

 private:
  int fd_ = -1;
  SockAddr addr_;
};

// A blocking client connected (at construction) to a loopback port.
class RawTcpClient : public RawTcpConn {
 public:
  explicit RawTcpClient(int port) : RawTcpClient(SockAddr(L"127.0.0.1", port)) {}
  explicit RawTcpClient(const SockAddr& to);
  bool Connected() const { return connected_; }

 private:
  bool connected_ = false;
};

}  // namespace Network::net_testing
