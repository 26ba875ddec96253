#pragma once
// One JSON-over-TCP (or TLS) link: posts and requests with replies, binary frames between named
// packet pipes and the stream, the stream reader, and the activity times of the keep-alive.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/clock.h"
#include "base/err_info.h"
#include "base/mutex.h"
#include "base/named_mutex.h"
#include "base/thread_annotations.h"
#include "base_log/statistics.h"
#include "json_transport/json_msg.h"
#include "json_transport/json_msg_stream_parser.h"
#include "json_transport/json_tcp_frame_reader.h"
#include "net/packet_pipe.h"
#include "net/peer_log_limiter.h"
#include "net/tcp_sock.h"

namespace cmn {
class IProcessLog;
}

namespace Network {

class INetworkEncoder;
class JsonTcpManager;

// A timeout drops a link that received nothing for that long; a period sends "idle" when nothing
// was sent for that long. Zero switches either off.
struct IdleParams {
  std::chrono::milliseconds timeout{0};
  std::chrono::milliseconds period{0};
};

class IJsonTcpConnect {
 public:
  using MsgFilter = std::function<bool(const std::shared_ptr<JsonMsg>&)>;

  virtual ~IJsonTcpConnect() = default;
  virtual void SetPeerId(const std::wstring& id) = 0;
  virtual std::wstring GetPeerId() const = 0;
  virtual uint64_t GetUserContext() const = 0;
  virtual void SetUserTag(int32_t tag) = 0;
  virtual int32_t GetUserTag() const = 0;
  virtual std::shared_ptr<ITcpSock> GetSocket() const = 0;
  virtual bool IsOutgoing() const = 0;
  // 0 disconnected, 1 connecting, 2 connected.
  virtual int32_t GetState() const = 0;
  virtual void SetIdleParams(const IdleParams& params) = 0;
  virtual IdleParams GetIdleParams() const = 0;
  // Steady time on the manager's clock.
  virtual cmn::Clock::SteadyTime GetLastRecvTime() const = 0;
  virtual cmn::Clock::SteadyTime GetLastSendTime() const = 0;
  // Queues one message; no reply expected. Any thread.
  virtual ErrInfo Post(const std::shared_ptr<JsonMsg>& msg) = 0;
  // Queues a binary frame.
  virtual ErrInfo Post(const std::shared_ptr<Packet>& packet) = 0;
  // Queues a binary frame, taking the packet only when it is sent.
  virtual ErrInfo Post(std::unique_ptr<Packet>& packet) = 0;
  // Sends a request and blocks until its reply or the reply time-out. Not on the network thread.
  virtual ErrInfo Send(const std::shared_ptr<JsonMsg>& request, std::shared_ptr<JsonMsg>& reply) = 0;
  // Idempotent.
  virtual void Disconnect() = 0;
  virtual void SetMsgFilter(MsgFilter filter) = 0;
  virtual void ClearMsgFilter() = 0;
  // True when the filter consumed the message.
  virtual bool FilterMsg(const std::shared_ptr<JsonMsg>& msg) { return false; }
  virtual void EnableBinPackets(bool send, bool receive) = 0;
  virtual void SetPacketPipes(PacketPipeManager* pipes, const std::wstring& sendPipe,
                              const std::wstring& recvPipe) {
    SetSendPipe(pipes, sendPipe);
    SetRecvPipe(pipes, recvPipe);
  }
  virtual void SetSendPipe(PacketPipeManager* pipes, const std::wstring& name) = 0;
  virtual void SetRecvPipe(PacketPipeManager* pipes, const std::wstring& name) = 0;
  virtual void ReleasePipes() = 0;

  // Why the link closed when no error says it (closed by the peer, a time-out); empty otherwise.
  virtual std::wstring GetCloseReason() const { return {}; }

  // "a.b.c.d:port" of the peer; empty without a socket.
  std::wstring GetPeerAddrString() const;
};

// A request waiting for its reply.
struct JsonTcpRequest {
  explicit JsonTcpRequest(uint32_t id) : msg_id(id) {}
  uint32_t msg_id;
  std::condition_variable_any wake;
  std::shared_ptr<JsonMsg> reply;
};

class JsonTcpConnect : public IJsonTcpConnect,
                       public ITcpSockManager,
                       public IPacketPipeReceiver,
                       public IPacketPipeSubscriber,
                       public std::enable_shared_from_this<JsonTcpConnect>,
                       private IJsonFrameSink {
 public:
  static constexpr size_t kMaxBinPacketBytes = 65535;
  static constexpr size_t kDrainStartCount = 1000;
  static constexpr size_t kDrainEndCount = 10;

  // Only the manager creates connections.
  static std::shared_ptr<JsonTcpConnect> Create(std::weak_ptr<JsonTcpManager> manager,
                                                std::shared_ptr<ITcpSock> socket, INetworkEncoder* encoder,
                                                bool outgoing);
  ~JsonTcpConnect() override;

  // IJsonTcpConnect
  void SetPeerId(const std::wstring& id) override;
  std::wstring GetPeerId() const override;
  uint64_t GetUserContext() const override;
  void SetUserTag(int32_t tag) override { userTag_.store(tag); }
  int32_t GetUserTag() const override { return userTag_.load(); }
  std::shared_ptr<ITcpSock> GetSocket() const override { return socket_; }
  bool IsOutgoing() const override { return outgoing_; }
  int32_t GetState() const override;
  void SetIdleParams(const IdleParams& params) override;
  IdleParams GetIdleParams() const override;
  cmn::Clock::SteadyTime GetLastRecvTime() const override { return FromRep(lastRecv_.load()); }
  cmn::Clock::SteadyTime GetLastSendTime() const override { return FromRep(lastSend_.load()); }
  ErrInfo Post(const std::shared_ptr<JsonMsg>& msg) override;
  ErrInfo Post(const std::shared_ptr<Packet>& packet) override;
  ErrInfo Post(std::unique_ptr<Packet>& packet) override;
  ErrInfo Send(const std::shared_ptr<JsonMsg>& request, std::shared_ptr<JsonMsg>& reply) override;
  void Disconnect() override;
  void SetMsgFilter(MsgFilter filter) override;
  void ClearMsgFilter() override;
  bool FilterMsg(const std::shared_ptr<JsonMsg>& msg) override;
  void EnableBinPackets(bool send, bool receive) override;
  void SetSendPipe(PacketPipeManager* pipes, const std::wstring& name) override;
  void SetRecvPipe(PacketPipeManager* pipes, const std::wstring& name) override;
  void ReleasePipes() override;
  std::wstring GetCloseReason() const override;

  // ITcpSockManager: network manager thread; OnClose also from the manager's pass, for a socket
  // that closed itself before its notice arrived.
  void OnConnect(ITcpSock* socket) override;
  void OnDataReceived(ITcpSock* socket, std::shared_ptr<Packet> packet) override;
  void OnError(ITcpSock* socket, const ErrInfo& err) override;
  void OnClose(ITcpSock* socket, const ErrInfo& err) override;
  bool OnReceiveHeld(ITcpSock* socket) override;

  // Packet pipes: the send pipe's receiver and subscriber.
  void OnPipePacket(std::unique_ptr<Packet>& packet) override;
  void OnPipePublishedPacket(const std::shared_ptr<Packet>& packet) override;

  bool IsOpen() const { return open_.load(); }
  // Disconnect that tells whether this call closed the link: only that caller reports the drop.
  bool CloseLink();
  // The manager made the link before opening its socket: until then (MarkSocketOpened), the
  // socket's Disconnected state says nothing of the link. An accepted link is opened from the start.
  void MarkSocketOpened() { socketOpened_.store(true); }
  bool IsSocketOpened() const { return socketOpened_.load(); }
  void TouchActivity();
  // The first reason given is kept.
  void SetCloseReason(const std::wstring& reason);
  // The frame being received: its bytes held, and whether none arrived for longer than timeout.
  size_t PartialFrameBytes() const { return splitter_.Meter().Bytes(); }
  bool IsFrameStalled(std::chrono::steady_clock::duration timeout) const {
    return splitter_.IsStalled(timeout);
  }

 private:
  JsonTcpConnect(std::weak_ptr<JsonTcpManager> manager, std::shared_ptr<ITcpSock> socket,
                 INetworkEncoder* encoder, bool outgoing);

  // IJsonFrameSink
  MsgPartResult OnMsgPart(const uint8_t* data, size_t count, bool& atFrameBoundary) override;
  void OnBinaryFrame(std::unique_ptr<Packet> packet, uint8_t flags) override;
  void OnBinaryFrameOverBudget() override;
  bool OnFrameDone() override;
  void CloseForBound(const ErrInfo& err);
  // What became of a pipe packet's post; wasOk: the link had no error before it.
  void OnPipePostDone(ErrInfo result, bool wasOk);
  // The budget of partly received frames needs room and this link has held its frame the longest.
  void CloseForBudget();
  // Feeds a received packet from offset until the socket's pass is over or the budget of partly
  // received frames is full; keeps the rest (in front of what is kept already).
  void FeedFrom(std::shared_ptr<Packet> packet, size_t offset);
  // While the link owes the budget, its socket is paused; true until the debt is paid.
  bool KeepWaitingForBudget();

  ErrInfo CheckCanTakeBinPacket(size_t size);
  ErrInfo DoSendBinPacket(std::shared_ptr<Packet> packet);
  ErrInfo BuildPacket(const JsonMsg& msg, bool replyRequested, std::shared_ptr<Packet>& packet);
  void DeliverValue(const JSON::Value& value, std::vector<uint8_t>& attachment);
  std::wstring Prefix() const;
  bool LevelOn(int level) const;
  cmn::Clock::SteadyTime::rep NowRep() const { return clock_.SteadyNow().time_since_epoch().count(); }
  static cmn::Clock::SteadyTime FromRep(cmn::Clock::SteadyTime::rep rep) {
    return cmn::Clock::SteadyTime(cmn::Clock::SteadyTime::duration(rep));
  }
  void LogLine(int level, const std::wstring& text) const;
  // A socket's error handed to the receiver is its to report: it no longer writes itself.
  static void MarkReported(const ErrInfo& err);

  // Lines caused by what the peer sends (parse errors, unknown messages), limited per minute.
  std::unique_ptr<PeerLogLimiter> peerLog_;
  JsonTcpFrameReader frameReader_;
  // Received bytes that the bound of a pass left over, in order, with the offset of the first
  // byte not read yet. Filled and drained on the delivering thread; a disconnect empties it.
  struct HeldChunk {
    std::shared_ptr<Packet> packet;
    size_t offset = 0;
  };
  os::Mutex heldMutex_;
  std::deque<HeldChunk> held_ GUARDED_BY(heldMutex_);
  // The socket said this pass has handed on enough (delivering thread only).
  bool passDone_ = false;
  // The link owes the budget of partly received frames and reads nothing (delivering thread only).
  bool waitingForBudget_ = false;
  std::shared_ptr<ITcpSock> socket_;
  mutable os::Mutex peerIdMutex_;
  std::wstring peerId_ GUARDED_BY(peerIdMutex_);
  std::atomic<int32_t> userTag_{0};
  ErrorState errorState_;
  const bool outgoing_;
  std::atomic<bool> open_{true};
  std::atomic<bool> socketOpened_;
  std::weak_ptr<JsonTcpManager> manager_;
  NamedMutex requestsMutex_{L"JsonTcpConnect::RequestsMutex"};
  std::map<uint32_t, std::shared_ptr<JsonTcpRequest>> requests_;
  JsonMsgStreamParser splitter_;
  INetworkEncoder* encoder_;
  mutable os::Mutex idleMutex_;
  IdleParams idle_ GUARDED_BY(idleMutex_);
  cmn::Clock& clock_;
  std::atomic<cmn::Clock::SteadyTime::rep> lastRecv_;
  std::atomic<cmn::Clock::SteadyTime::rep> lastSend_;
  os::Mutex filterMutex_;
  MsgFilter filter_ GUARDED_BY(filterMutex_);
  std::atomic<bool> binSend_{true};
  std::atomic<bool> binRecv_{true};
  os::Mutex pipesMutex_;
  std::shared_ptr<PacketPipe> sendPipe_ GUARDED_BY(pipesMutex_);
  std::shared_ptr<PacketPipe> recvPipe_ GUARDED_BY(pipesMutex_);
  std::atomic<bool> draining_{false};
  std::chrono::milliseconds replyTimeout_{10000};
  std::shared_ptr<cmn::IProcessLog> log_;
  std::wstring closeReason_ GUARDED_BY(peerIdMutex_);
  std::wstring managerPrefix_;
  bool logOn_ = false;
};

}  // namespace Network
