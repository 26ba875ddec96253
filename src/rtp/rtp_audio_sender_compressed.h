#pragma once
// Compressed audio over RTP: frame cutter -> synchronous encoder -> one packet per encoded frame,
// or fragments when a frame does not fit into one UDP datagram.
#include <cstdint>
#include <memory>

#include "media/audio_codec_sync.h"
#include "media/audio_partitioner_pcm.h"
#include "rtp_audio_sender_base.h"

namespace Network {

class RtpAudioSenderCompressed : public RtpAudioSenderBase {
 public:
  using RtpAudioSenderBase::RtpAudioSenderBase;
  ~RtpAudioSenderCompressed() override;

  ErrInfo Init(const RtpAudioSenderParams& params) override;
  void Deinit() override;

 protected:
  std::unique_ptr<Packet> CreatePacket(size_t bytes) override;
  void DoPushChannels(const std::vector<float*>& channels, uint32_t frames) override RUN_ON(pushSequence_);
  void DoPush(const media::AudioBuffer& buffer) override RUN_ON(pushSequence_);
  // The encoder for a codec type; tests substitute their own.
  virtual std::shared_ptr<media::IAudioStreamEncoderSync> MakeEncoder(int32_t codecType);

  ErrInfo _initEncoder(const media::AudioFormat& format);

 private:
  // From the frame cutter: one full frame of float PCM.
  void EncodeFrame(const media::AudioBuffer& frame, media::SampleCounter offset) EXCLUDES(encodeMutex_);
  // From the encoder: one encoded frame covering `frames` sample frames.
  void SendFrame(const uint8_t* data, uint64_t bytes, int64_t frames);
  void ReleaseChain();

  // An encode failure was logged; again only after an encode succeeded.
  bool encodeFailing_ GUARDED_BY(encodeMutex_) = false;

  os::Mutex encodeMutex_;  // taken before the send mutex
  std::shared_ptr<media::IAudioStreamEncoderSync> encoder_;
  std::unique_ptr<media::AudioPartitionerPcm> cutter_;
  media::AudioBufferHandle output_ GUARDED_BY(encodeMutex_);
};

}  // namespace Network
