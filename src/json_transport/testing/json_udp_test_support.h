#pragma once
// Message helpers of the datagram tests over the network kit's raw peer and lossy relay, and a
// recording receiver.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "json_transport/json_udp_manager.h"
#include "json/value.h"
#include "net/packet.h"
#include "net_testing/udp_peer.h"
#include "testing/text_test_msg.h"
#include "base/mutex.h"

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

// The network kit's raw peer, speaking messages as well.
class RawPeer : public net_testing::RawUdpPeer {
 public:
  void SendMsg(const SockAddr& to, const JsonMsg& msg) const {
    Packet packet;
    ErrInfo written = msg.ToPacket(packet, false, 0);
    written.SetChecked();
    SendBytes(to, std::string(packet.Vector().begin(), packet.Vector().end()));
  }
  void Ack(const SockAddr& to, uint32_t msgId) const { SendMsg(to, JsonMsgAck(msgId)); }
  // The next datagram as a message (null when none arrived in time or it does not parse).
  std::shared_ptr<JsonMsg> ReceiveMsg(int timeoutMs = 10000, SockAddr* from = nullptr) const {
    auto bytes = Receive(timeoutMs, from);
    if (!bytes) return nullptr;
    Packet packet;
    packet.Append(bytes->data(), bytes->size());
    NoteFactory factory;
    return JsonMsg::FromPacket(packet, &factory, nullptr);
  }
};

using net_testing::FreeUdpLoopbackAddr;
inline SockAddr FreeLoopbackAddr() { return FreeUdpLoopbackAddr(); }
using Relay = net_testing::LossyRelay;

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
    os::MutexLock lock(mutex);
    return received.size();
  }
  // Received messages other than "ping".
  std::vector<std::shared_ptr<JsonMsg>> Notes() {
    os::MutexLock lock(mutex);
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
  os::Mutex mutex;
  std::condition_variable_any cv;
  std::vector<std::shared_ptr<JsonMsg>> sent;
  std::vector<std::pair<std::shared_ptr<JsonMsg>, SockAddr>> received;
  std::vector<std::wstring> errors;

 private:
  template <class F>
  void Add(F&& f) {
    {
      os::MutexLock lock(mutex);
      f();
    }
    cv.notify_all();
  }
};

}  // namespace Network::udp_testing
