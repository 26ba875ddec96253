/*
 * Drives plain TCP connections with time limits. The listener wraps each accepted descriptor in a
 * RawTcpConn, while RawTcpClient opens its own at construction; the connection object then owns
 * it. Reads go through ReadOnce, which polls, receives and appends to received_. ReadUntil and
 * WaitClosed repeat it against a steady-clock end, and bytes that one call leaves in received_
 * serve the next.
 */
#include "testing/tcp_test_peer.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Network::net_testing {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative time-out as no limit. Part milliseconds are cut off,
// so 0.6 ms left counts as 0 and the loops stop.
int RemainingMs(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// True when the descriptor became readable (or has an error or hang-up to report) in time.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = ::poll(&p, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

}  // namespace

RawTcpConn::~RawTcpConn() { Close(); }

bool RawTcpConn::Write(const std::string& bytes) const {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process. A partial send moves `sent` on and the loop goes on from there.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool RawTcpConn::WaitAcknowledged(std::chrono::milliseconds limit) const {
  const Clock::time_point end = Clock::now() + limit;
  for (;;) {
    int unacknowledged = 0;
    if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0) return false;
    // Checked before the clock, so even a limit of 0 gets one real answer.
    if (unacknowledged == 0) return true;
    if (Clock::now() >= end) return false;
    ::poll(nullptr, 0, 1);
  }
}

long RawTcpConn::ReadOnce(int timeoutMs) {
  if (fd_ < 0) return -1;
  if (!WaitReadable(fd_, timeoutMs)) return kTimedOut;
  char buffer[65536];
  ssize_t n;
  do {
    n = ::recv(fd_, buffer, sizeof(buffer), 0);
  } while (n < 0 && errno == EINTR);
  if (n > 0) received_.append(buffer, static_cast<size_t>(n));
  return n < 0 && errno == EAGAIN ? kTimedOut : static_cast<long>(n);
}

long RawTcpConn::ReadSome(std::chrono::milliseconds wait) {
  const long n = ReadOnce(static_cast<int>(wait.count()));
  // Folds the time-out into -1. The loops below call ReadOnce instead, because a time-out sends
  // them back to the clock while an error ends them.
  return n == kTimedOut ? -1 : n;
}

bool RawTcpConn::ReadUntil(const std::function<bool(const std::string&)>& done,
                           std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  // Asked before any read, so bytes kept from an earlier call can meet the condition without
  // touching the socket.
  while (!done(received_)) {
    const int left = RemainingMs(end);
    if (left == 0) break;
    const long n = ReadOnce(left);
    if (n == 0 || n == -1) break;
  }
  return done(received_);
}

std::string RawTcpConn::ReadExactly(size_t n, std::chrono::milliseconds limit) {
  ReadUntil([n](const std::string& r) { return r.size() >= n; }, limit);
  // With n = 4 and only "ab" received, this returns "ab" and leaves received_ empty; with "abcdef"
  // it returns "abcd" and keeps "ef".
  std::string out = received_.substr(0, n);
  received_.erase(0, out.size());
  return out;
}

bool RawTcpConn::WaitClosed(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    const int left = RemainingMs(end);
    if (left == 0) return false;
    const long n = ReadOnce(left);
    if (n == 0 || n == -1) return true;  // an orderly close or a reset
  }
}

void RawTcpConn::Reset() {
  if (fd_ < 0) return;
  // Linger on with 0 seconds makes close drop unsent data and send a RST.
  linger lg{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
  Close();
}

void RawTcpConn::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Close harmless, such as the destructor's after Reset; the number may by then
  // belong to another descriptor.
  fd_ = -1;
}

RawTcpListener::RawTcpListener(const std::wstring& host, int receiveBuffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before listen, so accepted sockets inherit it and the window scale agrees with it.
  if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
  SockAddr local(host, 0);
  if (::bind(fd_, local.Get(), SockAddr::Length()) != 0 || ::listen(fd_, 16) != 0) return;
  socklen_t len = SockAddr::Length();
  if (::getsockname(fd_, addr_.Get(), &len) != 0) addr_.Clear();
}

RawTcpListener::~RawTcpListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<RawTcpConn> RawTcpListener::Accept(std::chrono::milliseconds limit) {
  // accept4 on this socket would block without limit, so the wait happens in poll.
  if (fd_ < 0 || !WaitReadable(fd_, static_cast<int>(limit.count()))) return nullptr;
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? nullptr : std::make_unique<RawTcpConn>(fd);
}

RawTcpClient::RawTcpClient(const SockAddr& to) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A failed connect keeps the descriptor, so IsOpen can be true while Connected is false.
  connected_ = fd_ >= 0 && ::connect(fd_, to.Get(), SockAddr::Length()) == 0;
}

}  // namespace Network::net_testing
