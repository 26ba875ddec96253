/*
 * Reliable messaging over a datagram manager: each queued message is sent, held in flight until
 * its ack arrives, resent on time-out and finally given up. Large attachments are split on sending
 * and rebuilt on receipt. Sending state (inFlight_, tries_, transmission_) is touched on the work
 * queue, which is shared by connections of one network manager and clock, while received datagrams
 * are filtered, acknowledged and reassembled in the manager's callback before delivery is posted
 * to that queue. Init must precede Start; Stop keeps unsent messages, and the next Start goes on
 * with them.
 */
#include "json_transport/json_udp_connect.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "base/mutex.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/task_queue.h"

namespace Network {

namespace {

// Packs the IPv4 address above the low 16 bits, which hold the port, so two ports of one host are
// two sources. The key is only compared for equality, so byte order does not matter.
uint64_t SourceKey(const SockAddr& addr) {
  return (static_cast<uint64_t>(addr.In().sin_addr.s_addr) << 16) | addr.GetPort();
}

// This name check guards every static_cast to JsonMsgAtt below.
bool IsSegment(const JsonMsg& msg) { return msg.GetName() == L"attach"; }

// The one work queue of the connections of a network manager (and clock); it ends with the last
// connection that holds it.
std::shared_ptr<os::TaskQueue> SharedWorkQueue(const INetManager& manager, cmn::Clock& clock) {
  struct Registry {
    os::Mutex mutex;
    std::map<std::pair<const void*, const void*>, std::weak_ptr<os::TaskQueue>> queues;
  };
  static Registry* registry = new Registry;  // outlives every connection, even at exit
  os::MutexLock lock(registry->mutex);
  // Entries of queues that have ended are removed on each call, so the map does not grow with
  // managers that come and go.
  for (auto it = registry->queues.begin(); it != registry->queues.end();)
    it = it->second.expired() ? registry->queues.erase(it) : std::next(it);
  std::weak_ptr<os::TaskQueue>& slot = registry->queues[{&manager, &clock}];
  if (std::shared_ptr<os::TaskQueue> queue = slot.lock()) return queue;
  auto queue = std::make_shared<os::TaskQueue>("orv-json-udp", clock);
  // The registry keeps only a weak reference; the returned pointer is what keeps the queue alive.
  slot = queue;
  return queue;
}

}  // namespace

std::shared_ptr<JsonUdpConnect> JsonUdpConnect::Create(const ComponentInfo& component,
                                                       INetManager& netManager,
                                                       std::shared_ptr<cmn::IProcessLog> log) {
  // The object must be owned by a shared_ptr: PostWork relies on weak_from_this, and without an
  // owner every posted task would find an empty pointer and do nothing.
  return std::shared_ptr<JsonUdpConnect>(new JsonUdpConnect(component, netManager, std::move(log)));
}

JsonUdpConnect::JsonUdpConnect(const ComponentInfo& component, INetManager& netManager,
                               std::shared_ptr<cmn::IProcessLog> log)
    : netManager_(netManager), manager_(JsonUdpManager::Create(component, netManager, std::move(log))) {
  for (auto& counter : counters_) counter.store(0);
}

// There is no wait for the queue here: a running task holds a strong reference, so destruction
// cannot begin in the middle of one. It may, however, happen on the work thread, when a task
// releases the last reference.
JsonUdpConnect::~JsonUdpConnect() {
  manager_->Stop();
  running_.store(false);
  run_.fetch_add(1);
  // Work still queued holds this connection weakly and does nothing now.
}

JsonUdpConnect::Clock& JsonUdpConnect::GetClock() const {
  return params_.clock ? *params_.clock : cmn::SystemClock();
}

ErrInfo JsonUdpConnect::Init(const JsonUdpManagerParams&) {
  ErrInfo result = ERR_INFO_HERE("Network::IJsonUdpConnect::Init");
  return result.SetErrorText(L"Method not available");
}

// Stops a running connection first, because work on the queue reads params_ without a lock.
ErrInfo JsonUdpConnect::Init(const JsonUdpConnectParams& params) {
  if (running_.load()) Stop();
  params_ = params;
  JsonUdpManagerParams managerParams = params;
  // The manager reports to this object, which filters and acknowledges before it passes anything
  // on to the receiver in params_.
  managerParams.receiver = this;
  managerParams.onlyFromSendAddr = !params.broadcast;
  return manager_->Init(managerParams);
}

ErrInfo JsonUdpConnect::Start() {
  ErrInfo result = ERR_INFO_HERE("Network::JsonUdpConnect::Start");
  if (running_.load()) Stop();
  for (auto& counter : counters_) counter.store(0);
  // Before the socket opens: the network thread posts received messages to it.
  Clock& clock = GetClock();
  // A restart keeps its queue unless Init gave another clock; timers must run on the same clock
  // that GetClock reads.
  if (!queue_ || &queue_->GetClock() != &clock) queue_ = SharedWorkQueue(netManager_, clock);
  // Counts the start as activity, so the first ping is due a full period from now.
  lastActivity_.store(clock.SteadyNow().time_since_epoch().count());
  // Gives this run a new number before running_ is raised, so tasks stamped earlier stay dead.
  // From 0, Start makes it 1, Stop 2 and the next Start 3: a timer left from run 1, or work posted
  // while stopped, no longer matches.
  run_.fetch_add(1);
  running_.store(true);
  ErrInfo started = manager_->Start();
  if (!started.IsOk()) {
    Stop();
    return started;
  }
  // Posted only after the manager has started, since it may transmit at once.
  Post(&JsonUdpConnect::Resume);
  if (params_.pingEnabled) PostWork([](JsonUdpConnect& c) { c.OnPingTimer(); }, params_.pingPeriod);
  return result;
}

void JsonUdpConnect::Stop() {
  manager_->Stop();
  // Of several calls only the one that lowers the flag goes on. The message in flight and the
  // queued ones are left in place for Resume.
  if (!running_.exchange(false)) return;
  run_.fetch_add(1);
  WaitForQueue();
}

void JsonUdpConnect::WaitForQueue() const {
  // The queue runs one task at a time: once a no-op ran, work of this connection that was running
  // has ended, and what follows sees the run ended.
  if (queue_ && !queue_->IsCurrent()) queue_->RunSync([] {});
}

void JsonUdpConnect::Post(void (JsonUdpConnect::*work)()) {
  PostWork([work](JsonUdpConnect& c) { (c.*work)(); });
}

// Runs work on the queue if, by then, the connection still exists and is in the same run. The weak
// reference keeps pending timers from prolonging its life; the strong one taken inside the task
// keeps it alive during the work.
void JsonUdpConnect::PostWork(std::function<void(JsonUdpConnect&)> work, std::chrono::nanoseconds delay) {
  if (!queue_) return;
  const uint64_t run = run_.load();
  auto task = [weak = weak_from_this(), run, work = std::move(work)] {
    std::shared_ptr<JsonUdpConnect> self = weak.lock();
    if (!self || !self->running_.load() || self->run_.load() != run) return;
    // Exceptions end here and become OnError calls, so they don't reach the queue shared with
    // other connections. OnResendTimer reports a lost message this way.
    try {
      work(*self);
    } catch (const std::exception& e) {
      self->SetError(e.what());
    }
  };
  // A zero or negative delay, as Resume computes for a time-out already over, is posted for
  // immediate running.
  if (delay > std::chrono::nanoseconds::zero())
    queue_->PostDelayedTask(std::move(task), delay);
  else
    queue_->PostTask(std::move(task));
}

ErrInfo JsonUdpConnect::SetDefaultSendAddr(const SockAddr& addr) {
  params_.defaultSendAddr = addr;
  // Pings and the check for foreign sources ask the manager for the peer, so this changes whom
  // they accept and address.
  return manager_->SetDefaultSendAddr(addr);
}

// Bypasses the queue: no splitting, no resend, no OnMsgSent. If the peer acknowledges such a
// message, OnAck counts that ack as unmatched.
ErrInfo JsonUdpConnect::SendDirect(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) {
  return manager_->SendDirect(msg, destination);
}

// Success means queued, not delivered; the outcome comes later through OnMsgSent or OnError. A
// null message queues nothing. Callable from several threads, and before Start.
ErrInfo JsonUdpConnect::Send(const std::shared_ptr<JsonMsg>& msg, const SockAddr& destination) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonUdpConnect::Send");
  if (!msg) return result;
  const size_t total = msg->attachment.size();
  msg->att = total;
  const size_t chunk = params_.chunkSize;
  // A chunk size of 0 turns splitting off.
  if (chunk == 0 || total <= chunk) {
    outgoing_.PushBack(OutgoingMsg{msg, msg, destination});
  } else {
    // Rounds up: 2700 bytes in chunks of 1300 give (2700 + 1299) / 1300 = 3 segments, of 1300,
    // 1300 and 100 bytes.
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
    // One lock over all entries keeps another sender's message from slipping between them. The
    // receiving side drops a reassembly that is interrupted, and GiveUp expects the segments to
    // stand together.
    auto locked = outgoing_.Lock();
    for (auto& entry : entries) locked.PushBack(std::move(entry));
  }
  // While stopped, messages just wait in outgoing_ until Start posts Resume.
  if (running_.load()) Post(&JsonUdpConnect::Pump);
  return result;
}

// Each counter is loaded by itself, so figures taken during traffic need not agree with one
// another.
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
  // Strangers may be dropped by the manager or by OnMsgReceived; the figure adds both.
  stats.foreignDropped =
      counters_[kForeignDropped].load() + static_cast<uint32_t>(manager_->GetForeignDropped());
  stats.reassemblyDropped = counters_[kReassemblyDropped].load();
  return stats;
}

// Calls the receiver on the current thread, unlike Deliver, so OnError can come from the manager's
// callback as well as from the work queue.
void JsonUdpConnect::ReportError(ErrInfo err) {
  if (params_.receiver) params_.receiver->OnError(this, std::move(err));
  // Without a receiver the unchecked error logs itself.
}

void JsonUdpConnect::SetError(const char* text) {
  ErrInfo err = ERR_INFO_HERE("Network::JsonUdpConnect::SetError");
  err.SetErrorText(std::string(text));
  ReportError(std::move(err));
}

void JsonUdpConnect::Resume() {
  assert(queue_->IsCurrent());
  if (!inFlight_.Present()) {
    Pump();
    return;
  }
  // A message left in flight by a stop waits out the rest of its time-out, then goes on as before.
  if (params_.ackTimeout <= std::chrono::milliseconds::zero()) return;
  // Sent at 1000 ms with a time-out of 300 ms and restarted at 1100 ms, 200 ms are left; restarted
  // at 1500 ms, the result is negative and the timer runs at once.
  const auto left = lastTransmit_ + params_.ackTimeout - GetClock().SteadyNow();
  const uint64_t transmission = transmission_;
  PostWork(
      [transmission](JsonUdpConnect& c) {
        if (c.transmission_ == transmission) c.OnResendTimer();
      },
      left);
}

// Starts the next message if none is in flight. Calling it once too often is harmless, so Send
// posts it every time.
void JsonUdpConnect::Pump() {
  assert(queue_->IsCurrent());
  if (inFlight_.Present()) return;  // its ack or its time-out moves on
  OutgoingMsg next;
  while (outgoing_.TryPop(next)) {
    if (!next.Present()) continue;
    inFlight_ = std::move(next);
    // The first transmission counts as a try.
    tries_ = 1;
    Transmit();
    return;
  }
}

void JsonUdpConnect::Transmit() {
  lastTransmit_ = GetClock().SteadyNow();
  // The new number disarms the timer of the previous transmission, which compares it before
  // acting.
  const uint64_t transmission = ++transmission_;
  // Armed before sending, so a send that fails is still retried when the time-out ends.
  if (params_.ackTimeout > std::chrono::milliseconds::zero()) {
    PostWork(
        [transmission](JsonUdpConnect& c) {
          if (c.transmission_ == transmission) c.OnResendTimer();
        },
        params_.ackTimeout);
  }
  ErrInfo sent = manager_->SendDirect(inFlight_.transmit, inFlight_.destination);
  if (!sent.IsOk()) ReportError(std::move(sent));
}

void JsonUdpConnect::OnResendTimer() {
  if (!inFlight_.Present()) return;
  // With tries = 3 the message goes out three times, two of them counted as resends, and the third
  // time-out gives up.
  if (tries_ >= params_.tries) {
    GiveUp();
    // The next message goes out after the error is reported.
    Post(&JsonUdpConnect::Pump);
    throw ErrException("Protocol error. No ack received");
  }
  ++tries_;
  counters_[kResends].fetch_add(1);
  Transmit();
}

void JsonUdpConnect::GiveUp() {
  const JsonMsg& transmit = *inFlight_.transmit;
  // The key is the leader's id, whether the leader or one of its segments went unanswered. It is
  // read before inFlight_ is cleared, because transmit refers into it.
  uint32_t key = transmit.GetMsgId();
  if (IsSegment(transmit)) key = static_cast<const JsonMsgAtt&>(transmit).leader_id;
  inFlight_ = OutgoingMsg();
  ++transmission_;
  // The rest of the given-up message's segments; only the work queue pops, so the head is stable.
  OutgoingMsg head;
  while (outgoing_.TryPop(head)) {
    if (head.transmit && IsSegment(*head.transmit) &&
        static_cast<const JsonMsgAtt&>(*head.transmit).leader_id == key)
      continue;
    // The first entry that is not such a segment goes back to the front, which keeps the sending
    // order even if Send appended meanwhile.
    outgoing_.PushFront(std::move(head));
    break;
  }
}

// received is taken when the datagram arrives, so time spent waiting in the work queue does not
// count as ack time.
void JsonUdpConnect::OnAck(uint32_t ackedId, Clock::SteadyTime received) {
  // Each segment is acknowledged under its own id, not the leader's. A second ack for a message
  // that was resent ends up here too.
  if (!inFlight_.Present() || ackedId != inFlight_.transmit->GetMsgId()) {
    counters_[kUnmatchedAcks].fetch_add(1);
    return;
  }
  const JsonMsg& transmit = *inFlight_.transmit;
  // Decides whether the whole message has arrived: with the last segment (number 2 of 3, as 2 + 1
  // == 3), or with an unsplit message. A leader announcing 2700 bytes with its attachment emptied
  // is not complete yet.
  bool complete;
  if (IsSegment(transmit)) {
    const auto& segment = static_cast<const JsonMsgAtt&>(transmit);
    complete = segment.seg_number + 1 == segment.seg_count;
  } else {
    complete = inFlight_.transmit == inFlight_.tracked && (transmit.att == 0 || !transmit.attachment.empty());
  }
  if (transmit.GetName() == L"ping") counters_[kPingsAcked].fetch_add(1);
  // Measured from the latest transmission, so a resent message does not include the earlier
  // time-outs.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(received - lastTransmit_);
  std::shared_ptr<JsonMsg> tracked = std::move(inFlight_.tracked);
  inFlight_ = OutgoingMsg();
  ++transmission_;
  const uint32_t ms = static_cast<uint32_t>(std::max<int64_t>(elapsed.count(), 0));
  uint32_t longest = counters_[kMaxAckTime].load();
  // On failure compare_exchange_weak reloads longest, so the loop ends once the stored maximum is
  // at least ms.
  while (ms > longest && !counters_[kMaxAckTime].compare_exchange_weak(longest, ms)) {
  }
  // The next datagram goes out before the receiver is told, so a slow OnMsgSent does not hold it
  // back. The tracked message was moved out above because Pump refills inFlight_.
  Pump();
  if (complete && params_.receiver) params_.receiver->OnMsgSent(this, tracked);
  // Counted once the sender was told: a reader of the count sees the sender's state after the ack.
  counters_[kAcked].fetch_add(1);
}

void JsonUdpConnect::OnPingTimer() {
  if (!params_.pingEnabled) return;
  const Clock::SteadyTime now = GetClock().SteadyNow();
  const Clock::SteadyTime last{Clock::SteadyTime::duration(lastActivity_.load())};
  // A period of zero or less falls back to 1000 ms; otherwise the timer would repost itself
  // without pause.
  auto next = params_.pingPeriod > std::chrono::milliseconds::zero()
                  ? std::chrono::nanoseconds(params_.pingPeriod)
                  : std::chrono::nanoseconds(std::chrono::milliseconds(1000));
  // Without a peer address no ping is sent, but the timer keeps running and pings begin once an
  // address is set.
  if (manager_->GetDefaultSendAddr().IsAddrSet()) {
    if (now - last >= params_.pingPeriod) {
      // Pings are queued like other messages: they wait their turn, are resent, and an unanswered
      // one ends in OnError.
      ErrInfo queued = Send(std::make_shared<JsonMsgPing>(), SockAddr());
      queued.SetChecked();
      lastActivity_.store(now.time_since_epoch().count());
      counters_[kPingsSent].fetch_add(1);
    } else {
      // With a period of 1000 ms, a message received at 999 ms and the timer firing at 1000 ms,
      // next is 999 ms, so the ping falls due at 1999 ms.
      next = last + params_.pingPeriod - now;  // traffic came meanwhile
    }
  }
  PostWork([](JsonUdpConnect& c) { c.OnPingTimer(); }, next);
}

// Every source is accepted in broadcast mode or while no valid peer address is set.
bool JsonUdpConnect::FromForeignSource(const SockAddr& source) const {
  if (params_.broadcast) return false;
  const SockAddr peer = manager_->GetDefaultSendAddr();
  return peer.IsValid() && !(peer == source);
}

void JsonUdpConnect::OnError(IJsonUdpManager*, ErrInfo err) { ReportError(std::move(err)); }

void JsonUdpConnect::OnMsgReceived(IJsonUdpManager*, const std::shared_ptr<JsonMsg>& msg,
                                   const SockAddr& source) {
  if (!msg) return;
  // Checked before anything else, so a stranger gets no ack and does not postpone the pings.
  if (FromForeignSource(source)) {
    counters_[kForeignDropped].fetch_add(1);
    if (manager_->LevelOn(4))
      manager_->WritePeerLine(JsonUdpManager::PeerLine::Stranger, 4, [&] {
        return manager_->GetName() + L": dropped " + msg->GetName() + L" from " + source.ToString() +
               L" (not the peer)";
      });
    return;
  }
  const Clock::SteadyTime now = GetClock().SteadyNow();
  lastActivity_.store(now.time_since_epoch().count());
  if (msg->GetName() == L"ack") {
    const uint32_t acked = msg->ack_msg_id;
    // Posted because the in-flight state belongs to the work queue.
    PostWork([acked, now](JsonUdpConnect& c) { c.OnAck(acked, now); });
  } else {
    // Acknowledged before the duplicate check: a repeat usually means the first ack was lost, and
    // without another the sender would go on until it gives up. The ack says the datagram arrived,
    // not that the receiver has handled it.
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
}

// Posting keeps the receiver's work off the calling thread and preserves arrival order. A message
// still queued when the connection stops is not delivered.
void JsonUdpConnect::Deliver(const std::shared_ptr<JsonMsg>& msg, const SockAddr& source) {
  PostWork([msg, source](JsonUdpConnect& c) {
    if (c.params_.receiver) c.params_.receiver->OnMsgReceived(&c, msg, source);
  });
}

// Remembers the latest ids per source, so a late copy is recognised even after newer messages or
// other peers' traffic. An unknown id is recorded as a side effect. Start does not clear this
// memory.
bool JsonUdpConnect::IsDuplicate(uint32_t msgId, const SockAddr& source) {
  const uint64_t key = SourceKey(source);
  auto it = lastAccepted_.find(key);
  if (it == lastAccepted_.end()) {
    if (lastAccepted_.size() >= kMaxRememberedSources) {
      // The source that was added first makes room, regardless of how recently it spoke. Map and
      // order list must hold the same keys.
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
  // The ids form a ring: once it is full, the next new id replaces the oldest.
  recent.next = (recent.next + 1) % recent.ids.size();
  return false;
}

void JsonUdpConnect::DropPending(const std::wstring& why) {
  const uint32_t dropped = counters_[kReassemblyDropped].fetch_add(1) + 1;
  // Id and source are copied before the reset because the log line is built afterwards.
  const uint32_t id = pendingLeader_ ? pendingLeader_->GetMsgId() : 0;
  const SockAddr source = pendingSource_;
  pendingLeader_.reset();
  manager_->WritePeerLine(JsonUdpManager::PeerLine::DroppedMessage, 0, [&] {
    return StringFormat(L"%ls: message %u from %ls dropped: %ls (%u dropped so far)", manager_->GetName().c_str(),
                        id, source.ToString().c_str(), why.c_str(), dropped);
  });
}

// Passes on whole messages and rebuilds split ones, one at a time: a leader is held until its
// segments have come in order from the same source. Anything that breaks the sequence drops the
// held message.
void JsonUdpConnect::DeliverOrReassemble(const std::shared_ptr<JsonMsg>& msg, const SockAddr& source) {
  if (pendingLeader_) {
    JsonMsg& leader = *pendingLeader_;
    if (IsSegment(*msg)) {
      const auto& segment = static_cast<const JsonMsgAtt&>(*msg);
      // The attachment grows with the segments that arrive; nothing is held for announced bytes.
      const size_t lacking = static_cast<size_t>(leader.att) - leader.attachment.size();
      // The first segment fixes the count that the later ones must repeat.
      if (expectedSegment_ == 0) expectedCount_ = segment.seg_count;
      std::wstring disagreement;
      if (segment.leader_id != leader.GetMsgId())
        disagreement = StringFormat(L"a segment names message %u", segment.leader_id);
      else if (!(source == pendingSource_))
        disagreement = L"a segment came from " + source.ToString();
      else if (segment.seg_number != expectedSegment_)
        disagreement = StringFormat(L"segment %u came where %u was due", segment.seg_number, expectedSegment_);
      else if (segment.seg_count != expectedCount_ || segment.seg_count == 0)
        disagreement = StringFormat(L"segment %u counts %u segments, the first counted %u", segment.seg_number,
                                    segment.seg_count, expectedCount_);
      else if (segment.att != segment.attachment.size())
        disagreement = StringFormat(L"segment %u announces %llu bytes and carries %zu", segment.seg_number,
                                    static_cast<unsigned long long>(segment.att), segment.attachment.size());
      else if (segment.attachment.size() > lacking)
        disagreement = StringFormat(L"segment %u carries %zu bytes where %zu are lacking", segment.seg_number,
                                    segment.attachment.size(), lacking);
      if (!disagreement.empty()) {
        // The segments still to come then find no leader and are discarded below without another
        // count.
        DropPending(L"its segments disagree: " + disagreement);
        return;
      }
      leader.attachment.insert(leader.attachment.end(), segment.attachment.begin(), segment.attachment.end());
      // For 2700 announced bytes, segments of 1300, 1300 and 100 bring expectedSegment_ to 3 and
      // the sizes match. Segments of 1300 and 100 for 2000 announced reach their count with 1400
      // bytes, and the message is dropped.
      if (++expectedSegment_ == segment.seg_count) {
        if (leader.att == leader.attachment.size()) {
          Deliver(pendingLeader_, pendingSource_);
          pendingLeader_.reset();
        } else {
          DropPending(StringFormat(L"its segments carry %zu bytes of the %llu announced", leader.attachment.size(),
                                   static_cast<unsigned long long>(leader.att)));
        }
      }
      return;
    }
    // Already acknowledged, so it is delivered rather than lost with the leader.
    DropPending(L"another message came before its last segment");
  }
  if (IsSegment(*msg)) return;
  // "att" equal to the bytes carried, including 0 and 0, means nothing is to follow.
  if (msg->att == msg->attachment.size()) {
    Deliver(msg, source);
    return;
  }
  // A leader announcing more than the limit opens no reassembly.
  if (msg->att > kMaxAttachmentBytes) return;
  // The received object itself is kept and its attachment grows in place; it is the one delivered
  // at the end.
  pendingLeader_ = msg;
  pendingSource_ = source;
  expectedSegment_ = 0;
  expectedCount_ = 0;
}

}  // namespace Network
