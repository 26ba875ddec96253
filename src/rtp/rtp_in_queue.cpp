/*
 * Puts RTP packets back into sequence order and reports gaps. Push measures how far a packet is
 * from expectedSeqNum_ and then delivers it, holds it in a slot, gives up the gap before it, drops
 * it or restarts the numbering from it. Slot i holds the packet numbered expectedSeqNum_ + 1 + i,
 * so the slots must shift whenever that number moves. A lost position is delivered as a null
 * packet, which keeps the output in step with the stream.
 */
#include "rtp/rtp_in_queue.h"

#include <utility>

#include "base/string_format.h"
#include "rtp/rtp_header.h"

using Network::RtpInQueueEvent;

RtpInQueue::RtpInQueue(std::wstring name, const cmn::Clock* clock)
    : name_(std::move(name)), log_(cmn::GetProcessLog()), reportGate_(1, clock), clock_(clock) {}

RtpInQueue::~RtpInQueue() = default;

// The expected number is left alone, so a queue that is released and set up again carries on from
// where it was.
void RtpInQueue::Init(const RtpInQueueParams& params) {
  queueSize_ = params.QueueSize;
  lateTolerance_ = params.LateTolerance;
  slots_.clear();
  slots_.resize(queueSize_);
  packetQueueNonEmptyCount_ = 0;
}

void RtpInQueue::SetDeliverCallback(DeliverCallback callback) { deliver_ = std::move(callback); }

void RtpInQueue::AddEventCallback(EventCallback callback) { eventCallbacks_.push_back(std::move(callback)); }

void RtpInQueue::Push(std::unique_ptr<Network::Packet> packet) {
  if (!packet || packet->Size() < Network::kRtpHeaderSize) return;
  const uint16_t seq = Network::GetRtpSequence(packet->Data());
  // The 16-bit difference read as signed survives the wrap: with 65535 expected, packet 0 is at
  // distance 1, not -65535.
  const int d = static_cast<int16_t>(static_cast<uint16_t>(seq - static_cast<uint16_t>(expectedSeqNum_)));
  // The slots allocated by Init; none before it, so every early packet re-anchors.
  const int n = static_cast<int>(slots_.size());
  if (d == 0) {
    Deliver(std::move(packet));
    ++expectedSeqNum_;
    if (packetQueueNonEmptyCount_ > 0) {
      int k = 0;
      while (k < n && slots_[k]) {
        Deliver(std::move(slots_[k]));
        --packetQueueNonEmptyCount_;
        ++expectedSeqNum_;
        ++k;
      }
      if (k > 0) Raise(RtpInQueueEvent::ParkedDelivered);
      // Slot k was the first empty one and E moved by k + 1.
      for (int j = k + 1; j < n; ++j) slots_[j - (k + 1)] = std::move(slots_[j]);
    }
  } else if (d >= 1 && d <= n) {
    // A repeat of a held packet replaces it and must not be counted twice.
    if (!slots_[d - 1]) ++packetQueueNonEmptyCount_;
    slots_[d - 1] = std::move(packet);
  } else if (d > n && d <= 2 * n) {
    Raise(RtpInQueueEvent::SkipAhead);
    // The expected packet has no slot of its own, so its loss is delivered before the slots are
    // walked.
    DeliverLost();
    for (int k = 0; k < n; ++k) {
      if (slots_[k])
        Deliver(std::move(slots_[k]));
      else
        DeliverLost();
    }
    // With 2 slots and distance 4, one loss came before the slots, two positions came from the
    // slots, and 4 - 2 - 1 = 1 remains to be filled.
    for (int i = 0; i < d - n - 1; ++i) DeliverLost();
    packetQueueNonEmptyCount_ = 0;
    // This drops the upper bits that in-order counting has built up; distances use only the low 16
    // bits, so nothing else changes.
    expectedSeqNum_ = seq;
    Deliver(std::move(packet));
    ++expectedSeqNum_;
  } else if (d > 2 * n) {
    Raise(RtpInQueueEvent::ResetAhead);
    Reanchor(std::move(packet), seq, d);
  } else if (d == -1) {
    // A repeat of the packet just passed on.
  } else if (d >= -static_cast<int64_t>(lateTolerance_)) {
    Raise(RtpInQueueEvent::LatePacketDropped);
  } else {
    Raise(RtpInQueueEvent::ResetBehind);
    Reanchor(std::move(packet), seq, d);
  }
  ReportZeroPackets();
}

void RtpInQueue::Clear() {
  if (packetQueueNonEmptyCount_ == 0) return;
  DropHeld();
}

// Returns false when Push can carry on from the current position, up to twice the slot count
// ahead. Otherwise it moves the position itself, so a following Push of the same number is simply
// in order and raises no reset event.
bool RtpInQueue::StartOver(uint16_t seq) {
  const int d = static_cast<int16_t>(static_cast<uint16_t>(seq - static_cast<uint16_t>(expectedSeqNum_)));
  if (d >= 0 && d <= 2 * static_cast<int>(slots_.size())) return false;
  DropHeld();
  expectedSeqNum_ = seq;
  return true;
}

// With no slots left, Push can hold nothing until the next Init.
void RtpInQueue::Release() {
  slots_.clear();
  slots_.shrink_to_fit();
  packetQueueNonEmptyCount_ = 0;
}

void RtpInQueue::Deliver(std::unique_ptr<Network::Packet> packet) {
  if (deliver_) deliver_(std::move(packet));
}

void RtpInQueue::DeliverLost() {
  Deliver(nullptr);
  Raise(RtpInQueueEvent::PacketLost);
}

void RtpInQueue::Raise(RtpInQueueEvent event) {
  if (event == RtpInQueueEvent::PacketLost) ++zeroPacketsCount_;
  for (const EventCallback& callback : eventCallbacks_) callback(event);
}

// Has to run before the position and the held count change, because the line prints both as they
// were.
void RtpInQueue::LogReset(uint16_t seq, int d) {
  if (!log_) return;
  const int64_t minute = cmn::GetUtcSeconds(clock_) / 60;
  if (minute != resetMinute_) {
    resetMinute_ = minute;
    resetLines_ = 0;
  }
  if (resetLines_ >= kResetLinesPerMinute) {
    ++resetsNotLogged_;
    return;
  }
  ++resetLines_;
  std::wstring text = StringFormat(L"%ls: RTP stream sync RESET: ExpectedSeqNum=%lld, seq_num=%lld, seq_num_hdr=%d, "
                                   L"PacketQueueNonEmptyCount=%d",
                                   name_.c_str(), static_cast<long long>(expectedSeqNum_),
                                   static_cast<long long>(expectedSeqNum_ + d), static_cast<int>(seq),
                                   static_cast<int>(packetQueueNonEmptyCount_));
  // The first line written in a later minute carries the number of those suppressed, and the tally
  // then starts again.
  if (resetsNotLogged_ > 0) {
    text += StringFormat(L" (%u earlier resets not logged)", static_cast<unsigned>(resetsNotLogged_));
    resetsNotLogged_ = 0;
  }
  log_->Write(0, text);
}

void RtpInQueue::Reanchor(std::unique_ptr<Network::Packet> packet, uint16_t seq, int d) {
  LogReset(seq, d);
  if (packetQueueNonEmptyCount_ > 0) {
    DropHeld();
    Raise(RtpInQueueEvent::ParkedDropped);
  }
  expectedSeqNum_ = seq;
  Deliver(std::move(packet));
  ++expectedSeqNum_;
}

void RtpInQueue::DropHeld() {
  for (auto& slot : slots_) slot.reset();
  packetQueueNonEmptyCount_ = 0;
}

void RtpInQueue::ReportZeroPackets() {
  // The gate is asked only when there is something to report, so quiet periods do not use it up.
  if (zeroPacketsCount_ == 0 || !reportGate_.IsNewPeriod()) return;
  if (log_)
    log_->Write(0, StringFormat(L"%ls: RTP stream zero packets count: %u", name_.c_str(),
                                static_cast<unsigned>(zeroPacketsCount_)));
  zeroPacketsCount_ = 0;
}
