#pragma once
// What the PCM and compressed senders share: parameters, the UDP sockets or the packet pipe, the
// RTP numbering and the send step, and the sender metrics.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "base/sequence_checker.h"
#include "base/thread_annotations.h"
#include "net/packet.h"
#include "net/packet_pipe.h"
#include "net/udp_sock.h"
#include "rtp/rtp_audio_channels_renderer.h"
#include "rtp/rtp_audio_sender.h"
#include "rtp/rtp_audio_sender_metrics.h"

namespace Network {

// In the Channels scheme the pushes fill the channels renderer, and only the renderer's clock
// feeds the packetizer (PushRendered): one thread feeds the packetizer in every scheme.
class RtpAudioSenderBase : public IRtpAudioSender, public IRtpAudioChannelsSink, public RtpAudioSenderMetrics {
 public:
  // The clock paces the channels renderer of the Channels scheme.
  RtpAudioSenderBase(metrics::Registry& registry, const metrics::Labels& labels, const std::wstring& name,
                     std::shared_ptr<INetManager> netManager, cmn::Clock& clock = cmn::SystemClock());
  ~RtpAudioSenderBase() override;

  bool WriteStats(std::wostream& out) override;
  ErrInfo Init(const RtpAudioSenderParams& params) override;
  void Deinit() override;
  void PushChannels(const std::vector<float*>& channels, uint32_t frames) override;
  void Push(const media::AudioBuffer& buffer) override;
  // To the channels renderer of the Channels scheme; nothing without one.
  void PushChannel(const float* samples, uint32_t frames, uint32_t channel) override;
  // The channels renderer's block, on its clock thread.
  void PushRendered(const media::AudioBuffer& block) override;
  void HandOverPush() override { pushSequence_.Detach(); }

  const std::wstring& GetSenderName() const { return name_; }

 protected:
  // A zero-filled packet of that many bytes with the version and payload type set.
  virtual std::unique_ptr<Packet> CreatePacket(size_t bytes) = 0;
  virtual void DoPushChannels(const std::vector<float*>& channels, uint32_t frames) RUN_ON(pushSequence_) = 0;
  virtual void DoPush(const media::AudioBuffer& buffer) RUN_ON(pushSequence_) = 0;

  // Numbers the packet, sends it to the sockets or into the pipe and counts it.
  void SendPacket(std::unique_ptr<Packet> packet) EXCLUDES(sendMutex_);
  void AdvanceTimestamp(uint64_t frames) EXCLUDES(sendMutex_);
  // Microseconds of that many frames of the stream format; 0 without a rate.
  int64_t DurationUs(uint64_t frames) const;
  void Log(int level, const std::wstring& text) const;
  void LogAlways(const std::wstring& text) const;
  std::shared_ptr<IUdpSock> GetSocket(int index) const { return sockets_[index]; }

  const std::wstring name_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  const bool logOn_;
  RtpAudioSenderParams params_;
  // One pusher at a time; Init, Deinit and HandOverPush let the next pusher be another thread.
  os::SequenceChecker pushSequence_;

 private:
  void CloseSockets();
  void DropRenderer();
  void SendOne(std::unique_ptr<Packet> packet) REQUIRES(sendMutex_);

  const std::shared_ptr<INetManager> netManager_;
  cmn::Clock& clock_;
  metrics::Registry& registry_;
  const metrics::Labels labels_;
  // Channels scheme only; replaced by Init while nothing pushes.
  std::unique_ptr<IRtpAudioChannelsRenderer> channelsRenderer_;
  std::atomic<bool> ready_{false};
  os::Mutex sendMutex_;
  uint64_t packetCount_ GUARDED_BY(sendMutex_) = 0;
  uint64_t timestampPos_ GUARDED_BY(sendMutex_) = 0;
  uint32_t ssrc_ GUARDED_BY(sendMutex_) = 0;
  std::shared_ptr<IUdpSock> sockets_[2];
  std::shared_ptr<PacketPipe> pipe_;
};

}  // namespace Network
