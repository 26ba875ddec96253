#include "json_transport/json_udp_connect.h"

#include <algorithm>
#include <cstring>

#include "base/process_log.h"
#include "base/time_utils.h"

namespace Network {

namespace {

uint64_t SourceKey(const SockAddr& addr) {
  return (static_cast<uint64_t>(addr.In().sin_addr.s_addr) << 16) | addr.GetPort();
}

bool IsSegment(const JsonMsg& msg) { return msg.GetName() == L"attach"; }

}  // namespace

std::shared_ptr<JsonUdpConnect> JsonUdpConnect::Create(const ComponentInfo& component,
                                                       INetManager& netManager,
                                                       std::shared_ptr<cmn::IProcessLog> log) {
  return std::shared_ptr<JsonUdpConnect>(new JsonUdpConnect(component, netManager, std::move(log)));
}

JsonUdpConnect::JsonUdpConnect(const ComponentInfo& component, INetManager& netManager,
                               std::shared_ptr<cmn::IProcessLog> log)
    : manager_(JsonUdpManager::Create(component, netManager, std::move(log))) {
  for (auto& counter : counters_) counter.store(0);
}

JsonUdpConnect::~JsonUdpConnect() {
  manager_->Stop();
  stop_.store(true);
  wake_.Set();
  if (worker_.joinable()) {
    if (worker_.get_id() == std::this_thread::get_id())
      worker_.detach();
    else
      worker_.join();
  }
}

ErrInfo JsonUdpConnect::Init(const JsonUdpManagerParams&) {
  ErrInfo result = ERR_INFO_HERE("Network::IJsonUdpConnect::Init");
  return result.SetErrorText(L"Method not available");
}

ErrInfo JsonUdpConnect::Init(const JsonUdpConnectParams& params) {
  if (running_.load()) Stop();
  JoinWorker();
  params_ = params;
  JsonUdpManagerParams managerParams = params;
  managerParams.receiver = this;
  managerParams.onlyFromSendAddr = !params.broadcast;
  return manager_->Init(managerParams);
}

void JsonUdpConnect::JoinWorker() {
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

ErrInfo JsonUdpConnect::Start() {
  ErrInfo result = ERR_INFO_HERE("Network::JsonUdpConnect::Start");
  if (running_.load()) Stop();
  JoinWorker();
  for (auto& counter : counters_) counter.store(0);
  ErrInfo started = manager_->Start();
  if (!started.IsOk()) {
    Stop();
    return started;
  }
  stop_.store(false);
  worker_ = std::thread([this] { WorkerThreadProc(); });
  running_.store(true);
  return result;
}

void JsonUdpConnect::Stop() {
  manager_->Stop();
  if (!running_.load()) return;
  stop_.store(true);
  wake_.Set();
  // On the worker itself (a notification called Stop) the thread ends when the call returns.
  if (std::this_thread::get_id() != workerId_.load()) JoinWorker();
  running_.store(false);
}

ErrInfo JsonUdpConnect::SetDefaultSendAddr(const SockAddr& addr) {
  params_.defaultSendAddr = addr;
  return manager_->SetDefaultSendAddr(addr);
}

ErrInfo JsonUdpConnect::SendDirect(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) {
  return manager_->SendDirect(msg, destination);
}

ErrInfo JsonUdpConnect::Send(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonUdpConnect::Send");
  if (!msg) return result;
  const size_t total = msg->attachment.size();
  msg->att = total;
  const size_t chunk = params_.chunkSize;
  if (chunk == 0 || total <= chunk) {
    outgoing_.PushBack(OutgoingMsg{msg, msg, destination});
  } else {
    const size_t count = (total + chunk - 1) / chunk;
    std::vector<OutgoingMsg> entries;
    entries.reserve(count + 1);
    entries.push_back(OutgoingMsg{msg, msg, destination});
    for (size_t i = 0; i < count; ++i) {
      auto segment = std::make_shared<JsonMsgAtt>();
      segment->leader_id = msg->GetMsgId();
      segment->seg_number = static_cast<uint32_t>(i);
      segment->seg_count = static_cast<uint32_t>(count);
      const size_t begin = i * chunk;
      const size_t end = std::min(total, begin + chunk);
      segment->attachment.assign(msg->attachment.begin() + begin, msg->attachment.begin() + end);
      segment->att = end - begin;
      entries.push_back(OutgoingMsg{msg, segment, destination});
    }
    // The leader's datagram carries the text only; its "att" still announces the total.
    msg->attachment.clear();
    msg->attachment.shrink_to_fit();
    auto locked = outgoing_.Lock();
    for (auto& entry : entries) locked.PushBack(std::move(entry));
  }
  wake_.Set();
  return result;
}

JsonUdpConnectStats JsonUdpConnect::GetStatistics() const {
  JsonUdpConnectStats stats;
  stats.msgAcked = counters_[kAcked].load();
  stats.msgAccepted = counters_[kAccepted].load();
  stats.resends = counters_[kResends].load();
  stats.duplicates = counters_[kDuplicates].load();
  stats.duplicatesAgain = counters_[kDuplicatesAgain].load();
  stats.unmatchedAcks = counters_[kUnmatchedAcks].load();
  stats.maxAckTimeMs = counters_[kMaxAckTime].load();
  stats.pingsSent = counters_[kPingsSent].load();
  stats.pingsReceived = counters_[kPingsReceived].load();
  stats.pingsAcked = counters_[kPingsAcked].load();
  stats.foreignDropped =
      counters_[kForeignDropped].load() + static_cast<uint32_t>(manager_->GetForeignDropped());
  return stats;
}

void JsonUdpConnect::ReportError(ErrInfo err) {
  if (params_.receiver) params_.receiver->OnError(this, std::move(err));
  // Without a receiver the unchecked error logs itself.
}

void JsonUdpConnect::SetError(const char* text) {
  ErrInfo err = ERR_INFO_HERE("Network::JsonUdpConnect::SetError");
  err.SetErrorText(std::string(text));
  ReportError(std::move(err));
}

void JsonUdpConnect::WorkerThreadProc() {
  workerId_.store(std::this_thread::get_id());
  lastActivityMs_.store(cmn::GetSteadyClockMs());
  while (!stop_.load()) {
    bool waiting;
    {
      std::lock_guard lock(flightMutex_);
      waiting = inFlight_.Present();
    }
    wake_.WaitMs(params_.ackTimeoutMs > 0 && waiting ? 1 : 100);
    if (stop_.load()) break;
    try {
      Pass();
    } catch (const std::exception& e) {
      SetError(e.what());
    }
  }
  workerId_.store(std::thread::id());
}

void JsonUdpConnect::Pass() {
  OutgoingMsg due;
  {
    std::lock_guard lock(flightMutex_);
    const int64_t now = cmn::GetPerfTime100ns();
    if (!inFlight_.Present()) {
      OutgoingMsg next;
      if (outgoing_.TryPop(next) && next.Present()) {
        inFlight_ = next;
        lastTransmit100ns_ = now;
        tries_ = 1;
        due = inFlight_;
      }
    } else if (params_.ackTimeoutMs > 0 && now - lastTransmit100ns_ > params_.ackTimeoutMs * 10000) {
      if (tries_ >= params_.tries) {
        GiveUp();
        throw ErrException("Protocol error. No ack received");
      }
      ++tries_;
      lastTransmit100ns_ = now;
      counters_[kResends].fetch_add(1);
      due = inFlight_;
    }
  }
  // Sent outside the flight lock: the network thread holds the socket's lock while it takes ours.
  if (due.Present()) {
    ErrInfo sent = manager_->SendDirect(due.transmit, due.destination);
    if (!sent.IsOk()) ReportError(std::move(sent));
  }
  std::shared_ptr<JsonMsg> done;
  if (delivered_.TryPop(done) && done) {
    if (params_.receiver) params_.receiver->OnMsgSent(this, done);
    wake_.Set();
  }
  InternalMsg in;
  if (incoming_.TryPop(in) && in.msg) {
    if (params_.receiver) params_.receiver->OnMsgReceived(this, in.msg, in.source);
    wake_.Set();
  }
  SendPing();
}

// Flight lock held.
void JsonUdpConnect::GiveUp() {
  const JsonMsg& transmit = *inFlight_.transmit;
  uint32_t key = transmit.GetMsgId();
  if (IsSegment(transmit)) key = static_cast<const JsonMsgAtt&>(transmit).leader_id;
  inFlight_ = OutgoingMsg();
  // The rest of the given-up message's segments; only the worker pops, so the head is stable.
  OutgoingMsg head;
  while (outgoing_.TryPop(head)) {
    if (head.transmit && IsSegment(*head.transmit) &&
        static_cast<const JsonMsgAtt&>(*head.transmit).leader_id == key)
      continue;
    outgoing_.PushFront(std::move(head));
    break;
  }
}

void JsonUdpConnect::SendPing() {
  if (!params_.pingEnabled) return;
  const SockAddr peer = manager_->GetDefaultSendAddr();
  if (!peer.IsAddrSet()) return;
  const int64_t now = cmn::GetSteadyClockMs();
  if (now - lastActivityMs_.load() < static_cast<int64_t>(params_.pingPeriodMs)) return;
  ErrInfo queued = Send(std::make_shared<JsonMsgPing>(), SockAddr());
  queued.SetChecked();
  lastActivityMs_.store(now);
  counters_[kPingsSent].fetch_add(1);
}

bool JsonUdpConnect::FromForeignSource(const SockAddr& source) const {
  if (params_.broadcast) return false;
  const SockAddr peer = manager_->GetDefaultSendAddr();
  return peer.IsValid() && !(peer == source);
}

void JsonUdpConnect::OnError(IJsonUdpManager*, ErrInfo err) { ReportError(std::move(err)); }

void JsonUdpConnect::OnMsgReceived(IJsonUdpManager*, const std::shared_ptr<JsonMsg>& msg,
                                   const SockAddr& source) {
  if (!msg) return;
  if (FromForeignSource(source)) {
    counters_[kForeignDropped].fetch_add(1);
    if (manager_->LevelOn(4))
      manager_->GetLog()->Write(4, manager_->GetName() + L": dropped " + msg->GetName() + L" from " +
                                       source.ToString() + L" (not the peer)");
    return;
  }
  lastActivityMs_.store(cmn::GetSteadyClockMs());
  if (msg->GetName() == L"ack") {
    HandleAck(*msg);
  } else {
    ErrInfo acked = manager_->SendDirect(std::make_shared<JsonMsgAck>(msg->GetMsgId()), source);
    if (!acked.IsOk()) ReportError(std::move(acked));
    if (IsDuplicate(msg->GetMsgId(), source)) {
      counters_[kDuplicates].fetch_add(1);
      counters_[kDuplicatesAgain].fetch_add(1);
    } else {
      counters_[kAccepted].fetch_add(1);
      if (msg->GetName() == L"ping") counters_[kPingsReceived].fetch_add(1);
      DeliverOrReassemble(msg, source);
    }
  }
  wake_.Set();
}

void JsonUdpConnect::HandleAck(const JsonMsg& ack) {
  std::lock_guard lock(flightMutex_);
  if (!inFlight_.Present() || ack.ack_msg_id != inFlight_.transmit->GetMsgId()) {
    counters_[kUnmatchedAcks].fetch_add(1);
    return;
  }
  const JsonMsg& transmit = *inFlight_.transmit;
  bool complete;
  if (IsSegment(transmit)) {
    const auto& segment = static_cast<const JsonMsgAtt&>(transmit);
    complete = segment.seg_number + 1 == segment.seg_count;
  } else {
    complete = inFlight_.transmit == inFlight_.tracked && (transmit.att == 0 || !transmit.attachment.empty());
  }
  if (complete) delivered_.PushBack(inFlight_.tracked);
  if (transmit.GetName() == L"ping") counters_[kPingsAcked].fetch_add(1);
  const int64_t elapsedMs = (cmn::GetPerfTime100ns() - lastTransmit100ns_) / 10000;
  inFlight_ = OutgoingMsg();
  counters_[kAcked].fetch_add(1);
  const uint32_t ms = static_cast<uint32_t>(std::max<int64_t>(elapsedMs, 0));
  uint32_t longest = counters_[kMaxAckTime].load();
  while (ms > longest && !counters_[kMaxAckTime].compare_exchange_weak(longest, ms)) {
  }
}

bool JsonUdpConnect::IsDuplicate(uint32_t msgId, const SockAddr& source) {
  const uint64_t key = SourceKey(source);
  auto it = lastAccepted_.find(key);
  if (it == lastAccepted_.end()) {
    if (lastAccepted_.size() >= kMaxRememberedSources) {
      lastAccepted_.erase(lastAcceptedOrder_.front());
      lastAcceptedOrder_.pop_front();
    }
    it = lastAccepted_.emplace(key, RecentIds()).first;
    lastAcceptedOrder_.push_back(key);
  }
  RecentIds& recent = it->second;
  for (uint32_t id : recent.ids) {
    if (id == msgId) return true;
  }
  recent.ids[recent.next] = msgId;
  recent.next = (recent.next + 1) % recent.ids.size();
  return false;
}

void JsonUdpConnect::DeliverOrReassemble(const std::shared_ptr<JsonMsg>& msg, const SockAddr& source) {
  if (pendingLeader_) {
    JsonMsg& leader = *pendingLeader_;
    if (IsSegment(*msg)) {
      const auto& segment = static_cast<const JsonMsgAtt&>(*msg);
      // The attachment grows with the segments that arrive; nothing is held for announced bytes.
      const size_t lacking = static_cast<size_t>(leader.att) - leader.attachment.size();
      const bool fits = segment.leader_id == leader.GetMsgId() && source == pendingSource_ &&
                        segment.seg_number == expectedSegment_ && segment.att == segment.attachment.size() &&
                        segment.attachment.size() <= lacking;
      if (fits) {
        leader.attachment.insert(leader.attachment.end(), segment.attachment.begin(), segment.attachment.end());
        if (++expectedSegment_ == segment.seg_count) {
          if (leader.att == leader.attachment.size())
            incoming_.PushBack(InternalMsg{pendingLeader_, pendingSource_});
          pendingLeader_.reset();
        }
        return;
      }
      pendingLeader_.reset();
      return;
    }
    // Already acknowledged, so it is delivered rather than lost with the leader.
    pendingLeader_.reset();
  }
  if (IsSegment(*msg)) return;
  if (msg->att == msg->attachment.size()) {
    incoming_.PushBack(InternalMsg{msg, source});
    return;
  }
  if (msg->att > kMaxAttachmentBytes) return;
  pendingLeader_ = msg;
  pendingSource_ = source;
  expectedSegment_ = 0;
}

}  // namespace Network
