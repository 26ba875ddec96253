#pragma once
// Reliable JSON over UDP: stop-and-wait delivery with acknowledgements and resends, duplicate
// suppression, large attachments split into "attach" segments, and an optional "ping" keep-alive.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/concurrent_queue.h"
#include "base/event_waiter.h"
#include "json_transport/json_udp_manager.h"

namespace Network {

struct JsonUdpConnectParams : JsonUdpManagerParams {
  int64_t ackTimeoutMs = 300;  // 0 or less: no resends
  uint32_t tries = 3;          // transmissions before a message is given up
  uint32_t chunkSize = 1300;   // largest attachment sent inside a message; size of each segment
  bool pingEnabled = false;
  uint32_t pingPeriodMs = 1000;
};

struct JsonUdpConnectStats {
  uint32_t msgAcked = 0;     // acks that matched the message in flight
  uint32_t msgAccepted = 0;  // received and not duplicates
  uint32_t resends = 0;
  uint32_t duplicates = 0;
  uint32_t duplicatesAgain = 0;  // the same event counted twice, kept for its readers
  uint32_t unmatchedAcks = 0;
  uint32_t maxAckTimeMs = 0;  // from the last transmission to its ack
  uint32_t pingsSent = 0;
  uint32_t pingsReceived = 0;
  uint32_t pingsAcked = 0;
  uint32_t foreignDropped = 0;  // datagrams from a source other than the peer
};

struct OutgoingMsg {
  std::shared_ptr<JsonMsg> tracked;   // the message given to Send
  std::shared_ptr<JsonMsg> transmit;  // the message itself or one of its segments
  SockAddr destination;               // unset: the default send address
  bool Present() const { return tracked && transmit; }
};

struct InternalMsg {
  std::shared_ptr<JsonMsg> msg;
  SockAddr source;
};

class IJsonUdpConnect : public IJsonUdpManager {
 public:
  using IJsonUdpManager::Init;
  // Slot 1 (Init with manager parameters) always fails; use this one.
  virtual ErrInfo Init(const JsonUdpConnectParams& params) = 0;
  // Queues for acknowledged delivery; never fails. A message given up is reported via OnError.
  virtual ErrInfo Send(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) = 0;
  virtual JsonUdpConnectStats GetStatistics() const = 0;
};

// Threads: users (Send, life cycle), the network manager thread (receive path, acks) and one
// worker per connection (transmissions, resends, notifications to the user).
class JsonUdpConnect : public IJsonUdpConnect,
                       public IJsonUdpReceiver,
                       public std::enable_shared_from_this<JsonUdpConnect> {
 public:
  // Bounds the per-source duplicate memory and one reassembled attachment.
  static constexpr size_t kMaxRememberedSources = 1024;
  static constexpr size_t kMaxAttachmentBytes = 16u << 20;
  // Accepted msg_ids remembered per source: an old copy held back by the network and arriving
  // after newer messages is still recognised as a duplicate.
  static constexpr size_t kRememberedIdsPerSource = 32;

  // log empty: the environment's debug log.
  static std::shared_ptr<JsonUdpConnect> Create(const ComponentInfo& component, INetManager& netManager,
                                                std::shared_ptr<cmn::IProcessLog> log = {});
  ~JsonUdpConnect() override;
  JsonUdpConnect(const JsonUdpConnect&) = delete;
  JsonUdpConnect& operator=(const JsonUdpConnect&) = delete;

  // IJsonUdpConnect
  ErrInfo Init(const JsonUdpManagerParams& params) override;
  ErrInfo Init(const JsonUdpConnectParams& params) override;
  ErrInfo Start() override;
  // Called from a notification on the worker thread it only raises the stop flag; the thread
  // ends after that notification. Not to be called from a notification on the network thread.
  void Stop() override;
  bool IsRunning() const override { return running_.load(); }
  ErrInfo SetDefaultSendAddr(const SockAddr& addr) override;
  SockAddr GetLocalAddr() const override { return manager_->GetLocalAddr(); }
  SockAddr GetDefaultSendAddr() const override { return manager_->GetDefaultSendAddr(); }
  ErrInfo SendDirect(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) override;
  ErrInfo Send(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) override;
  JsonUdpConnectStats GetStatistics() const override;

  // IJsonUdpReceiver: called by the manager.
  void OnMsgSent(IJsonUdpManager* sender, const std::shared_ptr<JsonMsg>& msg) override {}
  void OnMsgReceived(IJsonUdpManager* sender, const std::shared_ptr<JsonMsg>& msg,
                     const SockAddr& source) override;
  void OnError(IJsonUdpManager* sender, ErrInfo err) override;

 private:
  enum Counter : size_t {
    kAcked,
    kAccepted,
    kResends,
    kDuplicates,
    kDuplicatesAgain,
    kUnmatchedAcks,
    kMaxAckTime,
    kPingsSent,
    kPingsReceived,
    kPingsAcked,
    kForeignDropped,
    kCounterCount
  };

  JsonUdpConnect(const ComponentInfo& component, INetManager& netManager,
                 std::shared_ptr<cmn::IProcessLog> log);
  void WorkerThreadProc();
  void Pass();
  void GiveUp();
  void SendPing();
  void SetError(const char* text);
  void ReportError(ErrInfo err);
  void HandleAck(const JsonMsg& ack);
  void DeliverOrReassemble(const std::shared_ptr<JsonMsg>& msg, const SockAddr& source);
  bool IsDuplicate(uint32_t msgId, const SockAddr& source);
  bool FromForeignSource(const SockAddr& source) const;
  void JoinWorker();

  std::thread worker_;
  std::atomic<std::thread::id> workerId_{};
  JsonUdpConnectParams params_;
  std::shared_ptr<JsonUdpManager> manager_;
  std::atomic<uint32_t> counters_[kCounterCount];

  ConcurrentQueue<OutgoingMsg> outgoing_;
  ConcurrentQueue<InternalMsg> incoming_;
  ConcurrentQueue<std::shared_ptr<JsonMsg>> delivered_;

  // The message in flight, shared by the worker and the receive path. Never held during a send.
  std::mutex flightMutex_;
  OutgoingMsg inFlight_;
  uint32_t tries_ = 0;
  int64_t lastTransmit100ns_ = 0;

  // Receive side: network manager thread only.
  struct RecentIds {
    std::array<uint32_t, kRememberedIdsPerSource> ids{};  // msg_id 0 is never sent
    size_t next = 0;
  };
  std::map<uint64_t, RecentIds> lastAccepted_;  // source -> recently accepted msg_ids
  std::deque<uint64_t> lastAcceptedOrder_;
  std::shared_ptr<JsonMsg> pendingLeader_;
  SockAddr pendingSource_;
  uint32_t expectedSegment_ = 0;

  std::atomic<int64_t> lastActivityMs_{0};
  EventWaiter wake_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
};

}  // namespace Network
