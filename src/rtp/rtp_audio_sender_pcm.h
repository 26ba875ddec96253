#pragma once
// Linear PCM over RTP: the captured audio is cut into packets of the configured length (at most
// the transport's payload) and sent as soon as a packet is full.
#include <memory>

#include "rtp_audio_packetizer_pcm.h"
#include "rtp_audio_sender_base.h"

namespace Network {

class RtpAudioSenderPcm : public RtpAudioSenderBase {
 public:
  using RtpAudioSenderBase::RtpAudioSenderBase;
  ~RtpAudioSenderPcm() override;

  ErrInfo Init(const RtpAudioSenderParams& params) override;

 protected:
  std::unique_ptr<Packet> CreatePacket(size_t bytes) override;
  void DoPushChannels(const std::vector<float*>& channels, uint32_t frames) override RUN_ON(pushSequence_);
  void DoPush(const media::AudioBuffer& buffer) override RUN_ON(pushSequence_);

 private:
  // Drops a partly filled packet of the previous parameters; pushing has stopped (the caller's rule).
  void DropPartialPacket() NO_THREAD_SAFETY_ANALYSIS;
  // Writes n frames through `write` (packetizer, frames wanted, source offset) -> frames written.
  template <class Write>
  void Packetize(int64_t n, Write&& write) RUN_ON(pushSequence_);

  // The packet being filled and its packetizer; none between packets.
  std::unique_ptr<Packet> packet_ GUARDED_BY(pushSequence_);
  std::unique_ptr<RtpAudioPacketizerPcm> packetizer_ GUARDED_BY(pushSequence_);
  // A write took nothing; logged once until a write takes frames again.
  bool stalled_ GUARDED_BY(pushSequence_) = false;
};

}  // namespace Network
