#pragma once
// One send channel of an RTP manager: up to two sockets, each with its destination.
#include <cstdint>
#include <memory>
#include <string>

#include "base/process_log.h"
#include "net/packet.h"
#include "net/udp_sock.h"
#include "rtp/rtp_manager.h"

namespace Network {

class RtpSendChan {
 public:
  RtpSendChan(const std::wstring& name, std::shared_ptr<INetManager> netManager, const RtpSendChanInfo& info,
              bool autoReopenSockets);
  virtual ~RtpSendChan();

  // An unset address closes socket k; a set one opens it or changes its destination.
  ErrInfo SetSendAddr(uint32_t socket, const SockAddr& address);
  // The packet on each open socket; errors only reach the log.
  ErrInfo Send(const std::shared_ptr<Packet>& packet);

  RtpSendChanInfo& GetInfo() { return info_; }
  const RtpSendChanInfo& GetInfo() const { return info_; }
  bool HasAddress() const { return info_.IpAddress1.IsAddrSet() || info_.IpAddress2.IsAddrSet(); }

 private:
  const std::wstring name_;
  const std::shared_ptr<INetManager> netManager_;
  RtpSendChanInfo info_;
  const bool autoReopenSockets_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  std::shared_ptr<IUdpSock> sockets_[2];
};

// A plain socket of the network manager, or a self-reopening one.
std::shared_ptr<IUdpSock> MakeRtpChanSocket(const std::shared_ptr<INetManager>& netManager, bool autoReopen);

}  // namespace Network
