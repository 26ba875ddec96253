#pragma once
// The RTP audio exchange with one network audio device: receive channels that share one timeline
// (their packets tick the targets) and send channels that share one numbering.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/err_info.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "base/thread_annotations.h"
#include "base_log/interval_histogram.h"
#include "base_log/period_gate.h"
#include "net/packet.h"
#include "net/sock_addr.h"
#include "rtp/rtp_io_info.h"
#include "rtp/rtp_packet.h"
#include "rtp/sync_source.h"

namespace Network {

class INetManager;
class RtpRecvChan;
class RtpSendChan;

// A channel's two socket addresses (receive: local; send: destinations) and its payload type
// (receive: 0 stands for two audio channels).
struct RtpRecvChanInfo : RtpTransportInfo {
  uint8_t PayloadType = 0;
};
struct RtpSendChanInfo : RtpTransportInfo {
  uint8_t PayloadType = 0;
};

struct RtpManagerInfo {
  uint32_t SampleFreq = 0;
  uint32_t PacketSmplSize = 0;
  uint32_t RecvBufferPackets = 9;
  uint32_t RecvDelayPackets = 5;
  std::vector<RtpRecvChanInfo> RecvChans;
  std::vector<RtpSendChanInfo> SendChans;
  bool AutoReopenSockets = false;

  ErrInfo IsValid() const;
};

// Optional hook on the send path: false sends the packets put into `out` instead of the packet.
class IRtpPacketFilter {
 public:
  virtual ~IRtpPacketFilter() = default;
  virtual bool Filter(const RtpPacket& packet, std::vector<RtpPacket>& out) = 0;
};

// Gets a receive channel's datagrams on the network thread.
class IRtpReceiver {
 public:
  virtual ~IRtpReceiver() = default;
  virtual void OnRtpPacket(RtpRecvChan* channel, std::unique_ptr<Packet> packet, const SockAddr& source) = 0;
};

class IRtpManager : public ISyncSource {
 public:
  virtual ErrInfo Init(const RtpManagerInfo& info) = 0;
  virtual ErrInfo Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsStarted() = 0;
  virtual uint32_t GetRecvChanCount() = 0;
  virtual uint32_t GetSendChanCount() = 0;
  virtual ErrInfo SetSendChanAddr(uint32_t channel, const SockAddr& address) = 0;
  virtual ErrInfo SetSendChanAddr2(uint32_t channel, const SockAddr& address) = 0;
  virtual ErrInfo SetPayloadType(uint32_t channel, uint8_t payloadType) = 0;
  // One packet (or none) per receive channel; advances the read position.
  virtual void GetRecvPackets(std::vector<std::shared_ptr<Packet>>& packets) = 0;
  // One packet per send channel, numbered alike; returns PacketSmplSize.
  virtual uint32_t SendPackets(const std::vector<std::shared_ptr<Packet>>& packets) = 0;
  virtual void SetPacketFilter(IRtpPacketFilter* filter) = 0;
  // Whether the channel's last take held a packet; false for an index out of range.
  virtual bool GetRecvChanState(uint32_t channel) = 0;
};

// Ticks come on the network thread that delivered the packet (one thread: the manager is given a
// network manager with a single service thread). Targets, the filter and the channel lists are
// changed by the owner only while no packet can arrive: targets before Init, channels in Init and
// Stop, which close the receive sockets (waiting for a callback in progress) before anything else.
class RtpManager final : public IRtpManager, public IRtpReceiver {
 public:
  RtpManager(const std::wstring& name, std::shared_ptr<INetManager> netManager);
  ~RtpManager() override;
  RtpManager(const RtpManager&) = delete;
  RtpManager& operator=(const RtpManager&) = delete;

  void AddTarget(ISyncTarget* target) override;
  ErrInfo DelTarget(ISyncTarget* target) override;
  ErrInfo Init(const RtpManagerInfo& info) override;
  ErrInfo Start() override;
  void Stop() override;
  bool IsStarted() override { return started_.load(); }
  uint32_t GetRecvChanCount() override { return static_cast<uint32_t>(recvChans_.size()); }
  uint32_t GetSendChanCount() override { return static_cast<uint32_t>(sendChans_.size()); }
  ErrInfo SetSendChanAddr(uint32_t channel, const SockAddr& address) override;
  ErrInfo SetSendChanAddr2(uint32_t channel, const SockAddr& address) override;
  ErrInfo SetPayloadType(uint32_t channel, uint8_t payloadType) override;
  void GetRecvPackets(std::vector<std::shared_ptr<Packet>>& packets) override EXCLUDES(recvLock_);
  uint32_t SendPackets(const std::vector<std::shared_ptr<Packet>>& packets) override;
  void SetPacketFilter(IRtpPacketFilter* filter) override { filter_ = filter; }
  bool GetRecvChanState(uint32_t channel) override;

  void OnRtpPacket(RtpRecvChan* channel, std::unique_ptr<Packet> packet, const SockAddr& source) override
      EXCLUDES(recvLock_);

  // Datagrams dropped for coming from a host other than the device's (its send addresses).
  uint64_t GetForeignDropCount() const { return foreignDrops_.load(); }
  const std::wstring& GetName() const { return name_; }
  // The settings of the last Init.
  const RtpManagerInfo& GetInfo() const { return info_; }
  // The current payload type of a send channel; 0 out of range.
  uint8_t GetSendChanPayloadType(uint32_t channel) const;

 private:
  ErrInfo SetSendAddr(uint32_t channel, int socket, const SockAddr& address);
  // The device's hosts from the send channels' addresses.
  void UpdateDeviceHosts() EXCLUDES(recvLock_);
  void StopRecvChans();
  void Log(int level, const std::wstring& text) const;

  const std::wstring name_;
  const std::shared_ptr<INetManager> netManager_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  RtpManagerInfo info_;
  std::vector<std::shared_ptr<RtpRecvChan>> recvChans_;
  std::vector<std::unique_ptr<RtpSendChan>> sendChans_;
  IRtpPacketFilter* filter_ = nullptr;
  std::set<ISyncTarget*> targets_;
  std::atomic<bool> started_{false};
  std::atomic<uint64_t> foreignDrops_{0};
  int64_t seqOut_ = 0;
  int64_t tsOut_ = 0;
  IntervalHistogram sendHistogram_;

  os::Mutex recvLock_;
  bool synced_ GUARDED_BY(recvLock_) = false;
  int64_t seqNumPos_ GUARDED_BY(recvLock_) = 0;
  int64_t seqNum_ GUARDED_BY(recvLock_) = 0;
  int64_t tsMax_ GUARDED_BY(recvLock_) = 0;
  std::vector<SockAddr> deviceHosts_ GUARDED_BY(recvLock_);
  IntervalHistogram recvHistogram_ GUARDED_BY(recvLock_);
  MinutePeriodGate minuteGate_ GUARDED_BY(recvLock_);
};

}  // namespace Network
