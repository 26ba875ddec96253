/*
 * Carries JSON messages and binary frames both ways over one TCP socket. Received bytes go from
 * OnDataReceived through FeedFrom to the frame reader, which calls back OnMsgPart or
 * OnBinaryFrame; a completed value ends in DeliverValue, where it wakes a waiting Send or goes to
 * the manager's receiver. Chunks that cannot be read yet, because a pass is used up or the shared
 * frame budget is short, wait in held_ until OnReceiveHeld takes them up again. Closing can start
 * on several threads, and the one that flips open_ in CloseLink does the work.
 */
#include "json_transport/json_tcp_connect.h"

#include <chrono>

#include "base/mutex.h"
#include "base/clock.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/time_utils.h"
#include "json_transport/json_tcp_manager.h"
#include "json/network_encoder.h"
#include "json/value.h"
#include "net/packet.h"

namespace Network {

std::wstring IJsonTcpConnect::GetPeerAddrString() const {
  std::shared_ptr<ITcpSock> socket = GetSocket();
  if (!socket) return {};
  return socket->GetParams().RemoteAddr.ToString();
}

std::shared_ptr<JsonTcpConnect> JsonTcpConnect::Create(std::weak_ptr<JsonTcpManager> manager,
                                                       std::shared_ptr<ITcpSock> socket,
                                                       INetworkEncoder* encoder, bool outgoing) {
  std::shared_ptr<JsonTcpConnect> created(
      new JsonTcpConnect(std::move(manager), std::move(socket), encoder, outgoing));
  // The budget calls these from other links' threads, also after this link is gone.
  std::weak_ptr<JsonTcpConnect> weak = created;
  // The weak pointer also avoids a cycle: the meter lives inside this link, so a shared pointer in
  // its callbacks would keep the link alive for good. The constructor could not set them, having
  // no shared pointer yet to derive a weak one from.
  created->splitter_.Meter().SetCallbacks(
      [weak] {
        if (auto c = weak.lock()) c->CloseForBudget();
      },
      [weak] {
        if (auto c = weak.lock())
          if (c->socket_) c->socket_->ResumeReceive();
      });
  return created;
}

namespace {
// This and the helpers below serve the constructor, which may find the manager already gone. Each
// then has a fallback: the parser's own bounds, no budget, or the system clock.
size_t TextBound(const std::weak_ptr<JsonTcpManager>& manager) {
  auto m = manager.lock();
  return m ? m->GetParams().maxTextBytes : JsonMsgStreamParser::kMaxTextBytes;
}
size_t AttachmentBound(const std::weak_ptr<JsonTcpManager>& manager) {
  auto m = manager.lock();
  return m ? m->GetParams().maxAttachmentBytes : JsonMsgStreamParser::kMaxAttachmentBytes;
}
std::shared_ptr<FrameMemoryBudget> Budget(const std::weak_ptr<JsonTcpManager>& manager) {
  auto m = manager.lock();
  return m ? m->GetFrameBudget() : nullptr;
}
cmn::Clock* ClockOf(const std::weak_ptr<JsonTcpManager>& manager) {
  auto m = manager.lock();
  return m ? &m->GetClock() : nullptr;
}
cmn::Clock& ClockRef(const std::weak_ptr<JsonTcpManager>& manager) {
  cmn::Clock* clock = ClockOf(manager);
  return clock ? *clock : cmn::SystemClock();
}

// Wakes a reply wait when a hand-moved clock moves; a real clock's wait has its own deadline.
class ClockWaker final : private cmn::Clock::Listener {
 public:
  ClockWaker(cmn::Clock& clock, NamedMutex& mutex, std::condition_variable_any& wake)
      : clock_(clock), mutex_(mutex), wake_(wake) {
    // The destructor repeats this test, so that removing the listener matches adding it.
    if (!clock_.IsRealTime()) clock_.AddListener(this);
  }
  ~ClockWaker() {
    if (!clock_.IsRealTime()) clock_.RemoveListener(this);
  }

 private:
  void OnClockAdvanced() override {
    // Taken so that a waiter between its time check and its wait cannot miss the wake-up.
    std::lock_guard<NamedMutex> lock(mutex_);
    wake_.notify_all();
  }
  cmn::Clock& clock_;
  NamedMutex& mutex_;
  std::condition_variable_any& wake_;
};
}  // namespace

// The helpers in the initializer list use the parameter manager, which is copied and not moved
// into manager_, so they do not depend on the order of the members. An accepted socket counts as
// opened from the start, an outgoing one does not.
JsonTcpConnect::JsonTcpConnect(std::weak_ptr<JsonTcpManager> manager, std::shared_ptr<ITcpSock> socket,
                               INetworkEncoder* encoder, bool outgoing)
    : socket_(std::move(socket)),
      errorState_(L"JsonTcpConnect."),
      outgoing_(outgoing),
      socketOpened_(!outgoing),
      manager_(manager),
      splitter_(encoder, TextBound(manager), AttachmentBound(manager), Budget(manager), ClockOf(manager)),
      encoder_(encoder),
      clock_(ClockRef(manager)) {
  // Binary frames and JSON texts are charged to the same meter, so the budget sees one account for
  // the link.
  frameReader_.SetMeter(&splitter_.Meter());
  const auto now = NowRep();
  // Both times start at creation, so silence is measured from here and not from zero.
  lastRecv_.store(now);
  lastSend_.store(now);
  // Copied while the manager can be locked, so that logging and reply time-outs later work without
  // it.
  if (auto m = manager_.lock()) {
    log_ = m->GetLog();
    managerPrefix_ = m->GetLogPrefix();
    logOn_ = m->IsLogOn();
    idle_ = m->GetIdleParams();
    replyTimeout_ = m->GetParams().replyTimeout;
  }
  PeerLogLimiter::Options limits;
  limits.clock = ClockOf(manager_);
  if (auto m = manager_.lock()) limits.overall = m->GetPeerLogOverall();
  // Named when a summary is written: an outgoing link knows its peer only once it is opened.
  peerLog_ = std::make_unique<PeerLogLimiter>([this] { return Prefix() + L"JSON link"; }, std::move(limits));
}

// The pipes were given this link as a plain pointer, so they are released first. Disconnect then
// does nothing if the link is already closed.
JsonTcpConnect::~JsonTcpConnect() {
  ReleasePipes();
  Disconnect();
}

// Callers also test this before LogLine when the text is costly: an argument such as
// msg->ToString() would be composed even with the level off.
bool JsonTcpConnect::LevelOn(int level) const { return logOn_ && log_ && IsLogLevelOn(log_.get(), level); }

void JsonTcpConnect::LogLine(int level, const std::wstring& text) const {
  if (!LevelOn(level)) return;
  log_->Write(level, Prefix() + text);
}

std::wstring JsonTcpConnect::Prefix() const {
  if (!socket_) return managerPrefix_ + L": ";
  return StringFormat(L"%ls(addr=%ls): ", managerPrefix_.c_str(), GetPeerAddrString().c_str());
}

void JsonTcpConnect::SetPeerId(const std::wstring& id) {
  {
    os::MutexLock lock(peerIdMutex_);
    peerId_ = id;
  }
  errorState_.SetInfo(L"JsonTcpConnect." + id);
}

std::wstring JsonTcpConnect::GetPeerId() const {
  os::MutexLock lock(peerIdMutex_);
  return peerId_;
}

// The first reason given stays. If "server stopping" was set and OnClose then offers "closed by
// peer", the former is kept.
void JsonTcpConnect::SetCloseReason(const std::wstring& reason) {
  os::MutexLock lock(peerIdMutex_);
  if (closeReason_.empty()) closeReason_ = reason;
}

std::wstring JsonTcpConnect::GetCloseReason() const {
  os::MutexLock lock(peerIdMutex_);
  return closeReason_;
}

uint64_t JsonTcpConnect::GetUserContext() const {
  auto m = manager_.lock();
  return m ? m->GetUserContext() : 0;
}

int32_t JsonTcpConnect::GetState() const { return socket_ ? socket_->GetState() : 0; }

void JsonTcpConnect::SetIdleParams(const IdleParams& params) {
  os::MutexLock lock(idleMutex_);
  // New limits count from now. Without this, a link silent for 50 s would at once be past a limit
  // newly set to 30 s.
  TouchActivity();
  idle_ = params;
}

IdleParams JsonTcpConnect::GetIdleParams() const {
  os::MutexLock lock(idleMutex_);
  return idle_;
}

void JsonTcpConnect::TouchActivity() {
  const auto now = NowRep();
  lastRecv_.store(now);
  lastSend_.store(now);
}

// Puts a new packet with text, zero byte and attachment into packet. The 0 passed to ToPacket
// means no size limit, and replyRequested goes into the text without changing msg.
ErrInfo JsonTcpConnect::BuildPacket(const JsonMsg& msg, bool replyRequested,
                                    std::shared_ptr<Packet>& packet) {
  packet = std::make_shared<Packet>();
  ErrInfo result = msg.ToPacket(*packet, replyRequested, 0);
  if (!result.IsOk()) return result;
  if (encoder_) {
    // The hook has no encode side yet: its users pass null.
    result = ERR_INFO_HERE("Network::JsonTcpConnect::BuildPacket");
    result.SetErrorText(L"Network encoder cannot encode");
  }
  return result;
}

// Does not wait for the peer: success means that the socket took the packet. A failed attempt
// leaves lastSend_ as it was and so does not count as activity.
ErrInfo JsonTcpConnect::Post(const std::shared_ptr<JsonMsg>& msg) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonTcpConnect::Post");
  if (!msg) return result.SetErrorText(L"Empty message");
  if (msg->name != L"idle" && LevelOn(4)) LogLine(4, L"==> post: " + msg->ToString());
  std::shared_ptr<Packet> packet;
  result = BuildPacket(*msg, false, packet);
  if (result.IsOk()) {
    if (!socket_) {
      result = ERR_INFO_HERE("Network::JsonTcpConnect::Post");
      result.SetErrorText(L"Can not send to closed socket");
    } else {
      result = socket_->Send(std::move(packet));
    }
  }
  if (result.IsOk()) {
    lastSend_.store(NowRep());
  } else if (logOn_ && log_) {
    log_->Write(0, Prefix() + L"==> post error: " + result.ToString());
  }
  return result;
}

// Blocks until a message acknowledging request's msg_id arrives or replyTimeout_ runs out.
// DeliverValue stores the reply and wakes the wait, so a call on the thread that delivers this
// link's data would hold up its own answer.
ErrInfo JsonTcpConnect::Send(const std::shared_ptr<JsonMsg>& request, std::shared_ptr<JsonMsg>& reply) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonTcpConnect::Send");
  if (!request) return result.SetErrorText(L"Empty message");
  if (request->name != L"idle" && LevelOn(4)) LogLine(4, L"==> send: " + request->ToString());
  std::shared_ptr<Packet> packet;
  ErrInfo built = BuildPacket(*request, true, packet);
  if (!built.IsOk()) return built;

  const uint32_t id = request->msg_id;
  // Shared with requests_, so it stays valid while DeliverValue fills it. The waker is declared
  // after it and thus destroyed first, while the condition variable it refers to still exists.
  auto waiting = std::make_shared<JsonTcpRequest>(id);
  // The time-out counts from the send, on the manager's clock.
  ClockWaker waker(clock_, requestsMutex_, waiting->wake);
  // Fixed once, so wake-ups do not lengthen the wait: with a time-out of 5 s, a request started at
  // 100 s ends at 105 s however often the loop below turns.
  const cmn::Clock::SteadyTime deadline = clock_.SteadyNow() + replyTimeout_;
  {
    NamedLockGuard lock(requestsMutex_, L"Send");
    // Entered before the packet goes out, because the reply can arrive on another thread before
    // the socket's Send returns. Without an entry it would be taken for an ordinary message.
    requests_[id] = waiting;
  }
  ErrInfo sent;
  if (!socket_) {
    sent = ERR_INFO_HERE("Network::JsonTcpConnect::Send");
    sent.SetErrorText(L"JsonTcpConnect::Send: Can not send to closed socket");
  } else {
    sent = socket_->Send(std::move(packet));
  }
  if (!sent.IsOk()) {
    if (logOn_ && log_) log_->Write(0, Prefix() + L"==> send error: " + sent.ToString());
    NamedLockGuard lock(requestsMutex_, L"Send");
    auto it = requests_.find(id);
    // The entry may belong to someone else by now: sending the same message object twice at once
    // puts the later waiter under the same msg_id.
    if (it != requests_.end() && it->second == waiting) requests_.erase(it);
    return sent;
  }
  lastSend_.store(NowRep());

  std::shared_ptr<JsonMsg> answer;
  {
    std::unique_lock<NamedMutex> lock(requestsMutex_);
    // Tested again after each wake-up, which may be spurious or come from a clock step that stops
    // short of the deadline.
    while (!waiting->reply && clock_.SteadyNow() < deadline) {
      // A hand-moved clock's deadline means nothing to the condition variable, so that wait is
      // open-ended and relies on ClockWaker's notify.
      if (clock_.IsRealTime())
        waiting->wake.wait_until(lock, deadline);
      else
        waiting->wake.wait(lock);
    }
    // A reply stored by now counts even if the deadline has just passed. One that comes after the
    // entry is erased goes to the receiver as a message.
    answer = waiting->reply;
    auto it = requests_.find(id);
    if (it != requests_.end() && it->second == waiting) requests_.erase(it);
  }
  if (!answer) return result.SetErrorText(L"Reply timeout");
  // Set before the error check, so a caller whose result is a failure can still look at the peer's
  // error message.
  reply = answer;
  if (answer->name == L"error") {
    if (auto* error = dynamic_cast<JsonMsgError*>(answer.get())) return result.SetErrorText(error->txt);
    return result.SetErrorText(L"Undefined error");
  }
  return result;
}

void JsonTcpConnect::Disconnect() { CloseLink(); }

// Returns true to the one caller that closed the link and false to later ones, which lets OnError,
// OnClose and CloseForBound report a drop once. The atomic exchange decides between threads.
bool JsonTcpConnect::CloseLink() {
  if (!open_.exchange(false)) return false;
  // Takes a reference because the destructor also comes through here, when shared_from_this can no
  // longer give a pointer.
  if (auto m = manager_.lock()) m->RetireConnect(*this);
  LogLine(2, L"Peer disconnected.");
  // Closing the socket waits for the delivery in progress; a large text's read gives way first.
  splitter_.Abandon();
  if (socket_) socket_->Close();
  // A closed link holds no partly received frame for the time it is kept.
  splitter_.Release();
  {
    os::MutexLock lock(heldMutex_);
    // FeedFrom checks open_ under this mutex before putting a rest back. Since open_ is already
    // false, it adds nothing after this clear.
    held_.clear();
  }
  if (log_) peerLog_->Flush(log_.get(), 0);
  return true;
}

void JsonTcpConnect::SetMsgFilter(MsgFilter filter) {
  os::MutexLock lock(filterMutex_);
  filter_ = std::move(filter);
}

void JsonTcpConnect::ClearMsgFilter() {
  os::MutexLock lock(filterMutex_);
  filter_ = nullptr;
}

// The filter is copied under the lock and run outside it, so it may itself set or clear the
// filter. A call under way can therefore still finish after ClearMsgFilter has returned. With no
// filter set the answer is false.
bool JsonTcpConnect::FilterMsg(const std::shared_ptr<JsonMsg>& msg) {
  MsgFilter filter;
  {
    os::MutexLock lock(filterMutex_);
    filter = filter_;
  }
  return filter ? filter(msg) : false;
}

// The flags are independent: send is read by the Post that takes a unique pointer, receive by
// OnBinaryFrame.
void JsonTcpConnect::EnableBinPackets(bool send, bool receive) {
  binSend_.store(send);
  binRecv_.store(receive);
}

// Lets go of the old pipe before joining the one called name; an empty name or null pipes just
// detaches. The lock covers the pointer alone, and the calls into the pipes run outside it.
void JsonTcpConnect::SetSendPipe(PacketPipeManager* pipes, const std::wstring& name) {
  std::shared_ptr<PacketPipe> old;
  {
    os::MutexLock lock(pipesMutex_);
    old = std::move(sendPipe_);
    sendPipe_.reset();
  }
  if (old) old->Release(this);
  if (name.empty() || !pipes) return;
  std::shared_ptr<PacketPipe> pipe = pipes->GetPipe(name, this);
  if (!pipe) return;
  pipe->AddReceiver(this, this);
  pipe->AddSubscriber(this, this);
  os::MutexLock lock(pipesMutex_);
  sendPipe_ = std::move(pipe);
}

// Unlike SetSendPipe this registers neither receiver nor subscriber: OnBinaryFrame pushes into the
// pipe and takes nothing out of it.
void JsonTcpConnect::SetRecvPipe(PacketPipeManager* pipes, const std::wstring& name) {
  std::shared_ptr<PacketPipe> old;
  {
    os::MutexLock lock(pipesMutex_);
    old = std::move(recvPipe_);
    recvPipe_.reset();
  }
  if (old) old->Release(this);
  if (name.empty() || !pipes) return;
  std::shared_ptr<PacketPipe> pipe = pipes->GetPipe(name, this);
  os::MutexLock lock(pipesMutex_);
  recvPipe_ = std::move(pipe);
}

// Both pointers are taken under one lock, so a second call finds them null and releases nothing
// twice.
void JsonTcpConnect::ReleasePipes() {
  std::shared_ptr<PacketPipe> send, recv;
  {
    os::MutexLock lock(pipesMutex_);
    send = std::move(sendPipe_);
    recv = std::move(recvPipe_);
    sendPipe_.reset();
    recvPipe_.reset();
  }
  if (send) send->Release(this);
  if (recv) recv->Release(this);
}

// Has to pass before DoSendBinPacket, which uses socket_ unchecked and has two bytes for the size.
// The outcome, success included, goes into errorState_, from which the pipe handlers tell a first
// refusal from a repeated one.
ErrInfo JsonTcpConnect::CheckCanTakeBinPacket(size_t size) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonTcpConnect::CheckCanTakeBinPacket");
  if (!open_.load())
    result.SetErrorText(L"Not connected");
  else if (size > kMaxBinPacketBytes)
    result.SetErrorText(L"Binary packet is too big");
  else if (!socket_)
    result.SetErrorText(L"Can not send to closed socket");
  return errorState_.SetState(result);
}

ErrInfo JsonTcpConnect::DoSendBinPacket(std::shared_ptr<Packet> packet) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonTcpConnect::DoSendBinPacket");
  const size_t queued = socket_->GetPendingOutputCount();
  // Two thresholds keep sending from switching on and off around a single value. If the start were
  // 100 and the end 20, the drain would begin at 101 queued packets, still refuse at 21 and end at
  // 20.
  if (draining_.load()) {
    if (queued > kDrainEndCount)
      return errorState_.SetState(result.SetErrorText(L"Can not send: queue draining in progress"));
    draining_.store(false);
  } else if (queued > kDrainStartCount) {
    draining_.store(true);
    return errorState_.SetState(
        result.SetErrorText(L"Can not send: queue size is too big, starting to drain"));
  }
  // Read now, because packet is moved into the frame below.
  const size_t size = packet->Size();
  auto header = std::make_shared<Packet>(4);
  // The length goes low byte first: 300 bytes, 0x012C, give the header FF 00 2C 01.
  const uint8_t bytes[4] = {0xFF, 0x00, static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8)};
  header->Append(bytes, 4);
  // Header and body go to the socket in one call. With two calls, another thread's data could land
  // between them and break the framing.
  const std::shared_ptr<Packet> frame[2] = {std::move(header), std::move(packet)};
  result = socket_->Send(frame, 2);
  return errorState_.SetState(result);
}

ErrInfo JsonTcpConnect::Post(const std::shared_ptr<Packet>& packet) {
  if (!packet) {
    ErrInfo result = ERR_INFO_HERE("Network::JsonTcpConnect::Post");
    return result.SetErrorText(L"Empty packet");
  }
  ErrInfo check = CheckCanTakeBinPacket(packet->Size());
  if (!check.IsOk()) return check;
  return DoSendBinPacket(packet);
}

// While binary sending is off, or when a check fails, packet stays with the caller. Once it is
// moved into DoSendBinPacket it is gone, also when draining refuses it.
ErrInfo JsonTcpConnect::Post(std::unique_ptr<Packet>& packet) {
  ErrInfo result = ERR_INFO_HERE("Network::JsonTcpConnect::Post");
  if (!binSend_.load()) return result;
  if (!packet) return result.SetErrorText(L"Empty packet");
  ErrInfo check = CheckCanTakeBinPacket(packet->Size());
  if (!check.IsOk()) return check;
  return DoSendBinPacket(std::shared_ptr<Packet>(std::move(packet)));
}

// A closed link (its server restarting, a reconnect under way) declines what the pipe offers, which
// stays with the pipe for its next link: said once, as information, since the close itself was
// logged. Other failures are logged when dropped.
void JsonTcpConnect::OnPipePacket(std::unique_ptr<Packet>& packet) {
  // Read before Post, which overwrites errorState_. True marks the first refusal in a row, the one
  // that gets logged.
  const bool wasOk = errorState_.IsOk();
  OnPipePostDone(Post(packet), wasOk);
}

void JsonTcpConnect::OnPipePublishedPacket(const std::shared_ptr<Packet>& packet) {
  const bool wasOk = errorState_.IsOk();
  OnPipePostDone(Post(packet), wasOk);
}

void JsonTcpConnect::OnPipePostDone(ErrInfo result, bool wasOk) {
  if (result.IsOk() || open_.load()) return;
  result.SetChecked();
  if (wasOk) LogLine(2, L"Binary packets are not sent: the link is closed");
}

void JsonTcpConnect::OnConnect(ITcpSock* socket) {
  // Notices from a socket other than this link's own are ignored, here and in the other socket
  // handlers.
  if (socket != socket_.get()) return;
  LogLine(2, L"Connect peer. TCP notification OnConnect");
  auto m = manager_.lock();
  if (m) m->CallReceiver([&](IJsonTcpReceiver& receiver) { receiver.OnConnected(shared_from_this()); });
}

void JsonTcpConnect::OnDataReceived(ITcpSock* socket, std::shared_ptr<Packet> packet) {
  if (socket != socket_.get() || !packet || !open_.load()) return;
  // Stamped on arrival, so data that has to wait in held_ counts as activity too.
  lastRecv_.store(NowRep());
  {
    os::MutexLock lock(heldMutex_);
    // Behind what is kept: the order of the stream holds.
    if (passDone_ || waitingForBudget_ || !held_.empty()) {
      held_.push_back({std::move(packet), 0});
      return;
    }
  }
  FeedFrom(std::move(packet), 0);
}

// Feeds one chunk from offset on and keeps what the reader did not take. If 300 bytes of a
// 1000-byte packet are consumed from offset 200, offset becomes 500 and the last 500 bytes wait in
// held_.
void JsonTcpConnect::FeedFrom(std::shared_ptr<Packet> packet, size_t offset) {
  offset += frameReader_.Feed(packet->Data() + offset, packet->Size() - offset, *this);
  if (offset < packet->Size()) {
    os::MutexLock lock(heldMutex_);
    if (!open_.load()) return;
    // Goes to the front, since these bytes came before whatever is already queued.
    held_.push_front({std::move(packet), offset});
  }
  if (splitter_.Meter().Owes()) {
    // Makes OnDataReceived queue new chunks until the meter has settled.
    waitingForBudget_ = true;
    KeepWaitingForBudget();
  }
}

// Returns true as long as the link has to wait. When room is made, the budget's callback set in
// Create resumes the socket, and OnReceiveHeld comes back here to settle.
bool JsonTcpConnect::KeepWaitingForBudget() {
  if (!waitingForBudget_) return false;
  // Paused first: room made after this cannot go unnoticed.
  socket_->PauseReceive();
  if (!splitter_.Meter().Settle()) return true;
  waitingForBudget_ = false;
  socket_->ResumeReceive();
  return false;
}

// Works off held_ in a new pass. True means that something is still kept, false lets the socket
// read again.
bool JsonTcpConnect::OnReceiveHeld(ITcpSock* socket) {
  if (socket != socket_.get()) return false;
  if (KeepWaitingForBudget()) return true;
  passDone_ = false;
  while (!passDone_ && !waitingForBudget_) {
    HeldChunk next;
    {
      os::MutexLock lock(heldMutex_);
      if (held_.empty() || !open_.load()) {
        held_.clear();
        return false;
      }
      next = std::move(held_.front());
      // Taken out under the lock but fed outside it, because FeedFrom locks heldMutex_ itself.
      held_.pop_front();
    }
    FeedFrom(std::move(next.packet), next.offset);
  }
  os::MutexLock lock(heldMutex_);
  if (!held_.empty() || waitingForBudget_) return true;
  passDone_ = false;  // the socket reads again: nothing is to wait behind a kept chunk
  return false;
}

// Lets the socket count the finished frame. When it allows no more, false stops the reader inside
// the chunk, and passDone_ sends later data to held_ until the next pass.
bool JsonTcpConnect::OnFrameDone() {
  if (!socket_ || socket_->CountReceivedUnits(1)) return true;
  passDone_ = true;
  return false;
}

void JsonTcpConnect::OnError(ITcpSock* socket, const ErrInfo& err) {
  if (socket != socket_.get() || !open_.load()) return;
  LogLine(2, L"Disconnect peer. TCP notification OnError" + err.ToStringNoLocation());
  // Whoever closes the link reports the drop, once.
  if (!CloseLink()) return;
  auto m = manager_.lock();
  if (m) {
    m->CallReceiver([&](IJsonTcpReceiver& receiver) {
      receiver.OnError(shared_from_this(), err);
      MarkReported(err);
    });
  }
}

void JsonTcpConnect::MarkReported(const ErrInfo& err) {
  // A copy takes over the duty to report (the error's own line when dropped unchecked); the
  // receiver reported it.
  ErrInfo reported(err);
  reported.SetChecked();
}

void JsonTcpConnect::OnClose(ITcpSock* socket, const ErrInfo& err) {
  if (socket != socket_.get()) return;
  LogLine(2, L"Disconnect peer. TCP notification OnClose" +
                 (err.IsOk() ? std::wstring() : L": " + err.ToStringNoLocation()));
  // The manager's pass may have closed the link first, hearing this notice from the socket.
  if (!CloseLink()) return;
  // Reached only by the caller that closed the link, and an earlier reason is kept, so a close
  // begun on this side is not put down to the peer.
  if (err.IsOk()) SetCloseReason(L"closed by peer");
  auto m = manager_.lock();
  if (m) {
    // A close forced by a failure (a refused connect, a reset, a refused TLS handshake) passes the
    // error on, so the owner can say why; a plain close is no error.
    m->CallReceiver([&](IJsonTcpReceiver& receiver) {
      if (!err.IsOk()) {
        receiver.OnError(shared_from_this(), err);
        MarkReported(err);
      } else {
        receiver.OnDisconnected(shared_from_this());
      }
    });
  }
}

// Passes a piece of text to the splitter and tells the frame reader how much was used. The value
// belongs to the splitter, so ForgetValue has to wait until DeliverValue is done with it.
IJsonFrameSink::MsgPartResult JsonTcpConnect::OnMsgPart(const uint8_t* data, size_t count,
                                                        bool& atFrameBoundary) {
  MsgPartResult part;
  ErrInfo err;
  const JSON::Value* value = nullptr;
  std::vector<uint8_t> attachment;
  part.consumed = splitter_.ConsumeUtf8Stream(data, count, err, value, attachment);
  atFrameBoundary = splitter_.AtFrameBoundary();
  if (!err.IsOk()) {
    err.SetChecked();
    // A broken splitter means that a bound was passed, and the link closes. A mere parse error is
    // logged and reading goes on.
    if (splitter_.IsBroken()) {
      CloseForBound(err);
      part.stop = true;
      return part;
    }
    if (log_) peerLog_->Write(log_.get(), 0, [&] { return GetPeerId() + L": JSON parse error: " + err.ToString(); });
    return part;
  }
  // Neither error nor value: the message is not complete yet.
  if (!value) return part;
  // A link being closed reads no more messages (the rest of a large one least of all).
  if (manager_.expired() || !open_.load()) return part;
  part.parsed = true;
  DeliverValue(*value, attachment);
  splitter_.ForgetValue();
  return part;
}

// Callers pass err already marked as checked, so MarkReported is not needed here as it is in
// OnError.
void JsonTcpConnect::CloseForBound(const ErrInfo& err) {
  // A bound was passed: the frame is dropped and the link closed.
  if (log_) log_->WriteAlways(Prefix() + L"Disconnect peer. " + err.GetText());
  // Whoever closes the link reports the drop, once: another thread may be closing it too.
  if (!CloseLink()) return;
  if (auto m = manager_.lock())
    m->CallReceiver([&](IJsonTcpReceiver& receiver) { receiver.OnError(shared_from_this(), err); });
}

void JsonTcpConnect::OnBinaryFrameOverBudget() {
  ErrInfo err = ERR_INFO_HERE("Network::JsonTcpConnect::OnBinaryFrameOverBudget");
  err.SetErrorText(splitter_.Meter().RefusedText());
  err.SetChecked();
  CloseForBound(err);
}

void JsonTcpConnect::CloseForBudget() {
  ErrInfo err = ERR_INFO_HERE("Network::JsonTcpConnect::CloseForBudget");
  err.SetErrorText(StringFormat(L"Partly received frames of all links reach %zu bytes and this link has held "
                                L"its frame the longest",
                                splitter_.Meter().Limit()));
  err.SetChecked();
  CloseForBound(err);
}

// Routes one parsed value: a reply goes to the Send waiting for it, an idle message goes no
// further, and the rest reaches the receiver.
void JsonTcpConnect::DeliverValue(const JSON::Value& value, std::vector<uint8_t>& attachment) {
  auto m = manager_.lock();
  if (!m) return;
  SockAddr peer;
  if (socket_) peer = socket_->GetParams().RemoteAddr;
  std::wstring refusal;
  std::shared_ptr<JsonMsg> msg(JsonMsg::CreateFromValue(value, m->GetFactory(), &peer, &refusal));
  if (!msg) {
    if (log_) {
      peerLog_->Write(log_.get(), 0, [&] {
        ErrInfo err = ERR_INFO_HERE("Network::JsonTcpConnect::OnMsgPartReceived");
        // An unknown name leaves refusal empty, and the line then gives no reason.
        const std::wstring why = refusal.empty() ? std::wstring() : L": " + refusal;
        err.SetErrorText(GetPeerId() + L": Can not create JsonMsg" + why);
        err.SetChecked();
        return err.ToString();
      });
    }
    return;
  }
  if (!attachment.empty()) msg->attachment = std::move(attachment);

  if (msg->ack_msg_id != 0) {
    NamedLockGuard lock(requestsMutex_, L"OnMsgPartReceived");
    auto it = requests_.find(msg->ack_msg_id);
    if (it != requests_.end()) {
      // Stored under the mutex the waiter holds between its check and its wait, so the wake-up
      // cannot be missed. An acknowledgement nobody waits for falls through to the code below.
      it->second->reply = msg;
      it->second->wake.notify_all();
      return;
    }
  }
  if (msg->name == L"idle") return;
  if (LevelOn(4)) LogLine(4, L"<== recv: " + msg->ToString());
  m->CallReceiver([&](IJsonTcpReceiver& receiver) { receiver.OnMessage(shared_from_this(), msg); });
}

// The frame is dropped while receiving is off or no pipe is set. Pushing goes through a local
// shared pointer outside the lock, so if SetRecvPipe swaps the pipe meanwhile, this packet still
// goes to the old one.
void JsonTcpConnect::OnBinaryFrame(std::unique_ptr<Packet> packet, uint8_t) {
  if (!binRecv_.load()) return;
  std::shared_ptr<PacketPipe> pipe;
  {
    os::MutexLock lock(pipesMutex_);
    pipe = recvPipe_;
  }
  if (pipe) pipe->PushPacket(std::move(packet));
}

}  // namespace Network
