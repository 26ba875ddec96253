#include "platform/socket_events.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// epoll data of the two wake-up descriptors; socket entries carry (generation << 32) | fd.
constexpr uint64_t kWakeTag = ~uint64_t{0};
constexpr uint64_t kTimerTag = ~uint64_t{0} - 1;

uint64_t Tag(int fd, uint32_t generation) { return (uint64_t{generation} << 32) | static_cast<uint32_t>(fd); }

void Drain(int fd) {
  uint64_t v;
  while (read(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v)) {
  }
}

void Signal(int fd) {
  uint64_t one = 1;
  // EAGAIN means the counter is already non-zero: the waiter will wake anyway.
  ssize_t r = write(fd, &one, sizeof one);
  (void)r;
}

}  // namespace

SocketEventSelector::SocketEventSelector() {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  timerFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!IsValid()) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeTag;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  ev.data.u64 = kTimerTag;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, timerFd_, &ev);
}

SocketEventSelector::~SocketEventSelector() {
  if (epollFd_ >= 0) close(epollFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
  if (timerFd_ >= 0) close(timerFd_);
}

uint32_t SocketEventSelector::InterestOf(const State& s) {
  uint32_t in = 0;
  if (s.readArmed || s.acceptArmed) in |= EPOLLIN;
  if (s.writeArmed || s.connectArmed) in |= EPOLLOUT;
  // A peer close is watched only while reading is armed, so unread data holds the CLOSE back
  // and a socket that does not read is not woken over and over by the hang-up.
  // A stream that reads always watches it, so the end of the stream is never taken for data.
  if ((s.closeArmed && !(s.mask & kSockEvRead)) || (s.readArmed && (s.stream || s.closeArmed)))
    in |= EPOLLRDHUP;
  return in;
}

void SocketEventSelector::RearmLocked(int fd, State& s) {
  uint32_t in = InterestOf(s);
  if (in == s.kernelInterest) return;
  if (in == 0) {
    // Nothing wanted: leave the one-shot entry disarmed (EPOLLHUP/EPOLLERR cannot be masked).
    if (s.kernelInterest != 0) {
      epoll_event ev{};
      ev.events = EPOLLONESHOT;
      ev.data.u64 = Tag(fd, s.generation);
      // Modify with an empty set is not enough (HUP/ERR still fire once); a pure one-shot
      // entry with no events fires at most once and is then disabled, which is harmless.
      epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &ev);
    }
    s.kernelInterest = 0;
    return;
  }
  epoll_event ev{};
  ev.events = in | EPOLLONESHOT;
  ev.data.u64 = Tag(fd, s.generation);
  epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &ev);
  s.kernelInterest = in;
}

int SocketEventSelector::Select(int fd, uint32_t mask) {
  if (fd < 0) return EBADF;
  std::lock_guard lock(mutex_);
  auto it = states_.find(fd);
  if (mask == 0) {
    if (it == states_.end()) return 0;
    states_.erase(it);
    if (epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr) != 0 && errno != ENOENT && errno != EBADF)
      return errno;
    return 0;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  if (!(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;

  bool added = it == states_.end();
  if (added) it = states_.emplace(fd, State{}).first;
  State& s = it->second;
  if (added) {
    int type = 0;
    socklen_t len = sizeof type;
    s.stream = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM;
    s.generation = nextGeneration_++;
  }
  s.mask = mask;
  s.readArmed = mask & kSockEvRead;
  s.acceptArmed = mask & kSockEvAccept;
  s.connectArmed = mask & kSockEvConnect;
  // A connecting socket gets its first WRITE together with CONNECT.
  s.writeArmed = (mask & kSockEvWrite) && !s.connectArmed;
  s.closeArmed = mask & kSockEvClose;
  uint32_t in = InterestOf(s);
  epoll_event ev{};
  ev.events = in | EPOLLONESHOT;
  ev.data.u64 = Tag(fd, s.generation);
  if (epoll_ctl(epollFd_, added ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev) != 0) {
    int e = errno;
    if (added) states_.erase(fd);
    return e;
  }
  s.kernelInterest = in;
  return 0;
}

void SocketEventSelector::ProcessLocked(int fd, State& s, uint32_t revents) {
  s.kernelInterest = 0;  // one-shot: the kernel disarmed the entry when it reported it
  bool trouble = revents & (EPOLLERR | EPOLLHUP);

  if (s.connectArmed && (revents & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
      s.pending |= kSockEvClose;
      s.connectError = err;
      s.connectArmed = s.closeArmed = s.readArmed = s.writeArmed = false;
      return;
    }
    sockaddr_storage peer;
    socklen_t plen = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) != 0) {
      RearmLocked(fd, s);  // not connecting yet
      return;
    }
    s.connectArmed = false;
    s.pending |= kSockEvConnect;
    if (s.mask & kSockEvWrite) s.pending |= kSockEvWrite;
    revents &= ~static_cast<uint32_t>(EPOLLOUT);
  }

  if (s.writeArmed && (revents & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
    s.pending |= kSockEvWrite;
    s.writeArmed = false;
  }

  if (revents & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)) {
    if (s.acceptArmed) {
      if (revents & (EPOLLIN | EPOLLERR)) {
        s.pending |= kSockEvAccept;
        s.acceptArmed = false;
      }
    } else if (s.stream && (trouble || (revents & EPOLLRDHUP))) {
      int avail = 0;
      if (ioctl(fd, FIONREAD, &avail) != 0) avail = 0;
      if ((revents & EPOLLERR) || avail > 0) {
        // Unread data (or an error the next recv reports) is read first; CLOSE waits for it.
        if (s.readArmed) {
          s.pending |= kSockEvRead;
          s.readArmed = false;
        } else if (!(s.mask & kSockEvRead) && s.closeArmed) {
          s.pending |= kSockEvClose;
          s.closeArmed = false;
        }
      } else if (s.closeArmed) {
        s.pending |= kSockEvClose;
        s.closeArmed = false;
        s.readArmed = false;
      } else {
        s.readArmed = false;  // end of stream already reported; nothing more to read
      }
    } else if ((revents & (EPOLLIN | EPOLLERR)) && s.readArmed) {
      s.pending |= kSockEvRead;
      s.readArmed = false;
    }
  }
  RearmLocked(fd, s);
}

int SocketEventSelector::Enum(int fd, SocketNetworkEvents* out) {
  *out = {};
  if (fd < 0) return EBADF;
  std::lock_guard lock(mutex_);
  auto it = states_.find(fd);
  if (it == states_.end()) return 0;
  out->events = it->second.pending;
  out->connectError = it->second.connectError;
  it->second.pending = 0;
  it->second.connectError = 0;
  return 0;
}

void SocketEventSelector::Reenable(int fd, uint32_t bits) {
  if (fd < 0) return;
  std::lock_guard lock(mutex_);
  auto it = states_.find(fd);
  if (it == states_.end()) return;
  State& s = it->second;
  if ((bits & kSockEvRead) && (s.mask & kSockEvRead)) s.readArmed = true;
  if ((bits & kSockEvAccept) && (s.mask & kSockEvAccept)) s.acceptArmed = true;
  if ((bits & kSockEvWrite) && (s.mask & kSockEvWrite) && !s.connectArmed) s.writeArmed = true;
  RearmLocked(fd, s);
}

SocketWaitResult SocketEventSelector::Wait(int timeoutMs) {
  epoll_event events[128];
  int n = epoll_wait(epollFd_, events, 128, timeoutMs < 0 ? -1 : timeoutMs);
  if (n < 0) return errno == EINTR ? kWaitTimeout : kWaitFailed;
  bool sockets = false;
  bool timer = false;
  std::lock_guard lock(mutex_);
  for (int i = 0; i < n; ++i) {
    uint64_t tag = events[i].data.u64;
    if (tag == kWakeTag) {
      Drain(wakeFd_);
      sockets = true;
      continue;
    }
    if (tag == kTimerTag) {
      Drain(timerFd_);
      timer = true;
      continue;
    }
    int fd = static_cast<int>(static_cast<uint32_t>(tag));
    auto it = states_.find(fd);
    if (it == states_.end() || it->second.generation != static_cast<uint32_t>(tag >> 32)) continue;
    ProcessLocked(fd, it->second, events[i].events);
    sockets = true;
  }
  if (sockets) return kWaitSockets;
  return timer ? kWaitTimer : kWaitTimeout;
}

void SocketEventSelector::Wake() { Signal(wakeFd_); }

void SocketEventSelector::WakeTimer() { Signal(timerFd_); }

size_t SocketEventSelector::Count() const {
  std::lock_guard lock(mutex_);
  return states_.size();
}

}  // namespace platform
