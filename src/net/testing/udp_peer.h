#pragma once
// A raw datagram peer on 127.0.0.1 and a seeded lossy relay between two loopback endpoints.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "net/sock_addr.h"

namespace Network::net_testing {

// A plain datagram socket bound on a loopback address, 127.0.0.1 unless named (a port of the
// system's choice unless named).
class RawUdpPeer {
 public:
  // host: a dotted loopback address such as "127.0.0.2". Bound() tells whether the bind worked.
  explicit RawUdpPeer(const char* host = "127.0.0.1", uint16_t port = 0) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, host, &a.sin_addr);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  bool Bound() const { return bound_; }
  ~RawUdpPeer() { close(fd_); }
  RawUdpPeer(const RawUdpPeer&) = delete;
  RawUdpPeer& operator=(const RawUdpPeer&) = delete;

  SockAddr Addr() const {
    SockAddr a;
    socklen_t len = SockAddr::Length();
    getsockname(fd_, a.Get(), &len);
    return a;
  }
  int Fd() const { return fd_; }
  void SendBytes(const SockAddr& to, const std::string& bytes) const {
    sendto(fd_, bytes.data(), bytes.size(), 0, to.Get(), SockAddr::Length());
  }
  // One datagram within the time-out, with its source.
  std::optional<std::string> Receive(int timeoutMs, SockAddr* from = nullptr) const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    std::string buffer(65536, '\0');
    SockAddr source;
    socklen_t len = SockAddr::Length();
    ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, source.Get(), &len);
    if (n < 0) return std::nullopt;
    buffer.resize(static_cast<size_t>(n));
    if (from) *from = source;
    return buffer;
  }
  // Datagrams the kernel dropped because this socket's buffer was full (a reader starved by the
  // machine's load): the "drops" column of its line in /proc/self/net/udp.
  uint64_t KernelDrops() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return 0;
    std::ifstream table("/proc/self/net/udp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string field[13];
      for (auto& f : field) fields >> f;
      if (field[9] == std::to_string(st.st_ino)) return std::stoull(field[12]);
    }
    return 0;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// A free port of 127.0.0.1 (bound once by the system, then released).
inline SockAddr FreeUdpLoopbackAddr() {
  RawUdpPeer probe;
  return probe.Addr();
}

// Forwards between two endpoints: datagrams from `a` go to `b` and every other datagram goes to
// `a`. A seeded rule drops, duplicates or holds back (reorders) datagrams.
class LossyRelay {
 public:
  struct Rule {
    uint32_t seed = 1;
    double drop = 0;       // probability of dropping a datagram
    double duplicate = 0;  // probability of sending it twice
    double hold = 0;       // probability of holding it until the next datagram of its direction passed
  };

  LossyRelay(SockAddr a, SockAddr b, Rule rule) : a_(a), b_(b), rule_(rule), random_(rule.seed) {
    thread_ = std::thread([this] { Run(); });
  }
  ~LossyRelay() {
    stop_.store(true);
    thread_.join();
  }
  SockAddr Addr() const { return socket_.Addr(); }
  uint64_t Dropped() const { return dropped_.load(); }
  uint64_t Duplicated() const { return duplicated_.load(); }
  uint64_t Held() const { return held_.load(); }

 private:
  void Run() {
    std::uniform_real_distribution<double> chance(0, 1);
    std::optional<std::string> heldBack[2];
    while (!stop_.load()) {
      SockAddr from;
      auto bytes = socket_.Receive(20, &from);
      if (!bytes) continue;
      const int dir = from == a_ ? 0 : 1;
      const SockAddr& to = dir == 0 ? b_ : a_;
      const double d = chance(random_), u = chance(random_), h = chance(random_);
      if (d < rule_.drop) {
        dropped_.fetch_add(1);
      } else if (!heldBack[dir] && h < rule_.hold) {
        heldBack[dir] = *bytes;
        held_.fetch_add(1);
        continue;
      } else {
        socket_.SendBytes(to, *bytes);
        if (u < rule_.duplicate) {
          socket_.SendBytes(to, *bytes);
          duplicated_.fetch_add(1);
        }
      }
      if (heldBack[dir]) {
        socket_.SendBytes(to, *heldBack[dir]);
        heldBack[dir].reset();
      }
    }
  }

  SockAddr a_, b_;
  Rule rule_;
  std::mt19937 random_;
  RawUdpPeer socket_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> dropped_{0}, duplicated_{0}, held_{0};
  std::thread thread_;
};

}  // namespace Network::net_testing
