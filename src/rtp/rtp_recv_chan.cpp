/*
 * Receives RTP datagrams on up to two UDP sockets and hands them to the receiver named in the
 * channel's info. Init opens the sockets and Stop closes them. Beside that path sits a ring of
 * packets: Store places one a number of steps ahead of the read position, and PopPacket takes the
 * next slot, filled or not. Arriving datagrams go to the receiver, not straight into the ring.
 */
#include "rtp_recv_chan.h"

#include "base/string_format.h"
#include "rtp/rtp_header.h"
#include "rtp_send_chan.h"

namespace Network {

namespace {

// On unless the stream "RtpStreams" is listed and switched off.
bool StreamLogOn(const std::shared_ptr<cmn::IProcessLog>& log) {
  return log && log->GetLogStreamState(L"RtpStreams") != 1;
}

}  // namespace

// Init hands out weak_from_this(), so the channel must be owned by a shared_ptr; the constructor
// could not do this, as no owner exists yet.
std::shared_ptr<RtpRecvChan> RtpRecvChan::Create(const std::wstring& name, std::shared_ptr<INetManager> netManager,
                                                 const RtpRecvChanInfoEx& info, bool autoReopenSockets) {
  return std::shared_ptr<RtpRecvChan>(new RtpRecvChan(name, std::move(netManager), info, autoReopenSockets));
}

// A RingSize of 0 becomes 1, since positions are taken modulo the ring size. Whether stream
// changes are logged is decided once, here.
RtpRecvChan::RtpRecvChan(const std::wstring& name, std::shared_ptr<INetManager> netManager,
                         const RtpRecvChanInfoEx& info, bool autoReopenSockets)
    : name_(name.empty() ? L"RtpRecvChan" : name),
      netManager_(std::move(netManager)),
      info_(info),
      autoReopenSockets_(autoReopenSockets),
      log_(cmn::GetProcessLog()),
      streamLog_(StreamLogOn(log_)),
      ring_(info.RingSize ? info.RingSize : 1) {}

RtpRecvChan::~RtpRecvChan() { Stop(); }

void RtpRecvChan::Init() {
  for (uint32_t k = 0; k < 2; ++k) {
    const SockAddr& address = k == 0 ? info_.IpAddress1 : info_.IpAddress2;
    if (!address.IsAddrSet()) continue;
    if (log_)
      log_->Write(2, StringFormat(L"RtpRecvChan \"%ls\": Init: RTP input #%u at %ls", name_.c_str(), k,
                                  address.ToString().c_str()));
    auto socket = MakeRtpChanSocket(netManager_, autoReopenSockets_);
    if (!socket) continue;
    UdpSockParams params;
    params.RecvAddr = address;
    params.RecvPacketSize = info_.MaxDatagram;
    params.RecvBufferSize = kRtpRecvBufferSize;
    // A weak reference, so the sockets do not keep the channel alive.
    params.Receiver = weak_from_this();
    // Stored before Open is tried, so Stop closes the socket even after a failed Open.
    sockets_[k] = socket;
    // A failure reaches the log through the dropped value.
    ErrInfo opened = socket->Open(params);
  }
}

// Clearing each socket lets the destructor call this again after an explicit Stop without closing
// twice.
void RtpRecvChan::Stop() {
  for (uint32_t k = 0; k < 2; ++k) {
    if (!sockets_[k]) continue;
    if (log_)
      log_->Write(2, StringFormat(L"RtpRecvChan \"%ls\": Stop: RTP input #%u at %ls", name_.c_str(), k,
                                  sockets_[k]->GetRecvAddr().ToString().c_str()));
    sockets_[k]->Close();
    sockets_[k].reset();
  }
}

// An ahead of 0 is the slot PopPacket reads next. With 4 slots, readPos_ 3 and ahead 2, the packet
// goes to slot (3 + 2) % 4 = 1 and replaces what was there; an ahead of 4 or more would wrap onto
// a nearer slot.
void RtpRecvChan::Store(uint64_t ahead, std::shared_ptr<Packet> packet) {
  ring_[(readPos_ + ahead) % ring_.size()] = std::move(packet);
}

// An empty slot returns null but still advances the position, so a missing packet uses up its
// turn. The log gets a line when presence changes, not for each packet.
std::shared_ptr<Packet> RtpRecvChan::PopPacket() {
  std::shared_ptr<Packet> packet = std::move(ring_[readPos_]);
  ring_[readPos_].reset();
  readPos_ = (readPos_ + 1) % static_cast<uint32_t>(ring_.size());
  const bool present = packet != nullptr;
  if (present != packetPresent_) {
    packetPresent_ = present;
    if (streamLog_ && log_) log_->Write(2, name_ + (present ? L": Stream OK" : L": Stream ERROR"));
  }
  return packet;
}

void RtpRecvChan::OnDataReceived(IUdpSock*, std::unique_ptr<Packet>&& packet, const SockAddr& sender) {
  // Shorter than a header: not RTP.
  if (!packet || packet->Size() < kRtpHeaderSize || !info_.Receiver) return;
  info_.Receiver->OnRtpPacket(this, std::move(packet), sender);
}

}  // namespace Network
