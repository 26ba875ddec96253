#pragma once
// Loopback helpers of the datagram tests: a raw POSIX peer, a lossy relay and a recording
// receiver.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "json_transport/json_udp_manager.h"
#include "json/value.h"
#include "net/packet.h"
#include "testing/text_test_msg.h"

namespace Network::udp_testing {

class NoteMsg : public json_testing::TextTestMsg {
 public:
  explicit NoteMsg(std::wstring t = L"") : TextTestMsg(L"note", std::move(t)) {}
};
using NoteFactory = json_testing::TextTestFactory<NoteMsg>;

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + i / 251);
  return bytes;
}

inline std::shared_ptr<NoteMsg> Note(const std::wstring& text, size_t attachment = 0, uint8_t seed = 1) {
  auto msg = std::make_shared<NoteMsg>(text);
  msg->attachment = Pattern(attachment, seed);
  return msg;
}

// A plain datagram socket bound on 127.0.0.1.
class RawPeer {
 public:
  RawPeer() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~RawPeer() { close(fd_); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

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
  void SendMsg(const SockAddr& to, const JsonMsg& msg) const {
    Packet packet;
    ErrInfo written = msg.ToPacket(packet, false, 0);
    written.SetChecked();
    SendBytes(to, std::string(packet.Vector().begin(), packet.Vector().end()));
  }
  void Ack(const SockAddr& to, uint32_t msgId) const { SendMsg(to, JsonMsgAck(msgId)); }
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
  // The next datagram as a message (null when none arrived in time or it does not parse).
  std::shared_ptr<JsonMsg> ReceiveMsg(int timeoutMs = 10000, SockAddr* from = nullptr) const {
    auto bytes = Receive(timeoutMs, from);
    if (!bytes) return nullptr;
    Packet packet;
    packet.Append(bytes->data(), bytes->size());
    NoteFactory factory;
    return JsonMsg::FromPacket(packet, &factory, nullptr);
  }

 private:
  int fd_ = -1;
};

// A free port of 127.0.0.1 (bound once by the system, then released).
inline SockAddr FreeLoopbackAddr() {
  RawPeer probe;
  return probe.Addr();
}

// Forwards between two endpoints: datagrams from `a` go to `b` and every other datagram goes to
// `a`. A seeded rule drops, duplicates or holds back (reorders) datagrams.
class Relay {
 public:
  struct Rule {
    uint32_t seed = 1;
    double drop = 0;       // probability of dropping a datagram
    double duplicate = 0;  // probability of sending it twice
    double hold = 0;       // probability of holding it until the next datagram of its direction passed
  };

  Relay(SockAddr a, SockAddr b, Rule rule) : a_(a), b_(b), rule_(rule), random_(rule.seed) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Relay() {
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
  RawPeer socket_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> dropped_{0}, duplicated_{0}, held_{0};
  std::thread thread_;
};

// Keeps every notification; waits on them with a 10 s limit.
class Recorder : public IJsonUdpReceiver {
 public:
  void OnMsgSent(IJsonUdpManager*, const std::shared_ptr<JsonMsg>& msg) override {
    Add([&] { sent.push_back(msg); });
  }
  void OnMsgReceived(IJsonUdpManager*, const std::shared_ptr<JsonMsg>& msg, const SockAddr& source) override {
    if (onReceived) onReceived(msg);
    Add([&] { received.emplace_back(msg, source); });
  }
  void OnError(IJsonUdpManager*, ErrInfo err) override {
    err.SetChecked();
    Add([&] { errors.push_back(err.GetText()); });
  }

  template <class F>
  bool WaitFor(F&& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, [&] { return condition(); });
  }
  size_t Received() {
    std::lock_guard lock(mutex);
    return received.size();
  }
  // Received messages other than "ping".
  std::vector<std::shared_ptr<JsonMsg>> Notes() {
    std::lock_guard lock(mutex);
    return NotesLocked();
  }
  // The same with the mutex held (inside a WaitFor condition).
  std::vector<std::shared_ptr<JsonMsg>> NotesLocked() const {
    std::vector<std::shared_ptr<JsonMsg>> out;
    for (auto& r : received)
      if (r.first->GetName() == L"note") out.push_back(r.first);
    return out;
  }

  std::function<void(const std::shared_ptr<JsonMsg>&)> onReceived;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::shared_ptr<JsonMsg>> sent;
  std::vector<std::pair<std::shared_ptr<JsonMsg>, SockAddr>> received;
  std::vector<std::wstring> errors;

 private:
  template <class F>
  void Add(F&& f) {
    {
      std::lock_guard lock(mutex);
      f();
    }
    cv.notify_all();
  }
};

}  // namespace Network::udp_testing
