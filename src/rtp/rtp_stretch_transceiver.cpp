/*
 * Joins one RTP receiver and one RTP sender behind a single object, so that audio callbacks can
 * pull playback and push capture while another thread sets up or tears down. Init builds both
 * halves and leaves them stopped; Start opens the gate that the pull and push calls check. Those
 * calls count themselves in inFlight_, and teardown closes the gate and waits for the count to
 * reach zero. Both halves sit in atomic shared pointers, so a call works on the object it loaded
 * even if another replaces it. The receiver's stretch ratio feeds back into the sender, and its
 * stream events go to the input callback.
 */
#include "rtp/rtp_stretch_transceiver.h"

#include <thread>
#include <utility>

#include "core/metric_label_keys.h"

namespace Network {

// The object has to be owned by a shared_ptr: InitReceiver passes weak_from_this() to the
// receiver's callback, and without such an owner that pointer would be empty and stream events
// would be lost.
std::shared_ptr<RtpStretchTransceiver> RtpStretchTransceiver::Create(metrics::Registry& registry,
                                                                     std::shared_ptr<INetManager> manager,
                                                                     const std::wstring& name, cmn::Clock& clock) {
  return std::shared_ptr<RtpStretchTransceiver>(new RtpStretchTransceiver(registry, std::move(manager), name, clock));
}

RtpStretchTransceiver::RtpStretchTransceiver(metrics::Registry& registry, std::shared_ptr<INetManager> manager,
                                             const std::wstring& name, cmn::Clock& clock)
    : name_(name.empty() ? L"RtpStretchTransceiver" : name),
      registry_(registry),
      manager_(std::move(manager)),
      clock_(clock) {}

RtpStretchTransceiver::~RtpStretchTransceiver() {
  Quiesce();
  DropSender();
  DetachReceiver();
  receiver_.store(nullptr);
}

// Must not run inside a guarded call, for instance in a callback raised by a pull: it would spin
// waiting for its own caller to leave.
void RtpStretchTransceiver::Quiesce() {
  // The flag falls before the wait. Guarded calls enter the count first and read the flag second,
  // so a call either sees false and returns or is waited for here.
  started_.store(false);
  while (inFlight_.load() != 0) std::this_thread::yield();
}

// Safe to repeat, since the old halves are torn down first, but Start must follow each time. The
// receiver comes first, so its failure leaves no sender; a sender failure leaves the new receiver
// in place. info_ changes only on full success.
ErrInfo RtpStretchTransceiver::Init(const RtpIoInfo& info) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpStretchTransceiver::Init");
  Deinit();
  if (info.InitReceiver) {
    ErrInfo received = InitReceiver(info);
    if (!received.IsOk()) return received;
  }
  if (info.InitSender) {
    ErrInfo sent = InitSender(info);
    if (!sent.IsOk()) return sent;
  }
  info_ = info;
  return result;
}

void RtpStretchTransceiver::Deinit() {
  Quiesce();
  DropSender();
  DetachReceiver();
}

ErrInfo RtpStretchTransceiver::Start() {
  started_.store(true);
  return ERR_INFO_HERE("Network::RtpStretchTransceiver::Start");
}

// The exchange takes the part out in one step, so two callers cannot both deinitialise the same
// sender.
void RtpStretchTransceiver::DropSender() {
  std::shared_ptr<const SenderPart> part = sender_.exchange(nullptr);
  if (part && part->sender) part->sender->Deinit();
}

// Callbacks are removed before Deinit so that closing cannot raise events through them. receiver_
// keeps pointing at the detached receiver until InitReceiver replaces it or the destructor clears
// it.
void RtpStretchTransceiver::DetachReceiver() {
  std::shared_ptr<RtpStretchReceiver> receiver = receiver_.load();
  if (!receiver) return;
  receiver->SetStreamCallback(nullptr);
  receiver->SetQueueObserver(nullptr);
  receiver->Deinit();
}

ErrInfo RtpStretchTransceiver::InitReceiver(const RtpIoInfo& info) {
  DetachReceiver();
  RtpStretchReceiverParams params;
  params.BufferName = info.Name;
  params.ProtocolVersion = info.ProtocolVersion;
  params.RtpFormat = info.RtpFormat;
  params.PayloadType = info.PayloadType;
  params.RtpAudioDataLength = info.RtpAudioDataLength;
  params.RtpIoSyncParams = info.RtpIoSyncParams;
  if (info.RecvTransport.UseTcp) {
    params.SetPipe(info.RecvTransport.PipeManager, info.RecvTransport.PipeId);
  } else {
    params.IpAddress1 = info.RecvTransport.IpAddress1;
    params.IpAddress2 = info.RecvTransport.IpAddress2;
  }
  params.RecvDelay = info.RecvTransport.RecvDelay;
  params.RecvDelayMax = info.RecvTransport.RecvDelayMax;
  const int32_t scheme = info.RtpIoSyncParams.Scheme;
  // The same scheme can give different buffers: 10 yields a bypass buffer by the normal mapping
  // and a soxr one by the alternative.
  params.StretchBufferType =
      static_cast<uint32_t>(info.AltStretchMapping ? PtpStretchTypeForScheme(scheme) : StretchTypeForScheme(scheme));
  params.ResampleOnPull = info.RecvResampleOnPull;
  params.QueueSize = 2;
  params.AutoReopenSockets = info.AutoReopenSockets;
  // Tests one bit, not the whole value: scheme 10 (8 + 2) starts at kVq5xxInitialRatio, scheme 2
  // at 1.0. InitSender tests the same bit to choose the stretch sender, so the two must change
  // together.
  params.InitialRatio = (scheme & 8) != 0 ? kVq5xxInitialRatio : 1.0;

  metrics::Labels labels = MakeDeviceLabels(info.Name);
  labels[metrics::kLabelCompId] = "receiver";
  std::shared_ptr<RtpStretchReceiver> receiver =
      RtpStretchReceiver::Create(registry_, labels, ComponentInfo{name_}, manager_, clock_);
  // A strong pointer here would form a cycle, transceiver to receiver to callback and back, and
  // neither would be freed.
  std::weak_ptr<RtpStretchTransceiver> self = weak_from_this();
  receiver->SetStreamCallback([self](RtpStretchReceiverEvent event) {
    if (auto transceiver = self.lock()) transceiver->OnStreamEvent(event);
  });
  // The server's hosts, when named, are the only senders accepted; a stream from the addresses
  // the client sends to is the server's own.
  if (!params.UseTcp) {
    std::vector<SockAddr> hosts, server;
    if (!info.SendTransport.UseTcp)
      for (const SockAddr* a : {&info.SendTransport.IpAddress1, &info.SendTransport.IpAddress2}) {
        // Hosts count by address alone, so an entry with port 0 still admits its host. The server
        // list is stricter, as a match there lets a stream take over without waiting for the
        // current one to fall silent.
        if (a->IsAddrSet()) hosts.push_back(*a);
        if (a->IsValid()) server.push_back(*a);
      }
    for (const SockAddr& a : info.AcceptedSenders)
      if (a.IsAddrSet()) hosts.push_back(a);
    // Both lists are set before Init opens the sockets, so the first datagram already meets the
    // filter.
    receiver->SetAcceptedHosts(std::move(hosts));
    receiver->SetServerAddresses(std::move(server));
  }
  ErrInfo result = receiver->Init(params);
  // Published only once initialised: a pull in flight keeps the receiver it loaded.
  receiver_.store(receiver);
  // After a failed Init the receiver is published too: GetReceiver returns it while the caller
  // gets the error.
  return result;
}

ErrInfo RtpStretchTransceiver::InitSender(const RtpIoInfo& info) {
  DropSender();
  metrics::Labels labels = MakeDeviceLabels(info.Name);
  labels[metrics::kLabelCompId] = "rtp_sender";
  // Sender and stretch pointer share one object so that a single atomic load yields a matching
  // pair. The raw pointer lives as long as the part's sender.
  auto part = std::make_shared<SenderPart>();
  if ((info.RtpIoSyncParams.Scheme & 8) != 0) {
    auto stretch = std::make_shared<RtpSoxrStretchSender>(registry_, labels, name_, manager_);
    part->stretch = stretch.get();
    part->sender = std::move(stretch);
  } else {
    part->sender = CreateRtpAudioSender(registry_, labels, info.RtpFormat, name_, manager_, clock_);
  }
  ErrInfo result = ERR_INFO_HERE("Network::RtpStretchTransceiver::InitSender");
  // Nothing is published on this path, so sender_ stays empty after the DropSender above.
  if (!part->sender) return result.SetErrorText(L"Can't create AudioSender - invalid audio format specified");

  RtpAudioSenderParams params;
  params.Name = info.Name;
  params.RtpFormat = info.RtpFormat;
  params.PayloadType = info.PayloadType;
  params.ProtocolVersion = info.ProtocolVersion;
  params.RtpAudioDataLength = info.RtpAudioDataLength;
  params.LocalAddress1 = info.RecvTransport.IpAddress1;
  params.LocalAddress2 = info.RecvTransport.IpAddress2;
  if (info.SendTransport.UseTcp) {
    params.SetPipe(info.SendTransport.PipeManager, info.SendTransport.PipeId);
  } else {
    params.IpAddress1 = info.SendTransport.IpAddress1;
    params.IpAddress2 = info.SendTransport.IpAddress2;
  }
  params.RecvDelay = info.SendTransport.RecvDelay;
  params.RecvDelayMax = info.SendTransport.RecvDelayMax;
  params.SyncSend = info.SyncSend;
  params.SendQueueSize = info.SendQueueSize;
  params.AutoReopenSockets = info.AutoReopenSockets;
  const int32_t scheme = info.RtpIoSyncParams.Scheme;
  params.StretchBufferType =
      static_cast<uint32_t>(info.AltStretchMapping ? PtpStretchTypeForScheme(scheme) : StretchTypeForScheme(scheme));
  params.ResampleOnPull = info.SendResampleOnPull;
  params.PacketTransformer = info.PacketTransformer;
  result = part->sender->Init(params);
  sender_.store(std::move(part));
  return result;
}

// The callback is copied under the lock and called outside it, so it may itself call
// SetInputEventCallback. A replaced callback can therefore still run once. Events other than
// StreamError and StreamOk are not passed on.
void RtpStretchTransceiver::OnStreamEvent(RtpStretchReceiverEvent event) {
  InputEventCallback callback;
  {
    os::MutexLock lock(callbackMutex_);
    callback = inputEventCallback_;
  }
  if (!callback) return;
  if (event == StreamError)
    callback(RtpInputLost);
  else if (event == StreamOk)
    callback(RtpInputOk);
}

void RtpStretchTransceiver::SetInputEventCallback(InputEventCallback callback) {
  os::MutexLock lock(callbackMutex_);
  inputEventCallback_ = std::move(callback);
}

std::shared_ptr<IRtpAudioSender> RtpStretchTransceiver::GetSender() const {
  std::shared_ptr<const SenderPart> part = sender_.load();
  return part ? part->sender : nullptr;
}

// The raw pointer does not keep the sender alive. Hold the result of GetSender as well if Init or
// Deinit may run meanwhile.
IRtpAudioStretchSender* RtpStretchTransceiver::GetStretchSender() const {
  std::shared_ptr<const SenderPart> part = sender_.load();
  return part ? part->stretch : nullptr;
}

// When stopped or without a receiver the output is left untouched, not silenced, so the caller has
// to clear it beforehand.
void RtpStretchTransceiver::PullPlaybackPlanar(float* const* channels, const media::SampleCounter& frames) {
  InFlight guard(inFlight_);
  if (!started_.load()) return;
  if (auto receiver = receiver_.load()) receiver->PullPlanar(channels, frames);
}

void RtpStretchTransceiver::PullPlayback(media::AudioBuffer& buffer) {
  InFlight guard(inFlight_);
  if (!started_.load() || !buffer.IsValid() || !buffer.IsPcm()) return;
  if (auto receiver = receiver_.load()) receiver->Pull(buffer);
}

void RtpStretchTransceiver::PullPlaybackChannel(float* dst, const media::SampleCounter& frames, uint32_t channel) {
  InFlight guard(inFlight_);
  if (!started_.load()) return;
  if (auto receiver = receiver_.load()) receiver->PullChannel(dst, frames, channel);
}

// Shared path of the whole-block pushes. The sender runs at the inverse of the receive ratio: a
// receive ratio of 1.25 gives 1 / 1.25 = 0.8. Without a receiver it is 1.0.
template <class Push>
void RtpStretchTransceiver::CapturePush(Push&& push) {
  InFlight guard(inFlight_);
  if (!started_.load()) return;
  std::shared_ptr<const SenderPart> part = sender_.load();
  if (!part || !part->sender) return;
  double ratio = 1.0;
  if (auto receiver = receiver_.load()) ratio = 1.0 / receiver->GetStretchRatio();
  // Checked again because a stop may have come while the ratio was read; this block is then
  // dropped.
  if (!started_.load()) return;
  if (part->stretch) part->stretch->SetRatio(ratio);
  push(*part->sender);
}

void RtpStretchTransceiver::PushCaptureChannels(const std::vector<float*>& channels, uint32_t frames) {
  CapturePush([&](IRtpAudioSender& sender) { sender.PushChannels(channels, frames); });
}

void RtpStretchTransceiver::PushCapture(const media::AudioBuffer& buffer) {
  if (!buffer.IsValid() || !buffer.IsPcm()) return;
  CapturePush([&](IRtpAudioSender& sender) { sender.Push(buffer); });
}

// Does not touch the ratio, so a stretch sender keeps the one last set by CapturePush.
void RtpStretchTransceiver::PushCaptureChannel(const float* samples, uint32_t frames, uint32_t channel) {
  InFlight guard(inFlight_);
  if (!started_.load()) return;
  std::shared_ptr<const SenderPart> part = sender_.load();
  if (part && part->sender) part->sender->PushChannel(samples, frames, channel);
}

// Works while stopped too. Call it once the old thread has finished pushing and before the new one
// begins.
void RtpStretchTransceiver::HandOverCapture() {
  std::shared_ptr<const SenderPart> part = sender_.load();
  if (part && part->sender) part->sender->HandOverPush();
}

bool RtpStretchTransceiver::IsInputStreamOk() {
  InFlight guard(inFlight_);
  if (!started_.load()) return false;
  auto receiver = receiver_.load();
  return receiver && receiver->IsStreamOk();
}

void RtpStretchTransceiver::OnSyncError() {
  InFlight guard(inFlight_);
  if (!started_.load()) return;
  if (auto receiver = receiver_.load()) receiver->OnSyncError();
}

// Both halves are always asked, receiver first, and true means at least one wrote. No in-flight
// guard is taken, so a slow output stream does not hold up Quiesce; the loaded pointers keep the
// objects alive.
bool RtpStretchTransceiver::WriteStats(std::wostream& out) {
  if (!started_.load()) return false;
  auto receiver = receiver_.load();
  const bool r = receiver ? receiver->WriteStats(out) : false;
  std::shared_ptr<const SenderPart> part = sender_.load();
  if (part && part->sender && part->sender->WriteStats(out)) return true;
  return r;
}

}  // namespace Network
