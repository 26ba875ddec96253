#pragma once
// Puts the received packets of one stream back into sequence order: holds back early packets for
// a few slots, passes an empty packet on for every sequence number it gives up, drops late ones and
// re-anchors on large jumps. No lock: the owner calls it from one thread at a time, and the
// callbacks run synchronously inside Push. Its re-anchoring lines are limited to a few a minute.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/process_log.h"
#include "base_log/period_gate.h"
#include "net/packet.h"

namespace Network {

enum class RtpInQueueEvent : uint32_t {
  LatePacketDropped = 0,  // 2..T behind the expected packet
  ResetBehind = 1,        // more than T behind: re-anchored
  SkipAhead = 2,          // N+1..2N ahead: the gap was given up
  ResetAhead = 3,         // more than 2N ahead: re-anchored
  ParkedDropped = 4,      // a re-anchoring discarded held-back packets
  ParkedDelivered = 5,    // held-back packets passed on after their gap closed
  PacketLost = 6,         // one empty packet passed on
};

}  // namespace Network

struct RtpInQueueParams {
  uint32_t QueueSize = 4;        // N
  uint32_t LateTolerance = 200;  // T
};

class RtpInQueue {
 public:
  // Re-anchoring lines written per wall-clock minute; the others are counted in the next one.
  static constexpr uint32_t kResetLinesPerMinute = 5;

  using DeliverCallback = std::function<void(std::unique_ptr<Network::Packet>)>;
  using EventCallback = std::function<void(Network::RtpInQueueEvent)>;

  // clock: the wall clock of the once-a-minute lost-packet report and of the limit on re-anchoring
  // lines; null: the system clock. It must outlive the queue.
  explicit RtpInQueue(std::wstring name, const cmn::Clock* clock = nullptr);
  ~RtpInQueue();
  RtpInQueue(const RtpInQueue&) = delete;
  RtpInQueue& operator=(const RtpInQueue&) = delete;

  // Allocates QueueSize empty slots; again only after Release.
  void Init(const RtpInQueueParams& params);
  void SetDeliverCallback(DeliverCallback callback);
  void AddEventCallback(EventCallback callback);
  // Takes the packet; an empty pointer, or one shorter than an RTP header, is dropped quietly.
  void Push(std::unique_ptr<Network::Packet> packet);
  // Destroys the held-back packets without an event.
  void Clear();
  // A stream starts anew at `seq` (its source was silent): unless seq continues the stream (up to
  // 2N ahead of the expected number), the held-back packets are destroyed and seq becomes the
  // expected number, without an event or a line. True when it did so.
  bool StartOver(uint16_t seq);
  // Frees the slots; Init must run again before the next Push.
  void Release();

  int64_t GetExpectedSeqNum() const { return expectedSeqNum_; }
  uint32_t GetHeldCount() const { return packetQueueNonEmptyCount_; }

 private:
  void Deliver(std::unique_ptr<Network::Packet> packet);
  void DeliverLost();
  void Raise(Network::RtpInQueueEvent event);
  void Reanchor(std::unique_ptr<Network::Packet> packet, uint16_t seq, int d);
  void LogReset(uint16_t seq, int d);
  void DropHeld();
  void ReportZeroPackets();

  uint32_t queueSize_ = 4;
  uint32_t lateTolerance_ = 200;
  const std::wstring name_;
  std::shared_ptr<cmn::IProcessLog> log_;
  int64_t expectedSeqNum_ = 0;
  std::vector<std::unique_ptr<Network::Packet>> slots_;
  uint32_t packetQueueNonEmptyCount_ = 0;
  std::vector<EventCallback> eventCallbacks_;
  DeliverCallback deliver_;
  uint32_t zeroPacketsCount_ = 0;
  MinutePeriodGate reportGate_;
  const cmn::Clock* clock_;
  int64_t resetMinute_ = -1;
  uint32_t resetLines_ = 0;
  uint32_t resetsNotLogged_ = 0;
};
