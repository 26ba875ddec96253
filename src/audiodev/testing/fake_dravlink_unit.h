#pragma once
// A network audio unit for tests on 127.0.0.1: its control side speaks the unit messages over the
// same JSON-over-UDP transport (every message acknowledged), its audio side is a raw datagram peer
// on the same host that sends and receives stereo L16 RTP.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audiodev/json_msg_asio_driver.h"
#include "base/mutex.h"
#include "json_transport/json_udp_connect.h"
#include "net/net_manager.h"
#include "net_testing/udp_peer.h"

namespace audiodev_testing {

class FakeDravlinkUnit : public Network::IJsonUdpReceiver {
 public:
  // What the unit answers; changed by the test under Lock() or before the client connects.
  struct Answers {
    Network::JsonMsgDevInfo devInfo;
    Network::JsonMsgState state;
    bool bypass = false;
    std::vector<int32_t> fmFreq;
    Network::JsonMsgFmQuality fmQuality;
    Network::JsonMsgRdsData rdsData;
    // Requests acknowledged but never answered, by name.
    std::set<std::wstring> silent;
  };

  // A VQ262 unit "unit-1" with 2 inputs, 1 output at 48000 Hz whose rtp_port is the RTP peer's.
  FakeDravlinkUnit();
  // Bound at the given address and port.
  explicit FakeDravlinkUnit(const Network::SockAddr& control);
  ~FakeDravlinkUnit() override;

  Network::SockAddr ControlAddr() const { return control_; }
  uint16_t ControlPort() const { return control_.GetPort(); }
  Network::net_testing::RawUdpPeer& Rtp() { return rtp_; }

  // Runs f with the answers locked.
  template <class F>
  void Change(F&& f) {
    os::MutexLock lock(mutex_);
    f(answers_);
  }

  // Received messages (acks and pings excluded), in order.
  std::vector<std::shared_ptr<Network::JsonMsg>> Received();
  std::vector<std::wstring> ReceivedNames();
  // Waits (bounded) until `count` messages of that name arrived; the last of them, or null.
  std::shared_ptr<Network::JsonMsg> WaitFor(const std::wstring& name, size_t count = 1,
                                            std::chrono::milliseconds limit = std::chrono::seconds(20));
  size_t Count(const std::wstring& name);
  // Own messages the client's transport acknowledged.
  uint32_t Acked() const { return connection_->GetStatistics().msgAcked; }

  // Sends a message to the client that spoke last (acknowledged delivery).
  void SendToClient(std::shared_ptr<Network::JsonMsg> msg);
  Network::SockAddr ClientAddr();

  // One stereo L16 packet of 192 frames, every sample `value` (left) and -`value` (right).
  static std::string AudioPacket(uint8_t payloadType, uint16_t seq, uint32_t timestamp, float value,
                                 uint32_t frames = 192);

  // IJsonUdpReceiver: the unit connection's worker.
  void OnMsgSent(Network::IJsonUdpManager*, const std::shared_ptr<Network::JsonMsg>&) override {}
  void OnMsgReceived(Network::IJsonUdpManager* sender, const std::shared_ptr<Network::JsonMsg>& msg,
                     const Network::SockAddr& from) override;
  void OnError(Network::IJsonUdpManager*, ErrInfo err) override { err.SetChecked(); }

 private:
  std::shared_ptr<Network::JsonMsg> Answer(const Network::JsonMsg& msg) REQUIRES(mutex_);

  os::Mutex mutex_;
  os::ConditionVariable changed_;
  Answers answers_ GUARDED_BY(mutex_);
  std::vector<std::shared_ptr<Network::JsonMsg>> received_ GUARDED_BY(mutex_);
  Network::SockAddr client_ GUARDED_BY(mutex_);

  Network::SockAddr control_;
  // On the control address's host: the client takes RTP from the unit's address only.
  Network::net_testing::RawUdpPeer rtp_;
  std::shared_ptr<Network::INetManager> net_;
  std::shared_ptr<Network::JsonUdpConnect> connection_;
};

}  // namespace audiodev_testing
