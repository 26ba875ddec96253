#pragma once
// Reliable JSON over UDP: stop-and-wait delivery with acknowledgements and resends, duplicate
// suppression, large attachments split into "attach" segments, and an optional "ping" keep-alive.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "base/clock.h"
#include "base/concurrent_queue.h"
#include "json_transport/json_udp_manager.h"

namespace os {
class TaskQueue;
}

namespace Network {

struct JsonUdpConnectParams : JsonUdpManagerParams {
  std::chrono::milliseconds ackTimeout{300};  // zero or less: no resends
  uint32_t tries = 3;                         // transmissions before a message is given up
  uint32_t chunkSize = 1300;  // largest attachment sent inside a message; size of each segment
  bool pingEnabled = false;
  std::chrono::milliseconds pingPeriod{1000};
  // Times resends and pings; null: the system clock. Must outlive the connection.
  cmn::Clock* clock = nullptr;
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
  // Messages sent in segments that were dropped because their segments disagreed (count, order,
  // sizes, the announced size) or the reassembly was cut short.
  uint32_t reassemblyDropped = 0;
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

// Threads: users (Send, life cycle), the network manager thread (receive path, acks) and the work
// queue the connections of one network manager share (transmissions, resends, pings, the message
// in flight and every notification to the user).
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
  // After it returns no notification of this connection runs on the work queue (one in progress
  // on another thread is waited for; called from a notification, that one finishes). Not to be
  // called from a notification on the network thread.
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
    kReassemblyDropped,
    kCounterCount
  };

  using Clock = cmn::Clock;

  JsonUdpConnect(const ComponentInfo& component, INetManager& netManager,
                 std::shared_ptr<cmn::IProcessLog> log);
  Clock& GetClock() const;
  // Runs work on the queue for the current run; it is skipped once the connection stopped (or
  // restarted), and its std::exception becomes an error to the receiver.
  void Post(void (JsonUdpConnect::*work)());
  void PostWork(std::function<void(JsonUdpConnect&)> work,
                std::chrono::nanoseconds delay = std::chrono::nanoseconds::zero());
  // Work queue only.
  void Resume();
  void Pump();
  void Transmit();
  void OnResendTimer();
  void OnPingTimer();
  void OnAck(uint32_t ackedId, Clock::SteadyTime received);
  void GiveUp();
  void SetError(const char* text);
  void ReportError(ErrInfo err);
  void DeliverOrReassemble(const std::shared_ptr<JsonMsg>& msg, const SockAddr& source);
  // Drops the message being reassembled: counted, and one line (limited per minute) says why.
  void DropPending(const std::wstring& why);
  void Deliver(const std::shared_ptr<JsonMsg>& msg, const SockAddr& source);
  bool IsDuplicate(uint32_t msgId, const SockAddr& source);
  bool FromForeignSource(const SockAddr& source) const;
  // Waits until no work of this connection runs on the queue (returns at once on the queue).
  void WaitForQueue() const;

  INetManager& netManager_;
  JsonUdpConnectParams params_;
  std::shared_ptr<JsonUdpManager> manager_;
  std::shared_ptr<os::TaskQueue> queue_;
  std::atomic<uint32_t> counters_[kCounterCount];

  ConcurrentQueue<OutgoingMsg> outgoing_;

  // The message in flight and its transmissions: work queue only.
  OutgoingMsg inFlight_;
  uint32_t tries_ = 0;
  Clock::SteadyTime lastTransmit_{};
  uint64_t transmission_ = 0;  // names the resend timer of the latest transmission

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
  uint32_t expectedCount_ = 0;  // named by the first segment

  // Steady time (since the clock's epoch) of the last received message or ping sent.
  std::atomic<Clock::SteadyTime::rep> lastActivity_{0};
  // Numbers the runs (Start to Stop): work of an earlier run does nothing.
  std::atomic<uint64_t> run_{0};
  std::atomic<bool> running_{false};
};

}  // namespace Network
