/*
 * Carries audio between a device's mono float buffers and the RTP packets of an inner RtpManager.
 * That manager ticks this object through Sync, which passes the tick to its own targets, and a
 * target may call RecvAudio and SendAudio from inside it. Buffers run channel after channel, each
 * RTP channel taking as many as its payload type carries.
 */
#include "rtp/rtp_audio_manager.h"

#include <algorithm>

#include "base/time_utils.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"

namespace Network {

namespace {

// Type 0 counts as stereo, so two such channels need four buffers.
uint32_t RecvChannels(uint8_t payloadType) {
  return payloadType == 0 ? 2 : GetRtpPayloadChannels(payloadType);
}

void Zero(float* buffer, uint32_t frames) {
  if (buffer) std::fill(buffer, buffer + frames, 0.0f);
}

}  // namespace

RtpAudioManager::RtpAudioManager(const std::wstring& name, std::shared_ptr<INetManager> netManager)
    : manager_(std::make_shared<RtpManager>(name, std::move(netManager))) {
  manager_->AddTarget(this);
}

RtpAudioManager::~RtpAudioManager() = default;

ErrInfo RtpAudioManager::DelTarget(ISyncTarget* target) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpAudioManager::DelTarget");
  if (targets_.erase(target) == 0) result.SetErrorText(L"Sync target not found");
  return result;
}

// Targets see this object as the source, not the inner manager.
void RtpAudioManager::Sync(ISyncSource*, int64_t position, uint32_t rate) {
  for (ISyncTarget* target : targets_) target->Sync(this, position, rate);
}

void RtpAudioManager::RecvAudio(const std::vector<float*>& buffers, uint32_t frames) {
  ScopedDuration duration(L"RtpAudioManager::RecvAudio");
  // Taken before any check: a call with the wrong buffer count still uses up one slot per channel.
  manager_->GetRecvPackets(received_);
  const std::vector<RtpRecvChanInfo>& channels = manager_->GetInfo().RecvChans;
  if (received_.size() != manager_->GetRecvChanCount() || received_.empty() || channels.size() != received_.size())
    return;
  size_t wanted = 0;
  for (const RtpRecvChanInfo& channel : channels) wanted += RecvChannels(channel.PayloadType);
  if (wanted != buffers.size()) return;
  size_t next = 0;
  // A packet of the wrong shape silences its own and the later buffers rather than leaving the
  // previous tick's audio in them.
  bool broken = false;
  for (size_t k = 0; k < channels.size(); ++k) {
    const uint32_t count = RecvChannels(channels[k].PayloadType);
    const Packet* packet = received_[k].get();
    // Once set, broken stays set: with two stereo channels, a bad second packet zeroes buffers 2
    // and 3 but leaves 0 and 1 intact. A missing packet silences just its own buffers.
    if (!broken && packet) {
      const uint32_t own = GetRtpPayloadChannels(GetRtpPacketPayloadType(packet->Data()));
      broken = own != count || GetRtpPacketFrames(*packet) != frames;
    }
    for (uint32_t c = 0; c < count; ++c, ++next) {
      float* buffer = buffers[next];
      // A null buffer is skipped, yet next still advances, so later buffers keep their places.
      if (!buffer) continue;
      if (broken || !packet)
        Zero(buffer, frames);
      else
        ReadRtpPcmChannel(*packet, buffer, c, 1, 0, frames);
    }
  }
}

void RtpAudioManager::SendAudio(const std::vector<float*>& buffers, uint32_t frames) {
  const uint32_t channels = manager_->GetSendChanCount();
  size_t wanted = 0;
  for (uint32_t j = 0; j < channels; ++j) wanted += GetRtpPayloadChannels(manager_->GetSendChanPayloadType(j));
  // Returning before SendPackets leaves the sequence numbering untouched.
  if (wanted != buffers.size()) return;
  sending_.resize(channels);
  size_t next = 0;
  for (uint32_t j = 0; j < channels; ++j) {
    const uint8_t type = manager_->GetSendChanPayloadType(j);
    const uint32_t count = GetRtpPayloadChannels(type);
    std::shared_ptr<Packet> packet = CreateRtpPcmPacket(type, frames);
    for (uint32_t c = 0; c < count; ++c, ++next) {
      if (!packet) continue;
      // A null buffer goes out as silence, so the packet keeps its full channel count.
      if (buffers[next])
        WriteRtpPcmChannel(*packet, buffers[next], c, 1, 0, frames);
      else
        SilenceRtpPcmChannel(*packet, c, 0, frames);
    }
    sending_[j] = std::move(packet);
  }
  manager_->SendPackets(sending_);
}

std::unique_ptr<IRtpAudioManager> CreateRtpAudioManager(const std::wstring& name,
                                                        std::shared_ptr<INetManager> netManager) {
  return std::make_unique<RtpAudioManager>(name, std::move(netManager));
}

}  // namespace Network
