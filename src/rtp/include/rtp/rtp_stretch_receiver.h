#pragma once
// Receives one RTP audio stream from up to two UDP sockets or a packet pipe of the TCP link:
// accepts only the server's hosts, well-formed RTP of the stream's payload type and format, and one
// SSRC at a time; reorders it, joins fragments or fills losses, decodes it and pushes the samples
// into a stretch buffer that the playback side pulls. Reports the stream as OK while packets come
// and in error after a second without one. Refused datagrams are counted by cause for the minute's
// statistics and their sources named in the log once a minute.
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
#include "net/peer_log_limiter.h"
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
#include "rtp/rtp_packet_check.h"
#include "rtp/rtp_stretch_buffer_metrics.h"
#include "rtp/rtp_stretch_receiver_params.h"
#include "rtp/sync_source.h"
#include "rtp/sync_stretch_buffer.h"

namespace Network {

class INetManager;
class RtpInputDrops;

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
  // How long the stream's SSRC must have been silent before a packet starts a new stream, which may
  // bring another SSRC. A stream from one of the server's own addresses (or the pipe) need not wait
  // for one from anywhere else.
  static constexpr std::chrono::milliseconds kSsrcTakeover{200};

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
  void SetAcceptedHosts(std::vector<SockAddr> hosts);
  // Before Init: the addresses (port included) the server sends its stream from, where known.
  void SetServerAddresses(std::vector<SockAddr> addresses) { serverAddresses_ = std::move(addresses); }
  // Datagrams refused for the cause since construction.
  uint64_t GetDropCount(RtpDropCause cause) const;

  const std::wstring& GetReceiverName() const { return receiverName_; }
  const RtpStretchReceiverParams& GetParams() const { return params_; }
  // The stretch buffer's parameters as adjusted for the stream.
  const Media::SyncStretchBufferParams& GetStretchParams() const { return stretchParams_; }
  std::shared_ptr<Media::ISyncStretchBuffer> GetStretchBuffer() const { return stretchBuffer_; }
  int64_t GetSyncPosition() const { return syncPosition_.load(); }

  // Delivery entry points.
  void OnDataReceived(IUdpSock* socket, std::unique_ptr<Packet>&& packet, const SockAddr& sender) override;
  void OnError(IUdpSock* socket, ErrInfo err) override;
  void OnDatagramDropped(IUdpSock* socket, const SockAddr& sender, size_t length) override;
  void OnPipePacket(std::unique_ptr<Packet>& packet) override;

 private:
  RtpStretchReceiver(metrics::Registry& registry, const metrics::Labels& labels, const ComponentInfo& info,
                     std::shared_ptr<INetManager> manager, cmn::Clock& clock);

  ErrInfo InitStretchBuffer(const RtpStretchReceiverParams& params);
  ErrInfo InitTransport(const RtpStretchReceiverParams& params);
  ErrInfo InitDecoder(const RtpTransportContext& stream);
  void CloseSockets();
  bool IsAcceptedHost(const SockAddr& sender) const;
  // source: null for the pipe.
  void Arrive(uint32_t input, std::unique_ptr<Packet> packet, const SockAddr* source);
  // Checks the datagram and the SSRC lock; false when it was dropped (and counted).
  bool Admit(Packet& packet, const SockAddr* source, cmn::Clock::SteadyTime now);
  // A packet that starts a stream: the reorder queue starts over on it.
  void StartStream(const Packet& packet, const SockAddr* source, bool fromServer, cmn::Clock::SteadyTime now);
  bool IsServerAddress(const SockAddr* source) const;
  bool Accepts(uint8_t payloadType) const;
  // What a reorder-queue reset does: position, renderer, metrics and the stretch buffer start over.
  void ResetStream();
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
  std::vector<SockAddr> acceptedHosts_;
  std::vector<SockAddr> serverAddresses_;
  const std::unique_ptr<RtpInputDrops> drops_;
  // Lines caused by whoever sends to the receiver, beyond the drops' own.
  PeerLogLimiter inputLines_;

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
  RtpPacketShape shape_;
  bool ssrcLocked_ = false;
  uint32_t ssrc_ = 0;
  bool ssrcFromServer_ = false;  // the stream came from one of the server's addresses
  cmn::Clock::SteadyTime ssrcSeen_{};
  // The arrival time of the packet in hand, for the deliver step.
  int64_t arrivalNs_ = 0;

  // The pulling thread's.
  media::AudioBufferHandle pullBuffer_;
  // A pull found no audio: counted in the minute statistics while the stream runs.
  void CountEmptyPull();

  os::Mutex targetsMutex_;
  std::set<ISyncTarget*> targets_ GUARDED_BY(targetsMutex_);
  os::Mutex callbackMutex_;
  StreamCallback streamCallback_ GUARDED_BY(callbackMutex_);
  QueueObserver queueObserver_ GUARDED_BY(callbackMutex_);

  std::atomic<int64_t> lastPacketNs_{0};
  std::atomic<int32_t> streamState_{StreamStateNone};
};

}  // namespace Network
