#pragma once
// Receives one RTP audio stream from up to two UDP sockets or a packet pipe of the TCP link:
// filters it by payload type (and by host when peers are named), reorders it, joins fragments or
// fills losses, decodes it and pushes the samples into a stretch buffer that the playback side
// pulls. Reports the stream as OK while packets come and in error after a second without one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/err_info.h"
#include "base/mutex.h"
#include "base/process_log.h"
#include "base/thread_annotations.h"
#include "core/metrics_labels.h"
#include "json_transport/json_msg.h"
#include "media/audio_buffer.h"
#include "media/audio_codec_sync.h"
#include "net/packet.h"
#include "net/packet_pipe.h"
#include "net/udp_sock.h"
#include "rtp/rtp_audio_packet_renderer.h"
#include "rtp/rtp_audio_receiver_metrics.h"
#include "rtp/rtp_audio_stats_source.h"
#include "rtp/rtp_in_queue.h"
#include "rtp/rtp_stretch_buffer_metrics.h"
#include "rtp/rtp_stretch_receiver_params.h"
#include "rtp/sync_source.h"
#include "rtp/sync_stretch_buffer.h"

namespace Network {

class INetManager;

enum RtpStretchReceiverEvent : int { StreamError = 0, StreamOk = 1 };

class IRtpAudioReceiver : public IRtpAudioStatsSource {
 public:
  ~IRtpAudioReceiver() override = default;
  virtual ErrInfo Init(const RtpStretchReceiverParams& params) = 0;
  virtual void Deinit() = 0;
  virtual bool IsStreamOk() = 0;
  virtual void Pull(media::AudioBuffer& buffer) = 0;
  virtual void PullPlanar(float* const* channels, const media::SampleCounter& frames) = 0;
  virtual void PullChannel(float* dst, const media::SampleCounter& frames, uint32_t channel) = 0;
};

// Threads: packets arrive on the delivering thread (the network manager's, or the pipe pusher's),
// pulls come from the playback thread, Init, Deinit and WriteStats from the owner's. Init runs once
// per object. Sync targets are ticked with the target lock held: a target must not add or remove
// targets from its Sync.
class RtpStretchReceiver final : public IRtpAudioReceiver,
                                 public RtpAudioReceiverMetrics,
                                 public IUdpReceiver,
                                 public ISyncSource,
                                 public IPacketPipeReceiver,
                                 public std::enable_shared_from_this<RtpStretchReceiver> {
 public:
  using StreamCallback = std::function<void(RtpStretchReceiverEvent)>;
  using QueueObserver = std::function<void(RtpInQueueEvent)>;
  enum StreamState : int32_t { StreamStateNone = 0, StreamStateError = 1, StreamStateOk = 2 };
  static constexpr std::chrono::seconds kStreamTimeout{1};

  // The clock times the stream time-out; it must outlive the receiver.
  static std::shared_ptr<RtpStretchReceiver> Create(metrics::Registry& registry, const metrics::Labels& labels,
                                                    const ComponentInfo& info, std::shared_ptr<INetManager> manager,
                                                    cmn::Clock& clock = cmn::SystemClock());
  ~RtpStretchReceiver() override;

  ErrInfo Init(const RtpStretchReceiverParams& params) override;
  // Closes the sockets and leaves the pipe; no packet is delivered once it returns.
  void Deinit() override;
  bool IsStreamOk() override;
  void Pull(media::AudioBuffer& buffer) override;
  void PullPlanar(float* const* channels, const media::SampleCounter& frames) override;
  void PullChannel(float* dst, const media::SampleCounter& frames, uint32_t channel) override;
  bool WriteStats(std::wostream& out) override;
  void OnSyncError();
  // The stretch buffer's ratio; 1.0 without one.
  double GetStretchRatio();

  void AddTarget(ISyncTarget* target) override EXCLUDES(targetsMutex_);
  ErrInfo DelTarget(ISyncTarget* target) override EXCLUDES(targetsMutex_);

  // Set by the owner; called on whichever thread changes the state or raises the event.
  void SetStreamCallback(StreamCallback callback) EXCLUDES(callbackMutex_);
  void SetQueueObserver(QueueObserver observer) EXCLUDES(callbackMutex_);
  // Before Init: datagrams from any other host (address only, any port) are dropped and counted.
  // Empty: every host is accepted.
  void SetPeerHosts(std::vector<SockAddr> hosts) { peerHosts_ = std::move(hosts); }
  uint64_t GetForeignDropCount() const { return foreignDrops_.load(); }

  const std::wstring& GetReceiverName() const { return receiverName_; }
  const RtpStretchReceiverParams& GetParams() const { return params_; }
  // The stretch buffer's parameters as adjusted for the stream.
  const Media::SyncStretchBufferParams& GetStretchParams() const { return stretchParams_; }
  std::shared_ptr<Media::ISyncStretchBuffer> GetStretchBuffer() const { return stretchBuffer_; }
  int64_t GetSyncPosition() const { return syncPosition_.load(); }

  // Delivery entry points.
  void OnDataReceived(IUdpSock* socket, std::unique_ptr<Packet>&& packet, const SockAddr& sender) override;
  void OnError(IUdpSock* socket, ErrInfo err) override;
  void OnPipePacket(std::unique_ptr<Packet>& packet) override;

 private:
  RtpStretchReceiver(metrics::Registry& registry, const metrics::Labels& labels, const ComponentInfo& info,
                     std::shared_ptr<INetManager> manager, cmn::Clock& clock);

  ErrInfo InitStretchBuffer(const RtpStretchReceiverParams& params);
  ErrInfo InitTransport(const RtpStretchReceiverParams& params);
  ErrInfo InitDecoder(const media::AudioFormat& format);
  void CloseSockets();
  void Arrive(uint32_t input, std::unique_ptr<Packet> packet);
  bool Accepts(uint8_t payloadType) const;
  void DeliverPacket(std::unique_ptr<Packet> packet);
  void OnQueueEvent(RtpInQueueEvent event);
  media::SampleCounter Render(std::unique_ptr<Packet>& packet);
  media::SampleCounter PushPacket(std::unique_ptr<Packet>& packet);
  void CheckTimeout();
  void SetStreamState(StreamState state);
  int64_t NowNs() const;
  void Log(int level, const std::wstring& text) const;

  const std::wstring receiverName_;
  const std::shared_ptr<cmn::IProcessLog> log_;
  const bool logOn_;
  const bool stateOn_;
  const bool traceOn_;
  const bool streamStateLogOn_;
  cmn::Clock& clock_;
  const std::shared_ptr<INetManager> manager_;
  std::vector<SockAddr> peerHosts_;
  std::atomic<uint64_t> foreignDrops_{0};

  // Set by Init before the transport opens; read by the delivering and pulling threads after.
  RtpStretchReceiverParams params_;
  Media::SyncStretchBufferParams stretchParams_;
  std::unique_ptr<RtpStretchBufferMetrics> stretchMetrics_;
  std::shared_ptr<Media::ISyncStretchBuffer> stretchBuffer_;
  Media::IAsyncStretchBuffer* asyncBuffer_ = nullptr;  // the same buffer when it pulls by channel

  std::shared_ptr<IUdpSock> sockets_[2];
  // The sockets' identities as the delivering thread compares them.
  std::atomic<IUdpSock*> socketIds_[2] = {nullptr, nullptr};
  std::shared_ptr<PacketPipe> pipe_;

  // The delivering thread's.
  RtpInQueue queue_;
  bool queueWired_ = false;
  std::unique_ptr<IRtpAudioPacketRenderer> renderer_;
  std::shared_ptr<media::IAudioStreamDecoderSync> decoder_;
  std::unique_ptr<Packet> missedPacketTemplate_;
  // Written by the delivering thread only.
  std::atomic<int64_t> syncPosition_{0};
  media::AudioBufferHandle decodeBuffer_;
  uint8_t expectedPayloadType_ = 0;

  // The pulling thread's.
  media::AudioBufferHandle pullBuffer_;

  os::Mutex targetsMutex_;
  std::set<ISyncTarget*> targets_ GUARDED_BY(targetsMutex_);
  os::Mutex callbackMutex_;
  StreamCallback streamCallback_ GUARDED_BY(callbackMutex_);
  QueueObserver queueObserver_ GUARDED_BY(callbackMutex_);

  std::atomic<int64_t> lastPacketNs_{0};
  std::atomic<int32_t> streamState_{StreamStateNone};
};

}  // namespace Network
