/*
 * Runs a set of RTP send and receive channels on one packet clock. Init builds the channels from a
 * RtpManagerInfo; from then on each received packet enters through OnRtpPacket, which places it in
 * a window of sequence numbers and notifies the sync targets when the RTP time moves on.
 * GetRecvPackets takes one packet per channel and moves that window by one, and SendPackets stamps
 * and sends one packet per channel. The window position, the clock state and the list of accepted
 * hosts are shared between arriving packets and readers under recvLock_.
 */
#include "rtp/rtp_manager.h"

#include <algorithm>
#include <cinttypes>

#include "base/string_format.h"
#include "base/time_utils.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"
#include "rtp_recv_chan.h"
#include "rtp_send_chan.h"

namespace Network {

ErrInfo RtpManagerInfo::IsValid() const {
  ErrInfo result = ERR_INFO_HERE("Network::RtpManagerInfo::IsValid");
  if (SampleFreq == 0) return result.SetErrorText(L"SampleFreq con not be 0");
  if (PacketSmplSize == 0) return result.SetErrorText(L"PacketSmplSize rate con not be 0");
  return result;
}

// The histogram names are built from name_, so name_ has to be declared before both histograms in
// the class: members are initialised in declaration order, not in the order written here.
RtpManager::RtpManager(const std::wstring& name, std::shared_ptr<INetManager> netManager)
    : name_(name.empty() ? L"RtpManager" : name),
      netManager_(std::move(netManager)),
      log_(cmn::GetProcessLog()),
      sendHistogram_(StringFormat(L"%ls.Send", name_.c_str())),
      recvHistogram_(StringFormat(L"%ls.Recv", name_.c_str())) {
  // The histograms are fed raw performance counter values, so their range is given in ticks of
  // that counter.
  const auto frequency = static_cast<int64_t>(cmn::GetPerfFrequency());
  sendHistogram_.Init(false, 1, frequency, 1000, 0, 50);
  {
    os::MutexLock lock(recvLock_);
    recvHistogram_.Init(false, 1, frequency, 1000, 0, 50);
  }
  Log(1, StringFormat(L"RtpManager \"%ls\": Created", name_.c_str()));
}

// The channels hold this object as their Receiver, so they are stopped before the lists and the
// other members go away.
RtpManager::~RtpManager() {
  StopRecvChans();
  recvChans_.clear();
  sendChans_.clear();
  Log(1, StringFormat(L"RtpManager \"%ls\": Destroyed", name_.c_str()));
}

void RtpManager::Log(int level, const std::wstring& text) const {
  if (log_) log_->Write(level, text);
}

// Keeps the bare pointer without owning it: a target has to stay alive until DelTarget has removed
// it or the manager is gone.
void RtpManager::AddTarget(ISyncTarget* target) { targets_.insert(target); }

ErrInfo RtpManager::DelTarget(ISyncTarget* target) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpManager::DelTarget");
  if (targets_.erase(target) == 0) result.SetErrorText(L"Sync target not found");
  return result;
}

void RtpManager::StopRecvChans() {
  for (auto& channel : recvChans_) channel->Stop();
}

ErrInfo RtpManager::Init(const RtpManagerInfo& info) {
  // Checked before anything is torn down, so a refused info leaves the running channels and the
  // old info_ as they were.
  ErrInfo result = info.IsValid();
  if (!result.IsOk()) return result;
  // The old receive sockets close first: after that no tick can use the channel lists.
  StopRecvChans();
  recvChans_.clear();
  info_ = info;
  Log(1, StringFormat(L"RtpManager \"%ls\": Init: FS = %u Packet samples = %u", name_.c_str(), info_.SampleFreq,
                      info_.PacketSmplSize));
  sendChans_.clear();
  for (size_t i = 0; i < info_.SendChans.size(); ++i)
    sendChans_.push_back(std::make_unique<RtpSendChan>(StringFormat(L"%ls.Send[%d]", name_.c_str(), int(i)),
                                                       netManager_, info_.SendChans[i], info_.AutoReopenSockets));
  // Done before the receive channels are initialised, so the first packet already meets the new
  // host list.
  UpdateDeviceHosts();
  for (size_t i = 0; i < info_.RecvChans.size(); ++i) {
    RtpRecvChanInfoEx ex;
    // Copies the configured base part; the fields that the Ex type adds are filled in below.
    static_cast<RtpRecvChanInfo&>(ex) = info_.RecvChans[i];
    ex.Receiver = this;
    ex.RingSize = info_.RecvBufferPackets;
    // Payload type 0 carries two channels; 24-bit samples are the widest.
    const uint8_t type = ex.PayloadType;
    uint64_t frameBytes = uint64_t{GetRtpPayloadSampleBytes(type)} * GetRtpPayloadChannels(type);
    // A payload type without a fixed layout yields 0 bytes; the widest case, two channels of 3
    // bytes, is assumed so that a packet is not cut short.
    if (frameBytes == 0) frameBytes = 2 * 3;
    // The buffer holds a full packet, but at least kRtpMaxDatagramSize and at most 65535 bytes.
    // With 6-byte frames, 480 samples need 12 + 2880 = 2892 bytes, while 16000 samples would need
    // 96012 and get 65535. The product is 64 bits wide, so a large PacketSmplSize cannot wrap it.
    ex.MaxDatagram = static_cast<uint32_t>(
        std::min<uint64_t>(65535, std::max<uint64_t>(kRtpMaxDatagramSize, kRtpHeaderSize + frameBytes * info_.PacketSmplSize)));
    auto channel = RtpRecvChan::Create(StringFormat(L"%ls.Recv[%d]", name_.c_str(), int(i)), netManager_, ex,
                                       info_.AutoReopenSockets);
    recvChans_.push_back(channel);
  }
  // A second loop, so that recvChans_ has its final size before any channel starts; a target
  // called from OnRtpPacket may already read the list.
  for (auto& channel : recvChans_) channel->Init();
  return result;
}

ErrInfo RtpManager::Start() {
  started_.store(true);
  Log(1, StringFormat(L"RtpManager \"%ls\": Started", name_.c_str()));
  return ERR_INFO_HERE("Network::RtpManager::Start");
}

// Also drops the channels, so Start alone does not bring them back: Init has to run again. The
// receive side is stopped before its list is cleared, and the histograms are written out last,
// when no channel adds to them.
void RtpManager::Stop() {
  started_.store(false);
  StopRecvChans();
  recvChans_.clear();
  sendChans_.clear();
  Log(1, StringFormat(L"RtpManager \"%ls\": Stopped", name_.c_str()));
  sendHistogram_.LogAndReset();
  os::MutexLock lock(recvLock_);
  recvHistogram_.LogAndReset();
}

// Collects the hosts this side sends to; OnRtpPacket then accepts packets from these hosts alone.
// With no send address set the list is empty and every source is accepted. The list is built
// outside the lock and swapped in under it, which keeps the lock short.
void RtpManager::UpdateDeviceHosts() {
  std::vector<SockAddr> hosts;
  for (const auto& channel : sendChans_) {
    for (SockAddr address : {channel->GetInfo().IpAddress1, channel->GetInfo().IpAddress2}) {
      if (!address.IsAddrSet()) continue;
      address.In().sin_port = 0;
      hosts.push_back(address);
    }
  }
  os::MutexLock lock(recvLock_);
  deviceHosts_ = std::move(hosts);
}

// Socket 0 is the channel's first address and 1 its second. The host list is rebuilt after each
// change, otherwise replies from the new host would be dropped as foreign.
ErrInfo RtpManager::SetSendAddr(uint32_t channel, int socket, const SockAddr& address) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpManager::SetSendChanAddr");
  if (channel >= sendChans_.size()) return result.SetErrorText(L"Incorrect channel index");
  result = sendChans_[channel]->SetSendAddr(static_cast<uint32_t>(socket), address);
  UpdateDeviceHosts();
  return result;
}

ErrInfo RtpManager::SetSendChanAddr(uint32_t channel, const SockAddr& address) {
  return SetSendAddr(channel, 0, address);
}

ErrInfo RtpManager::SetSendChanAddr2(uint32_t channel, const SockAddr& address) {
  return SetSendAddr(channel, 1, address);
}

ErrInfo RtpManager::SetPayloadType(uint32_t channel, uint8_t payloadType) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpManager::SetPayloadType");
  if (channel >= sendChans_.size()) return result.SetErrorText(L"Incorrect channel index");
  sendChans_[channel]->GetInfo().PayloadType = payloadType;
  return result;
}

// Returns 0 for an unknown channel, which is also a real payload type, so the result cannot show
// that the index was wrong.
uint8_t RtpManager::GetSendChanPayloadType(uint32_t channel) const {
  return channel < sendChans_.size() ? sendChans_[channel]->GetInfo().PayloadType : 0;
}

bool RtpManager::GetRecvChanState(uint32_t channel) {
  if (channel >= recvChans_.size()) return false;
  os::MutexLock lock(recvLock_);
  return recvChans_[channel]->IsPacketPresent();
}

// Meant for one call per packet period: each call moves the window by one even when a channel had
// nothing to give. An empty slot leaves a null pointer, and packets ends up with one entry per
// channel.
void RtpManager::GetRecvPackets(std::vector<std::shared_ptr<Packet>>& packets) {
  os::MutexLock lock(recvLock_);
  packets.resize(recvChans_.size());
  for (size_t k = 0; k < recvChans_.size(); ++k) packets[k] = recvChans_[k]->PopPacket();
  ++seqNumPos_;
}

// Writes sequence number and timestamp into the caller's own packets. Null packets and those
// shorter than a header are skipped, and so are channels without an entry in packets.
uint32_t RtpManager::SendPackets(const std::vector<std::shared_ptr<Packet>>& packets) {
  sendHistogram_.AddTimestamp(static_cast<int64_t>(cmn::GetPerfCounter()));
  for (size_t j = 0; j < sendChans_.size() && j < packets.size(); ++j) {
    const std::shared_ptr<Packet>& packet = packets[j];
    if (!packet || packet->Size() < kRtpHeaderSize) continue;
    SetRtpSequence(packet->Data(), static_cast<uint16_t>(seqOut_));
    SetRtpTimestamp(packet->Data(), static_cast<uint32_t>(tsOut_));
    RtpSendChan& channel = *sendChans_[j];
    std::vector<RtpPacket> replaced;
    // A filter that returns false takes the packet over: what it put in replaced goes out instead,
    // which may be nothing at all.
    if (filter_ && !filter_->Filter(RtpPacket(packet), replaced)) {
      for (const RtpPacket& p : replaced) ErrInfo sent = channel.Send(p.GetPacket());
    } else if (channel.HasAddress()) {
      ErrInfo sent = channel.Send(packet);
    }
  }
  // Both counters advance once per call, whether or not something was sent, so all channels share
  // one numbering and a skipped packet shows up as a gap. The header gets the low bits: 65536 goes
  // out as 0.
  ++seqOut_;
  tsOut_ += info_.PacketSmplSize;
  return info_.PacketSmplSize;
}

// Takes ownership of the packet, which must hold at least a full RTP header because the fields are
// read without a size check.
void RtpManager::OnRtpPacket(RtpRecvChan* channel, std::unique_ptr<Packet> packet, const SockAddr& source) {
  const uint8_t* header = packet->Data();
  const uint16_t s = GetRtpSequence(header);
  const uint32_t t = GetRtpTimestamp(header);
  bool tickDue = true;
  int64_t position = 0;
  {
    os::MutexLock lock(recvLock_);
    if (!deviceHosts_.empty()) {
      bool known = false;
      for (const SockAddr& host : deviceHosts_) known |= host.In().sin_addr.s_addr == source.In().sin_addr.s_addr;
      if (!known) {
        foreignDrops_.fetch_add(1);
        return;
      }
    }
    int64_t e = 0;
    if (synced_) {
      // Extends the 16-bit number to 64 bits by taking the signed distance from the newest one.
      // With seqNum_ 65534, s = 1 gives a distance of 3 and e = 65537, while s = 65533 gives -1, a
      // late packet. The timestamp works the same way with 32 bits.
      e = seqNum_ + static_cast<int16_t>(static_cast<uint16_t>(s - static_cast<uint16_t>(seqNum_)));
      const int64_t u = tsMax_ + static_cast<int32_t>(static_cast<uint32_t>(t - static_cast<uint32_t>(tsMax_)));
      const int64_t oldSeqNum = seqNum_;
      if (e > seqNum_) {
        seqNum_ = e;
        recvHistogram_.AddTimestamp(static_cast<int64_t>(cmn::GetPerfCounter()));
        if (minuteGate_.IsNewPeriod())
          Log(3, StringFormat(L"STATISTICS: %ls: SeqNumPos=%" PRId64 L", SeqNum=%" PRId64 L", PosInBuf=%" PRId64,
                              name_.c_str(), seqNumPos_, seqNum_, e - seqNumPos_));
      }
      // Channels of one period carry the same timestamp, so the first packet of the period ticks
      // the targets and the others do not.
      tickDue = u > tsMax_;
      if (tickDue) tsMax_ = u;
      // Sync is lost when the reader has passed the newest packet or when this one lies beyond the
      // buffer. A single late packet does not break it, since seqNum_ keeps the highest number.
      if (seqNum_ < seqNumPos_ || e >= seqNumPos_ + int64_t{info_.RecvBufferPackets}) {
        synced_ = false;
        Log(0, StringFormat(L"%ls: RTP sync LOST: SeqNumPos=%" PRId64 L", SeqNum=%" PRId64 L", seq_num=%" PRId64
                            L", old_seq_num=%" PRId64 L", PosInBuf=%" PRId64,
                            name_.c_str(), seqNumPos_, seqNum_, e, oldSeqNum, e - seqNumPos_));
      }
    }
    // Not an else branch: the packet that broke the sync also starts the new one.
    if (!synced_) {
      // Position -1 tells the targets the timeline starts over; still under the lock.
      for (ISyncTarget* target : targets_) target->Sync(this, -1, info_.SampleFreq);
      e = s;
      seqNum_ = s;
      // Puts the reader RecvDelayPackets behind. With s = 100 and a delay of 5 the window starts
      // at 95 and the packet lands at position 5. With s = 2 it starts at -3, which is why the
      // positions are signed.
      seqNumPos_ = int64_t{s} - info_.RecvDelayPackets;
      tsMax_ = t;
      synced_ = true;
      Log(0, StringFormat(L"%ls: RTP sync LOCK: SeqNumPos=%" PRId64 L", SeqNum=%" PRId64 L", PosInBuf=%" PRId64,
                          name_.c_str(), seqNumPos_, seqNum_, int64_t{info_.RecvDelayPackets}));
    }
    // A packet outside the window is not stored and is freed on return.
    if (e >= seqNumPos_ && e < seqNumPos_ + int64_t{info_.RecvBufferPackets})
      channel->Store(static_cast<uint64_t>(e - seqNumPos_), std::shared_ptr<Packet>(std::move(packet)));
    // Copied under the lock, because another packet may move tsMax_ as soon as it is released.
    position = tsMax_;
  }
  if (!tickDue) return;
  // Called without the lock, so a target can fetch its data with GetRecvPackets, which takes
  // recvLock_ itself.
  for (ISyncTarget* target : targets_) target->Sync(this, position, info_.SampleFreq);
}

}  // namespace Network
