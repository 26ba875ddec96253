#pragma once
// One receive channel of an RTP manager: up to two sockets and a ring of packets indexed by the
// manager's receive timeline.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/process_log.h"
#include "net/packet.h"
#include "net/udp_sock.h"
#include "rtp/rtp_manager.h"

namespace Network {

struct RtpRecvChanInfoEx : RtpRecvChanInfo {
  IRtpReceiver* Receiver = nullptr;
  uint32_t RingSize = 9;
  uint32_t MaxDatagram = 1472;  // the sockets' receive size: a whole packet of the stream
};

class RtpRecvChan final : public IUdpReceiver, public std::enable_shared_from_this<RtpRecvChan> {
 public:
  static std::shared_ptr<RtpRecvChan> Create(const std::wstring& name, std::shared_ptr<INetManager> netManager,
                                             const RtpRecvChanInfoEx& info, bool autoReopenSockets);
  ~RtpRecvChan() override;

  // Opens the sockets; failures only reach the log.
  void Init();
  // Closes the sockets; once it returns no datagram of this channel is delivered.
  void Stop();

  // The ring is used under the manager's receive lock.
  void Store(uint64_t ahead, std::shared_ptr<Packet> packet);
  std::shared_ptr<Packet> PopPacket();
  bool IsPacketPresent() const { return packetPresent_; }

  void OnDataReceived(IUdpSock* socket, std::unique_ptr<Packet>&& packet, const SockAddr& sender) override;
  void OnError(IUdpSock* socket, ErrInfo err) override {}

  const std::wstring& GetName() const { return name_; }

 private:
  RtpRecvChan(const std::wstring& name, std::shared_ptr<INetManager> netManager, const RtpRecvChanInfoEx& info,
              bool autoReopenSockets);

  const std::wstring name_;
  const std::shared_ptr<INetManager> netManager_;
  const RtpRecvChanInfoEx info_;
  const bool autoReopenSockets_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  const bool streamLog_;
  std::shared_ptr<IUdpSock> sockets_[2];
  std::vector<std::shared_ptr<Packet>> ring_;
  uint32_t readPos_ = 0;
  bool packetPresent_ = false;
};

}  // namespace Network
