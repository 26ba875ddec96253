/*
 * Runs the control session with one audio unit and the RTP stream that depends on it. Init opens
 * the JSON connection, learns the unit's identity and rate and moves the state from Disconnected
 * to Connected; Start adds the RTP manager and moves it to RtpActive; Stop and Deinit undo these
 * steps in reverse. Caller threads send a message and sleep on ackCv_ or stateCv_, while the
 * receive callbacks store acks and replies under ackMutex_ and stateMutex_ and wake them. Audio
 * passes through Sync, which does work only in RtpActive.
 */
#include "dravlink_device_base.h"

#include <cstdio>
#include <utility>

#include "base/string_format.h"
#include "dravlink_link_params.h"

namespace Dravlink {

using Network::JsonMsg;
using Network::SockAddr;

// An ESC character (0x1B) becomes the four characters \x1B; everything outside the control range
// is copied as it stands.
std::wstring EscapeControl(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c < 0x20 || c == 0x7F) {
      wchar_t code[8];
      std::swprintf(code, 8, L"\\x%02X", static_cast<unsigned>(c));
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

// Wakes the session's waiters when a test clock moves; the locks are taken so that a waiter
// between its time check and its wait cannot miss the wake-up.
class DeviceBase::ClockWaker : public cmn::Clock::Listener {
 public:
  explicit ClockWaker(DeviceBase& owner) : owner_(owner) {}
  void OnClockAdvanced() override {
    {
      // Released before the second lock is taken, so the two are never held together and need no
      // lock order.
      os::MutexLock lock(owner_.ackMutex_);
      owner_.ackCv_.NotifyAll();
    }
    os::MutexLock lock(owner_.stateMutex_);
    owner_.stateCv_.NotifyAll();
  }

 private:
  DeviceBase& owner_;
};

DeviceBase::DeviceBase(Network::INetManager& jsonNet, std::shared_ptr<Network::INetManager> rtpNet,
                       cmn::Clock& clock)
    : jsonNet_(jsonNet),
      rtpNet_(std::move(rtpNet)),
      clock_(clock),
      log_(cmn::GetProcessLog()),
      waker_(std::make_unique<ClockWaker>(*this)) {
  // On a real-time clock WaitUntil wakes by itself at the deadline. On any other clock WaitOnce
  // sleeps without a limit, so this listener is what ends a wait whose time has run out.
  if (!clock_.IsRealTime()) clock_.AddListener(waker_.get());
}

DeviceBase::~DeviceBase() {
  // A model's destructor ran Deinit; this only covers an object that never got that far.
  if (rtp_) rtp_->Stop();
  Disconnect();
  if (!clock_.IsRealTime()) clock_.RemoveListener(waker_.get());
}

void DeviceBase::Log(const std::wstring& text) const {
  if (log_) log_->Write(0, text);
}

std::shared_ptr<Network::JsonUdpConnect> DeviceBase::Connection() const {
  os::MutexLock lock(connMutex_);
  return connection_;
}

// Init stores Connected only after its last wait, so after this clean-up the state is still
// Disconnected and Init can be called again.
ErrInfo DeviceBase::FailInit(ErrInfo err) {
  Disconnect();
  return err;
}

// Blocks the caller. Each ack and each reply may take up to 2 s, so the two requests here can last
// about 8 s before the model's hook adds its own.
ErrInfo DeviceBase::Init(const DeviceInitParams& params) {
  ErrInfo result = ERR_INFO_HERE("Dravlink::DeviceBase::Init");
  if (state_.load() != Disconnected) return result.SetErrorText(L"Can not init object, device already connected");
  {
    os::MutexLock lock(stateMutex_);
    // The waits below take a non-empty UnitId and a non-zero SampleRate as the sign that a reply
    // came, so both must start out cleared.
    info_ = DeviceInfo{};
  }
  auto connection = Network::JsonUdpConnect::Create({L"DravlinkDevice.JsonUdpConnect"}, jsonNet_, log_);
  if (!connection) return result.SetErrorText(L"Can not create objects");

  initParams_ = params;
  remote_.Set(params.RemoteAddress, params.RemotePort);
  Network::JsonUdpConnectParams settings = LinkParams(this, &clock_);
  settings.defaultSendAddr = remote_;
  settings.localAddr.Set(params.LocalAddress.empty() ? std::wstring(L"0.0.0.0") : params.LocalAddress,
                         params.LocalPort);
  settings.broadcast = false;
  {
    os::MutexLock lock(connMutex_);
    // Stored before the connection starts, because SendMessageToDevice finds it only here, also
    // when a callback answers a time request.
    connection_ = connection;
  }
  ErrInfo step = connection->Init(settings);
  if (!step.IsOk()) return FailInit(std::move(step));
  step = connection->Start();
  if (!step.IsOk()) return FailInit(std::move(step));

  step = SendGetDevInfo(true);
  if (!step.IsOk()) return FailInit(std::move(step));
  // The ack only confirms delivery. The identity comes in a separate message, which OnDevInfo
  // stores if the type matches.
  if (!WaitForDevice([this]() REQUIRES(stateMutex_) { return !info_.UnitId.empty(); }))
    return FailInit(result.SetErrorText(L"Dravlink device Init() : Timeout on response to 'get_dev_info'"));

  bool basic;
  {
    os::MutexLock lock(stateMutex_);
    basic = info_.Type == DeviceTypeVq4;
    // This model is not asked for its state, so the rate that Start needs is set here.
    if (basic) info_.SampleRate = 48000;
  }
  if (!basic) {
    step = SendGetState(true);
    if (!step.IsOk()) return FailInit(std::move(step));
    if (!WaitForDevice([this]() REQUIRES(stateMutex_) { return info_.SampleRate != 0; }))
      return FailInit(result.SetErrorText(L"Dravlink device Init() : Timeout on response to 'get_state'"));
  }

  state_.store(Connected);
  OnConnected();
  const DeviceInfo info = GetDeviceInfo();
  Log(StringFormat(L"Device connected: %ls type=%ls id=%ls; rec.chans=%d play.chans=%d", remote_.ToString().c_str(),
                   DeviceTypeToString(GetType()).c_str(), EscapeControl(info.UnitId).c_str(), info.Inputs,
                   info.Outputs));
  return result;
}

// Stop goes first because switching the inputs off needs the open connection and the input count,
// which Disconnect clears. The hook goes last, when no receive callback can write the model's
// fields any more.
void DeviceBase::Deinit() {
  if (state_.load() == Disconnected) return;
  Stop();
  Disconnect();
  state_.store(Disconnected);
  OnDisconnected();
}

void DeviceBase::Disconnect() {
  // A copy, so that connMutex_ is free during Stop. A callback that answers a time request takes
  // that lock, and Stop would otherwise wait for a callback that waits for the lock.
  std::shared_ptr<Network::JsonUdpConnect> connection = Connection();
  if (connection) {
    // After Stop no receive callback runs: the fields they read may change.
    connection->Stop();
    connection->SetDefaultSendAddr(SockAddr()).SetChecked();
  }
  {
    os::MutexLock lock(connMutex_);
    connection_.reset();
  }
  {
    os::MutexLock lock(stateMutex_);
    info_ = DeviceInfo{};
    inputsReply_.clear();
  }
  initParams_ = DeviceInitParams{};
  remote_.Clear();
}

std::wstring DeviceBase::GetUnitId() const {
  os::MutexLock lock(stateMutex_);
  return info_.UnitId;
}

DeviceInfo DeviceBase::GetDeviceInfo() const {
  os::MutexLock lock(stateMutex_);
  return info_;
}

int32_t DeviceBase::GetInputCount() const {
  os::MutexLock lock(stateMutex_);
  return info_.Inputs;
}

int32_t DeviceBase::GetOutputCount() const {
  os::MutexLock lock(stateMutex_);
  return info_.Outputs;
}

uint32_t DeviceBase::GetSampleRate() const {
  os::MutexLock lock(stateMutex_);
  return info_.SampleRate;
}

Network::JsonUdpConnectStats DeviceBase::GetConnectionStatistics() const {
  auto connection = Connection();
  return connection ? connection->GetStatistics() : Network::JsonUdpConnectStats{};
}

// One sleep, which may end early, so callers loop and test their condition again. Once the
// deadline is reached it returns false without sleeping.
bool DeviceBase::WaitOnce(os::ConditionVariable& cv, os::Mutex& mutex, cmn::Clock::SteadyTime deadline) {
  if (clock_.SteadyNow() >= deadline) return false;
  if (clock_.IsRealTime())
    cv.WaitUntil(mutex, deadline);
  else
    cv.Wait(mutex);
  return true;
}

// With waitAck this must not run on the connection's worker queue, since OnMsgSent, which ends the
// wait, is called there.
ErrInfo DeviceBase::SendMessageToDevice(const std::shared_ptr<JsonMsg>& msg, bool waitAck) {
  ErrInfo result = ERR_INFO_HERE("Dravlink::DeviceBase::SendMessageToDevice");
  auto connection = Connection();
  if (!connection) return result.SetErrorText(L"Dravlink device : send '" + msg->GetName() + L"' : not connected");
  const uint32_t id = msg->GetMsgId();
  cmn::Clock::SteadyTime deadline{};
  if (waitAck) {
    os::MutexLock lock(ackMutex_);
    // Entered before Send, so that an ack arriving before the wait begins still finds its entry;
    // OnMsgSent ignores ids that have none.
    acks_[id] = false;
    deadline = clock_.SteadyNow() + kResponseWait;
  }
  ErrInfo sent = connection->Send(msg, SockAddr());
  if (!sent.IsOk()) {
    os::MutexLock lock(ackMutex_);
    acks_.erase(id);
    return sent;
  }
  if (!waitAck) return result;
  bool acked;
  {
    os::MutexLock lock(ackMutex_);
    while (!acks_[id] && WaitOnce(ackCv_, ackMutex_, deadline)) {
    }
    acked = acks_[id];
    acks_.erase(id);
  }
  if (!acked)
    return result.SetErrorText(L"Dravlink device : send '" + msg->GetName() + L"' : Timeout on 'ack' response");
  return result;
}

ErrInfo DeviceBase::SendGetDevInfo(bool waitAck) {
  return SendMessageToDevice(std::make_shared<Network::JsonMsgGetDevInfo>(), waitAck);
}

ErrInfo DeviceBase::SendGetState(bool waitAck) {
  return SendMessageToDevice(std::make_shared<Network::JsonMsgGetState>(), waitAck);
}

ErrInfo DeviceBase::SendGetInputs(bool waitAck) {
  return SendMessageToDevice(std::make_shared<Network::JsonMsgGetInputs>(), waitAck);
}

// The deadline is fixed once, so wake-ups for other messages do not lengthen the wait. The
// predicate runs with stateMutex_ held and must not lock it. The last test after the loop still
// accepts a reply that landed just as the time ran out.
bool DeviceBase::WaitForDevice(const std::function<bool()>& predicate) {
  os::MutexLock lock(stateMutex_);
  const cmn::Clock::SteadyTime deadline = clock_.SteadyNow() + kResponseWait;
  while (!predicate() && WaitOnce(stateCv_, stateMutex_, deadline)) {
  }
  return predicate();
}

ErrInfo DeviceBase::RequestReply(const std::shared_ptr<JsonMsg>& request, const std::function<uint32_t()>& lastReplyId,
                                 const wchar_t* replyName, bool waitReply) {
  uint32_t before;
  {
    os::MutexLock lock(stateMutex_);
    // Read before the send, because the reply may arrive while the ack is still awaited. If the id
    // was 7 and a reply with id 12 comes in that time, the later wait returns at once.
    before = lastReplyId();
  }
  ErrInfo sent = SendMessageToDevice(request, true);
  if (!sent.IsOk() || !waitReply) return sent;
  ErrInfo result = ERR_INFO_HERE("Dravlink::DeviceBase::RequestReply");
  if (!WaitForDevice([&]() REQUIRES(stateMutex_) { return lastReplyId() != before; }))
    return result.SetErrorText(StringFormat(L"Device response timeout expired for expected \"%ls\"", replyName));
  return result;
}

void DeviceBase::OnMsgSent(Network::IJsonUdpManager*, const std::shared_ptr<JsonMsg>& msg) {
  if (!msg) return;
  os::MutexLock lock(ackMutex_);
  auto it = acks_.find(msg->GetMsgId());
  if (it == acks_.end()) return;
  it->second = true;
  // Waiters for different messages share this condition variable, so all are woken and each checks
  // its own id.
  ackCv_.NotifyAll();
}

void DeviceBase::OnMsgReceived(Network::IJsonUdpManager*, const std::shared_ptr<JsonMsg>& msg, const SockAddr& from) {
  if (!msg) return;
  if (auto* devInfo = dynamic_cast<const Network::JsonMsgDevInfo*>(msg.get()))
    OnDevInfo(*devInfo, from);
  else if (auto* state = dynamic_cast<const Network::JsonMsgState*>(msg.get()))
    OnState(*state, from);
  else if (auto* inputs = dynamic_cast<const Network::JsonMsgInputs*>(msg.get()))
    OnInputs(*inputs);
  else if (dynamic_cast<const Network::JsonMsgGetTime*>(msg.get()))
    OnGetTime();
  {
    // Taken so that no waiter is between its test and its wait.
    os::MutexLock lock(stateMutex_);
  }
  stateCv_.NotifyAll();
  // Runs on the worker queue with no lock of this class held. A blocking device call from here
  // would wait for an ack that this same thread has to deliver.
  if (initParams_.OnMessage) initParams_.OnMessage(msg);
}

void DeviceBase::OnError(Network::IJsonUdpManager*, ErrInfo err) {
  // Dropped unchecked: the error writes itself to the log.
}

void DeviceBase::OnDevInfo(const Network::JsonMsgDevInfo& msg, const SockAddr& from) {
  const std::wstring unitId = EscapeControl(msg.unit_id), unitType = EscapeControl(msg.unit_type);
  Log(StringFormat(L"Unit %ls : \"dev_info\" from %ls type=%ls id=%ls; rec.chans=%d play.chans=%d", unitId.c_str(),
                   from.ToString().c_str(), unitType.c_str(), unitId.c_str(), static_cast<int>(msg.inputs),
                   static_cast<int>(msg.outputs)));
  // Compares the raw text; the escaped copies are for the log. On a mismatch info_ stays
  // unchanged, so during Init the UnitId stays empty and Init ends in its timeout.
  if (DeviceTypeFromString(msg.unit_type) != GetType()) {
    Log(StringFormat(L"Unexpected device type: '%ls' instead of '%ls'", unitType.c_str(),
                     DeviceTypeToString(GetType()).c_str()));
    return;
  }
  os::MutexLock lock(stateMutex_);
  info_.FromDevInfo(msg);
}

void DeviceBase::OnState(const Network::JsonMsgState& msg, const SockAddr&) {
  os::MutexLock lock(stateMutex_);
  info_.SampleRate = msg.device_freq;
}

void DeviceBase::OnInputs(const Network::JsonMsgInputs& msg) {
  os::MutexLock lock(stateMutex_);
  inputsReply_ = msg.inputs;
}

void DeviceBase::OnGetTime() {
  // Never waits: the ack would arrive on this very thread.
  SendMessageToDevice(std::make_shared<Network::JsonMsgCurTime>(clock_), false);
}

ErrInfo DeviceBase::Start(const DeviceStartParams& params) {
  ErrInfo result = ERR_INFO_HERE("Dravlink::DeviceBase::Start");
  if (state_.load() != Connected) return result.SetErrorText(L"Cannot start: device not connected");
  const DeviceInfo info = GetDeviceInfo();
  const bool legacy = info.AudioProtocol < 2;
  uint8_t payloadType;
  // At 48000 an AudioProtocol of 1 gives 72 and one of 2 gives 100. Any other rate than these two
  // is refused before anything is created or sent.
  if (info.SampleRate == 44100)
    payloadType = legacy ? 74 : 101;
  else if (info.SampleRate == 48000)
    payloadType = legacy ? 72 : 100;
  else
    return result.SetErrorText(L"Cannot start: invalid sample frequency");

  rtp_.reset();
  rtp_ = Network::CreateRtpAudioManager(L"DravlinkDevice.RtpManager", rtpNet_);
  if (!rtp_) return result.SetErrorText(L"Can not create objects");
  startParams_ = params;
  // The flags are set before AllocateBuffers, which reads them to decide which lists get buffers
  // of their own.
  hasProcess_ = static_cast<bool>(params.ProcessCallback);
  hasCapture_ = static_cast<bool>(params.CaptureCallback);
  playbackPerTick_ = !params.OwnPlaybackBuffers;
  rtp_->AddTarget(this);
  AllocateBuffers(info.Inputs, info.Outputs);

  Network::RtpManagerInfo settings;
  settings.SampleFreq = info.SampleRate;
  settings.PacketSmplSize = GetChunkFrames();
  settings.RecvBufferPackets = static_cast<uint32_t>(params.RecvWindow);
  settings.RecvDelayPackets = static_cast<uint32_t>(params.RecvDelay);
  for (int32_t i = 0; i < info.Inputs; ++i) {
    Network::RtpRecvChanInfo channel;
    // A BasePort of 5000 gives 5002 and 5004 for two inputs. SendSetInputs names the same ports to
    // the unit, so both formulas must change together.
    channel.SetAddresses(initParams_.LocalAddress, L"", params.BasePort + 2 * i + 2);
    settings.RecvChans.push_back(channel);
  }
  for (int32_t i = 0; i < info.Outputs; ++i) {
    Network::RtpSendChanInfo channel;
    channel.SetAddresses(initParams_.RemoteAddress, L"", info.RtpPort + 2 * i);
    channel.PayloadType = payloadType;
    settings.SendChans.push_back(channel);
  }
  ErrInfo step = rtp_->Init(settings);
  if (step.IsOk()) step = SendSetInputs();
  if (step.IsOk()) step = rtp_->Start();
  if (!step.IsOk()) {
    // The unit may already have been told to stream, so a failed start switches its inputs off
    // too.
    StopRtp();
    return step;
  }
  // Stored last: Sync ignores ticks until then, so none works on a half-finished start.
  state_.store(RtpActive);
  return result;
}

void DeviceBase::Stop() {
  if (state_.load() != RtpActive) return;
  // First: the ticks stop doing work at once.
  state_.store(Connected);
  StopRtp();
}

ErrInfo DeviceBase::SendSetInputs() {
  auto msg = std::make_shared<Network::JsonMsgSetInputs>();
  const int32_t inputs = GetInputCount();
  for (int32_t i = 0; i < inputs; ++i) {
    Network::InputEndpoint endpoint;
    endpoint.enabled = true;
    endpoint.address.Set(initParams_.LocalAddress, startParams_.BasePort + 2 * i + 2);
    msg->inputs.push_back(endpoint);
  }
  ErrInfo sent = SendMessageToDevice(msg, true);
  if (!sent.IsOk()) return sent;
  return SendGetInputs(true);
}

void DeviceBase::SendInputsOff() {
  auto msg = std::make_shared<Network::JsonMsgSetInputs>();
  // One entry per input, still enabled but with an empty address. The max keeps a negative count
  // from turning into a huge size.
  msg->inputs.assign(static_cast<size_t>(std::max(GetInputCount(), 0)), Network::InputEndpoint{true, SockAddr()});
  // Errors are dropped unchecked, which logs them.
  ErrInfo sent = SendMessageToDevice(msg, true);
  if (sent.IsOk()) SendGetInputs(true);
}

// The manager stops before the buffers and callbacks are dropped, because Sync uses them. The
// messages in between may block until their acks time out.
void DeviceBase::StopRtp() {
  if (rtp_) rtp_->Stop();
  SendInputsOff();
  rtp_.reset();
  FreeBuffers();
  hasProcess_ = hasCapture_ = playbackPerTick_ = false;
  startParams_ = DeviceStartParams{};
}

void DeviceBase::AllocateBuffers(int32_t inputs, int32_t outputs) {
  FreeBuffers();
  // Two entries, left and right, per input or output: 2 inputs and 1 output give 4 capture and 2
  // playback entries. They stay null where the client supplies pointers on each tick.
  capture_.assign(static_cast<size_t>(2 * std::max(inputs, 0)), nullptr);
  playback_.assign(static_cast<size_t>(2 * std::max(outputs, 0)), nullptr);
  auto own = [this](BufferList& list) {
    for (float*& entry : list) {
      ownBuffers_.emplace_back(GetChunkFrames(), 0.0f);
      entry = ownBuffers_.back().data();
    }
  };
  ownBuffers_.reserve(capture_.size() + playback_.size());
  if (!hasCapture_) own(capture_);
  if (!playbackPerTick_) own(playback_);
}

void DeviceBase::FreeBuffers() {
  capture_.clear();
  playback_.clear();
  ownBuffers_.clear();
}

void DeviceBase::Sync(Network::ISyncSource*, int64_t position, uint32_t) {
  if (position < 0 || state_.load() != RtpActive) return;
  const uint32_t frames = GetChunkFrames();
  // The order matters: the client first supplies the capture pointers, then received audio is
  // written through them, and only then can ProcessCallback read it and prepare what SendAudio
  // sends.
  if (hasCapture_) startParams_.CaptureCallback(capture_, frames);
  rtp_->RecvAudio(capture_, frames);
  if (hasProcess_) startParams_.ProcessCallback(capture_, playback_, frames);
  rtp_->SendAudio(playback_, frames);
  // Pointers from the client hold for one tick only and are cleared here. Buffers owned by this
  // object stay in place for the next tick.
  if (hasCapture_) std::fill(capture_.begin(), capture_.end(), nullptr);
  if (playbackPerTick_) std::fill(playback_.begin(), playback_.end(), nullptr);
}

}  // namespace Dravlink
