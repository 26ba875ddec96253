#pragma once
// A network audio device's audio exchange: an RTP manager plus the conversion between its packets
// and per-channel float buffers, ticked by the arrival of the device's stream.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rtp/rtp_manager.h"

namespace Network {

// Buffers: one pointer per audio channel, all channels of the first RTP channel first; an empty
// pointer is a channel the caller does not use. Each holds `frames` samples at full scale 1.0.
class IRtpAudio {
 public:
  virtual ~IRtpAudio() = default;
  virtual void RecvAudio(const std::vector<float*>& buffers, uint32_t frames) = 0;
  virtual void SendAudio(const std::vector<float*>& buffers, uint32_t frames) = 0;
};

class IRtpAudioManager : public IRtpManager, public IRtpAudio {};

// Ticks are passed on to its own targets, position -1 included, on the network thread.
class RtpAudioManager final : public IRtpAudioManager, public ISyncTarget {
 public:
  RtpAudioManager(const std::wstring& name, std::shared_ptr<INetManager> netManager);
  ~RtpAudioManager() override;

  void AddTarget(ISyncTarget* target) override { targets_.insert(target); }
  ErrInfo DelTarget(ISyncTarget* target) override;
  ErrInfo Init(const RtpManagerInfo& info) override { return manager_->Init(info); }
  ErrInfo Start() override { return manager_->Start(); }
  void Stop() override { manager_->Stop(); }
  bool IsStarted() override { return manager_->IsStarted(); }
  uint32_t GetRecvChanCount() override { return manager_->GetRecvChanCount(); }
  uint32_t GetSendChanCount() override { return manager_->GetSendChanCount(); }
  ErrInfo SetSendChanAddr(uint32_t channel, const SockAddr& address) override {
    return manager_->SetSendChanAddr(channel, address);
  }
  ErrInfo SetSendChanAddr2(uint32_t channel, const SockAddr& address) override {
    return manager_->SetSendChanAddr2(channel, address);
  }
  ErrInfo SetPayloadType(uint32_t channel, uint8_t payloadType) override {
    return manager_->SetPayloadType(channel, payloadType);
  }
  void GetRecvPackets(std::vector<std::shared_ptr<Packet>>& packets) override { manager_->GetRecvPackets(packets); }
  uint32_t SendPackets(const std::vector<std::shared_ptr<Packet>>& packets) override {
    return manager_->SendPackets(packets);
  }
  void SetPacketFilter(IRtpPacketFilter* filter) override { manager_->SetPacketFilter(filter); }
  bool GetRecvChanState(uint32_t channel) override { return manager_->GetRecvChanState(channel); }

  void RecvAudio(const std::vector<float*>& buffers, uint32_t frames) override;
  void SendAudio(const std::vector<float*>& buffers, uint32_t frames) override;
  void Sync(ISyncSource* source, int64_t position, uint32_t rate) override;

  RtpManager& GetChannelManager() { return *manager_; }

 private:
  std::set<ISyncTarget*> targets_;
  // Reused by every tick.
  std::vector<std::shared_ptr<Packet>> received_;
  std::vector<std::shared_ptr<Packet>> sending_;
  // Last: destroyed first, closing the sockets before the members its ticks use go.
  const std::shared_ptr<RtpManager> manager_;
};

std::unique_ptr<IRtpAudioManager> CreateRtpAudioManager(const std::wstring& name,
                                                        std::shared_ptr<INetManager> netManager);

}  // namespace Network
