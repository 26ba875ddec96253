/*
 * Keeps up to two UDP sockets in step with two destination addresses and sends each packet over
 * the sockets that exist at that moment. Opening, redirecting and closing all go through
 * SetSendAddr, which the constructor calls with the configured addresses and the destructor with
 * unset ones. No lock is taken here, so the caller has to keep address changes and sends apart.
 */
#include "rtp_send_chan.h"

#include "base/string_format.h"
#include "net/net_interfaces.h"
#include "net/udp_sock_auto.h"

namespace Network {

std::shared_ptr<IUdpSock> MakeRtpChanSocket(const std::shared_ptr<INetManager>& netManager, bool autoReopen) {
  if (!netManager) return nullptr;
  if (autoReopen) return UdpSockAuto::Create(netManager);
  return netManager->CreateUdpSock();
}

RtpSendChan::RtpSendChan(const std::wstring& name, std::shared_ptr<INetManager> netManager,
                         const RtpSendChanInfo& info, bool autoReopenSockets)
    : name_(name.empty() ? L"RtpSendChan" : name),
      netManager_(std::move(netManager)),
      info_(info),
      autoReopenSockets_(autoReopenSockets),
      log_(cmn::GetProcessLog()) {
  // Results reach the log through the dropped values.
  ErrInfo first = SetSendAddr(0, info.IpAddress1);
  // An unset address leaves its slot empty, so a channel given one address runs with one socket.
  ErrInfo second = SetSendAddr(1, info.IpAddress2);
}

RtpSendChan::~RtpSendChan() {
  ErrInfo first = SetSendAddr(0, SockAddr());
  ErrInfo second = SetSendAddr(1, SockAddr());
}

ErrInfo RtpSendChan::SetSendAddr(uint32_t k, const SockAddr& address) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpSendChan::SetSendAddr");
  // This check must come before the address is stored, because the choice below would put any
  // index other than 0 into IpAddress2.
  if (k >= 2) return result.SetErrorText(L"Invalid socket index");
  (k == 0 ? info_.IpAddress1 : info_.IpAddress2) = address;
  if (!address.IsAddrSet()) {
    if (sockets_[k]) sockets_[k]->Close();
    sockets_[k].reset();
    return result;
  }
  if (log_)
    log_->Write(2, StringFormat(L"RtpSendChan \"%ls\": Init: RTP output #%u to %ls", name_.c_str(), k,
                                address.ToString().c_str()));
  // A socket already in the slot is kept and only gets the new destination.
  if (sockets_[k]) return sockets_[k]->SetSendAddr(address);
  sockets_[k] = MakeRtpChanSocket(netManager_, autoReopenSockets_);
  if (!sockets_[k]) return result.SetErrorText(L"Can not create a socket");
  UdpSockParams params;
  params.SendAddr = address;
  return sockets_[k]->Open(params);
}

ErrInfo RtpSendChan::Send(const std::shared_ptr<Packet>& packet) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpSendChan::Send");
  if (!packet) return result.SetErrorText(L"Can not send empty packet");
  for (auto& socket : sockets_) {
    if (!socket) continue;
    // The result of each socket stays out of the returned one, so a failure on the first does not
    // keep the packet from the second.
    ErrInfo sent = socket->Send(packet->Data(), packet->Size(), SockAddr());
  }
  return result;
}

}  // namespace Network
