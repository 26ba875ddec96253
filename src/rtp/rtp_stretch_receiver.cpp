/*
 * Receives one RTP audio stream from a pipe or from up to two UDP sockets and feeds it to a
 * stretch buffer that the Pull methods read. Both kinds of input meet in Arrive(): Admit() refuses
 * what does not belong to the stream, queue_ takes the rest and hands it to DeliverPacket(), and
 * Render() unpacks or decodes it into the stretch buffer. Refused packets are counted by cause in
 * drops_. Init() prepares this path from its far end and opens the transport last; Deinit() closes
 * the inputs first. The stream time-out has no timer and is noticed by pulls and by IsStreamOk().
 */
#include "rtp/rtp_stretch_receiver.h"

#include <algorithm>
#include <exception>
#include <sstream>
#include <utility>

#include "base/string_format.h"
#include "base/string_utils.h"
#include "base/time_utils.h"
#include "media/audio_codec_type.h"
#include "media/compressed_pcm_parameters.h"
#include "media/g726_parameters.h"
#include "media/opus_parameters.h"
#include "net/net_interfaces.h"
#include "net/udp_sock_auto.h"
#include "rtp/rtp_audio_depacketizer_compressed.h"
#include "rtp/rtp_audio_depacketizer_pcm.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"
#include "rtp/rtp_stream_coders.h"
#include "rtp/stretch_buffer_factory.h"
#include "rtp_input_drops.h"

namespace Network {

namespace {

// For a receiver named "Rx.Receiver" the suffix ".State" is on if the log enables
// "Rx.Receiver.State" or, for all receivers at once, "*.Receiver.State". Without a log the result
// is false.
bool Switch(const std::shared_ptr<cmn::IProcessLog>& log, const std::wstring& name, const wchar_t* suffix) {
  return log && (log->IsLogEnabled(name + suffix) || log->IsLogEnabled(std::wstring(L"*.Receiver") + suffix));
}

// Payload types a PCM depacketizer reads.
bool IsPcmPayloadType(uint8_t pt) { return pt == 72 || pt == 74 || pt == 80 || (pt >= 84 && pt <= 127); }

int64_t ToNs(cmn::Clock::SteadyTime t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// frameBytes stays 0 for a format that is not PCM, as there is no fixed frame size to check a
// payload against.
RtpPacketShape ShapeOf(const media::AudioFormat& format) {
  RtpPacketShape shape;
  shape.compressed = format.IsCompressed();
  shape.frameBytes = format.IsPcm() ? format.GetFrameBytes() : 0;
  // A compressed-PCM frame begins with its 4-byte frame header.
  shape.minFramePayload = format.GetCodecType() == media::CompressedPCM ? 4 : 1;
  return shape;
}

}  // namespace

// The receiver has to be owned by a shared_ptr, because InitTransport() hands weak_from_this() to
// the sockets, and that would be empty for an object held in another way.
std::shared_ptr<RtpStretchReceiver> RtpStretchReceiver::Create(metrics::Registry& registry,
                                                               const metrics::Labels& labels,
                                                               const ComponentInfo& info,
                                                               std::shared_ptr<INetManager> manager,
                                                               cmn::Clock& clock) {
  return std::shared_ptr<RtpStretchReceiver>(new RtpStretchReceiver(registry, labels, info, std::move(manager), clock));
}

// The log switches are read once here, so enabling one later has no effect on an existing
// receiver. A failure to register metrics is logged and does not stop construction.
RtpStretchReceiver::RtpStretchReceiver(metrics::Registry& registry, const metrics::Labels& labels,
                                       const ComponentInfo& info, std::shared_ptr<INetManager> manager,
                                       cmn::Clock& clock)
    : RtpAudioReceiverMetrics(registry, labels),
      receiverName_(info.name + L".Receiver"),
      log_(cmn::GetProcessLog()),
      logOn_(Switch(log_, receiverName_, L".Log")),
      stateOn_(Switch(log_, receiverName_, L".State")),
      traceOn_(Switch(log_, receiverName_, L".Trace")),
      streamStateLogOn_(!log_ || log_->GetLogStreamState(L"RtpStreams") != 1),
      clock_(clock),
      manager_(std::move(manager)),
      drops_(std::make_unique<RtpInputDrops>(receiverName_, log_)),
      inputLines_(receiverName_, PeerLogLimiterOptions{.linesPerPeriod = 5, .clock = &clock}),
      queue_(receiverName_, &clock) {
  try {
    RegisterMetrics();
  } catch (const std::exception& e) {
    Log(0, L"RtpStretchReceiver exception: " + cmn::Utf8ToWide(e.what()));
  }
}

// Both inputs are cut off before the members they deliver into are destroyed.
RtpStretchReceiver::~RtpStretchReceiver() {
  CloseSockets();
  if (pipe_) pipe_->Release(this);
}

int64_t RtpStretchReceiver::NowNs() const { return ToNs(clock_.SteadyNow()); }

void RtpStretchReceiver::Log(int level, const std::wstring& text) const {
  if (log_) log_->Write(level, text);
}

ErrInfo RtpStretchReceiver::Init(const RtpStretchReceiverParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpStretchReceiver::Init");
  // Makes a repeated Init() possible: with the old inputs closed, no packet comes in while the
  // state below is replaced.
  Deinit();
  streamState_.exchange(StreamStateNone);
  // The time-out runs from this moment, so a stream that sends nothing at all is reported as
  // waiting once kStreamTimeout has passed.
  lastPacketNs_.exchange(NowNs());

  queue_.Init({params.QueueSize, params.LateTolerance});
  // queue_ outlives Deinit(), so the callbacks are attached on the first Init() only. Adding the
  // event callback again would handle each queue event twice, and a lost packet would be counted
  // double.
  if (!queueWired_) {
    queue_.SetDeliverCallback([this](std::unique_ptr<Packet> packet) { DeliverPacket(std::move(packet)); });
    queue_.AddEventCallback([this](RtpInQueueEvent event) { OnQueueEvent(event); });
    queueWired_ = true;
  }

  ErrInfo stretch = InitStretchBuffer(params);
  if (!stretch.IsOk()) return stretch;

  // What the packet path reads is in place before the first packet can arrive.
  params_ = params;
  expectedPayloadType_ = GetRtpPayloadType(params.RtpFormat, params.ProtocolVersion);
  shape_ = ShapeOf(params.RtpFormat);
  // With the lock off, the first valid packet decides the SSRC of the stream.
  ssrcLocked_ = false;
  // The filler copies the size of a real packet, which may differ under the new parameters.
  missedPacketTemplate_.reset();
  syncPosition_.store(0);

  if (params.RtpFormat.IsCompressed()) {
    const std::optional<uint32_t> frames = LongestStreamPacketSamples(params);
    // The decode buffer is sized by the longest packet; a stream that cannot say its packet size
    // would leave nothing to decode into.
    if (!frames || *frames == 0)
      return result.SetErrorText(StringFormat(L"Init: Can't size the decode buffer of %ls: packet length is not set",
                                              media::AudioCodecTypeToString(params.RtpFormat.GetCodecType()).c_str()));
    // The decode buffer keeps the rate and channel count of the stream but holds float samples:
    // one plane per channel for the Channels buffer type, interleaved otherwise. The codec
    // parameters describe the compressed form and are dropped.
    media::AudioFormat decoded(params.RtpFormat);
    decoded.SetCodecType(params.StretchBufferType == static_cast<uint32_t>(StretchBufferType::Channels)
                             ? media::PCM32FloatP
                             : media::PCM32Float);
    decoded.SetCodecParameters(nullptr);
    decodeBuffer_ = media::AudioBuffer::CreateWithFrames(decoded, media::SampleCounter(int64_t{*frames}));
    ErrInfo decoder = InitDecoder(params);
    if (!decoder.IsOk()) return decoder;
    // A null renderer is not an error here; DeliverPacket() then calls Render() directly. With a
    // renderer, packets pass through its Process() and come back through this callback.
    renderer_ = CreateRtpAudioPacketRenderer(params);
    if (renderer_) {
      ErrInfo rendered = renderer_->Init([this](std::unique_ptr<Packet> packet) { return Render(packet); });
      if (!rendered.IsOk()) return rendered;
    }
  } else {
    // A renderer may be left from an earlier Init() with a compressed format, and DeliverPacket()
    // would route PCM packets into it.
    renderer_.reset();
  }

  return InitTransport(params);
}

// Works on a copy of the parameters, so the raised delays reach the stretch buffer and its metrics
// while params_ keeps the values that were asked for.
ErrInfo RtpStretchReceiver::InitStretchBuffer(const RtpStretchReceiverParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpStretchReceiver::InitStretchBuffer");
  Media::SyncStretchBufferParams p;
  p.Copy(params);
  const media::AudioFormat& format = params.RtpFormat;
  const auto codecParams = format.GetCodecParameters();
  // Stays empty for codecs without a known frame length, and the delays are then left as given.
  // Lengths are cut to whole milliseconds: an Opus frame of 2500 us counts as 2 ms, and 160 G.726
  // samples at 8000 Hz as 20 ms.
  std::optional<uint32_t> frameMs;
  // The queue holds three of the codec's frames, which the packet-length rule does not bound (a
  // compressed-PCM frame is its packet). A peer told no frame size sends the codec's default frame,
  // as this side does.
  if (format.GetCodecType() == media::OPUS && codecParams && codecParams->AsOpus())
    frameMs = static_cast<uint32_t>(std::max(0, codecParams->AsOpus()->EncoderFrameSizeToMicroseconds() / 1000));
  else if (format.GetCodecType() == media::G726 && codecParams && codecParams->AsG726() && format.GetSampleFreq())
    frameMs = static_cast<uint32_t>(uint64_t{1000} * codecParams->AsG726()->EncoderFrameSizeSamples() /
                                    format.GetSampleFreq());
  else if (format.GetCodecType() == media::CompressedPCM && codecParams && codecParams->AsCompressedPcm())
    frameMs = codecParams->AsCompressedPcm()->FrameLengthMs;
  if (frameMs) {
    const auto atMost32 = [](uint64_t ms) {
      return static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
    };
    // Frames of 20 ms raise RecvDelay to at least 60 and RecvDelayMax to at least 120. The order
    // matters, since the second line doubles the delay already raised: a RecvDelay of 100 stays
    // and asks for a maximum of at least 200. The products are formed in 64 bits and capped so
    // that they cannot wrap.
    p.RecvDelay = std::max(p.RecvDelay, atMost32(3 * uint64_t{*frameMs}));
    p.RecvDelayMax = std::max(p.RecvDelayMax, atMost32(2 * uint64_t{p.RecvDelay}));
  }
  p.LogOn = logOn_;
  p.StateLogOn = stateOn_;
  p.TraceLogOn = traceOn_;
  const int32_t scheme = p.RtpIoSyncParams.Scheme;
  // True for schemes 2 and 3, false for 4 to 7, and true again for 8 to 11, since bit 4 must be
  // clear.
  p.UseIoRatioMeter = scheme >= 2 && (scheme & 4) == 0;
  stretchBuffer_ = Media::CreateAndInitSyncStretchBuffer(registry_, p);
  // A second view of the same object, not a second buffer. It is null when the buffer type has no
  // access by channel, and PullChannel() then pulls nothing.
  asyncBuffer_ = dynamic_cast<Media::IAsyncStretchBuffer*>(stretchBuffer_.get());
  stretchParams_ = p;
  if (!stretchBuffer_)
    return result.SetErrorText(L"Can't create stretch buffer. CreateAndInitSyncStretchBuffer returned null");
  // Made after the null check because it samples the fill through the plain pointer it gets here.
  stretchMetrics_ = std::make_unique<RtpStretchBufferMetrics>(
      registry_, MakeDeviceLabels(p.BufferName), cmn::WideToUtf8(receiverName_ + L".StretchBuffer"), p,
      stretchBuffer_.get());
  // The callback holds the log weakly, so the stretch buffer does not keep it alive.
  std::weak_ptr<cmn::IProcessLog> log = log_;
  stretchBuffer_->SetErrorTextCallback([log](const std::wstring& text) {
    if (auto l = log.lock()) l->Write(0, text);
  });
  return result;
}

ErrInfo RtpStretchReceiver::InitDecoder(const RtpTransportContext& stream) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpStretchReceiver::InitDecoder");
  const media::AudioFormat& format = stream.RtpFormat;
  const std::wstring codec = media::AudioCodecTypeToString(format.GetCodecType());
  // Exceptions from the codec become an ErrInfo, so Init() can return them like its other errors.
  try {
    if (decoder_) decoder_->Reset();
    decoder_ = media::CreateAudioStreamDecoderSync(format.GetCodecType());
    if (!decoder_) {
      const std::wstring text = StringFormat(L"Init: Can't create Decoder %ls", codec.c_str());
      Log(0, StringFormat(L"RtpStretchReceiver \"%ls\": %ls", receiverName_.c_str(), text.c_str()));
      return result.SetErrorText(text);
    }
    if (!InitStreamDecoder(*decoder_, stream)) {
      Log(0, StringFormat(L"RtpStretchReceiver \"%ls\": Init: Decoder %ls setup failed", receiverName_.c_str(),
                          codec.c_str()));
      return result.SetErrorText(StringFormat(L"Init: Decoder %ls setup failed", codec.c_str()));
    }
  } catch (const std::exception& e) {
    return result.SetErrorText(cmn::Utf8ToWide(e.what()));
  }
  return result;
}

ErrInfo RtpStretchReceiver::InitTransport(const RtpStretchReceiverParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpStretchReceiver::InitTransport");
  // The pipe is used only if TCP is asked for and both a manager and an id are given; otherwise
  // the receiver listens on UDP.
  if (params.UseTcp && params.PipeManager && !params.PipeId.empty()) {
    pipe_ = params.PipeManager->GetPipe(params.PipeId, this);
    if (pipe_) pipe_->AddReceiver(this, this);
    return result;
  }
  if (pipe_) {
    pipe_->Release(this);
    pipe_.reset();
  }
  int opened = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    if (sockets_[i]) {
      sockets_[i]->Close();
      sockets_[i].reset();
      socketIds_[i].store(nullptr);
    }
    const SockAddr& address = i == 0 ? params.IpAddress1 : params.IpAddress2;
    // An unset address skips that input, so a stream may use one socket or two. With both unset,
    // nothing is opened and the call ends in the error below.
    if (!address.IsAddrSet()) continue;
    UdpSockParams settings;
    settings.RecvAddr = address;
    settings.RecvBufferSize = kRtpRecvBufferSize;
    // A weak reference, so the sockets do not keep the receiver alive.
    settings.Receiver = weak_from_this();
    Log(2, StringFormat(L"%ls: Init: RTP %ls input #%u at %ls, delay=%d, delay_max=%d", receiverName_.c_str(),
                        media::AudioCodecTypeToString(params.RtpFormat.GetCodecType()).c_str(), i,
                        address.ToString().c_str(), static_cast<int>(params.RecvDelay),
                        static_cast<int>(params.RecvDelayMax)));
    std::shared_ptr<IUdpSock> socket =
        params.AutoReopenSockets ? std::static_pointer_cast<IUdpSock>(UdpSockAuto::Create(manager_))
                                 : manager_->CreateUdpSock();
    if (!socket) continue;
    sockets_[i] = socket;
    // The id is stored before Open(), because packets may arrive as soon as the socket is open and
    // OnDataReceived() tells the inputs apart by it.
    socketIds_[i].store(socket.get());
    // An open error reaches the log when the dropped value goes; the socket still counts.
    ErrInfo open = socket->Open(settings);
    ++opened;
  }
  // opened counts sockets that were created, so this is reached when neither address led to a
  // socket.
  if (opened == 0) {
    Deinit();
    return result.SetErrorText(L"Can't initialize RTP receiver. None of sockets could be opened");
  }
  return result;
}

void RtpStretchReceiver::CloseSockets() {
  for (int i = 0; i < 2; ++i) {
    if (sockets_[i]) sockets_[i]->Close();
    sockets_[i].reset();
    socketIds_[i].store(nullptr);
  }
}

// The inputs go first and the queue after them. stretchBuffer_ is left in place until the next
// InitStretchBuffer(), so a pull after this still has a buffer to ask.
void RtpStretchReceiver::Deinit() {
  CloseSockets();
  if (pipe_) {
    pipe_->Release(this);
    pipe_.reset();
  }
  // Nothing is delivered any more.
  queue_.Release();
  decodeBuffer_ = media::AudioBufferHandle();
  if (decoder_) decoder_->Reset();
}

void RtpStretchReceiver::SetAcceptedHosts(std::vector<SockAddr> hosts) {
  acceptedHosts_.clear();
  for (SockAddr& host : hosts) {
    // With the port cleared, entries for one host on ports 5000 and 5002 become equal and are
    // stored once.
    host.In().sin_port = 0;
    bool known = false;
    for (const SockAddr& h : acceptedHosts_) known |= h == host;
    if (!known) acceptedHosts_.push_back(host);
  }
}

uint64_t RtpStretchReceiver::GetDropCount(RtpDropCause cause) const { return drops_->GetCount(cause); }

bool RtpStretchReceiver::IsAcceptedHost(const SockAddr& sender) const {
  // An empty list means no restriction. Otherwise the IP address alone decides, whatever port the
  // sender uses.
  if (acceptedHosts_.empty()) return true;
  for (const SockAddr& host : acceptedHosts_)
    if (host.In().sin_addr.s_addr == sender.In().sin_addr.s_addr) return true;
  return false;
}

void RtpStretchReceiver::OnDataReceived(IUdpSock* socket, std::unique_ptr<Packet>&& packet, const SockAddr& sender) {
  if (!packet) return;
  // Runs before Arrive(), so a packet from another host shows in the drop count but not in the
  // packet statistics of the input.
  if (!IsAcceptedHost(sender)) {
    drops_->Drop(RtpDropCause::Source, &sender, clock_.SteadyNow(),
                 [] { return std::wstring(L"not a host of the server"); });
    return;
  }
  // What does not come from the second socket counts as input 0.
  const uint32_t input = socket && socket == socketIds_[1].load() ? 1 : 0;
  Arrive(input, std::move(packet), &sender);
}

void RtpStretchReceiver::OnError(IUdpSock*, ErrInfo err) {}

void RtpStretchReceiver::OnDatagramDropped(IUdpSock*, const SockAddr& sender, size_t length) {
  drops_->Drop(RtpDropCause::Oversize, &sender, clock_.SteadyNow(),
               [&] { return StringFormat(L"a datagram of %zu bytes, longer than the socket takes", length); });
}

// The packet is moved out first, so the caller's pointer is null afterwards even if the packet is
// refused. The null source marks the pipe, which IsServerAddress() takes for the server.
void RtpStretchReceiver::OnPipePacket(std::unique_ptr<Packet>& packet) {
  std::unique_ptr<Packet> taken = std::move(packet);
  if (!taken) return;
  Arrive(0, std::move(taken), nullptr);
}

bool RtpStretchReceiver::Accepts(uint8_t pt) const {
  return StreamTakesPayloadType(params_, expectedPayloadType_, pt);
}

void RtpStretchReceiver::Arrive(uint32_t input, std::unique_ptr<Packet> packet, const SockAddr* source) {
  // Refused packets are reported too, so OnPacketBegin() and OnPacketEnd() stay paired. The size
  // has to be read here, before the packet is moved into the queue.
  OnPacketBegin(input, static_cast<int64_t>(packet->Size()));
  const cmn::Clock::SteadyTime now = clock_.SteadyNow();
  if (Admit(*packet, source, now)) {
    // Set before Push(), since a delivery takes lastPacketNs_ from it.
    arrivalNs_ = ToNs(now);
    // The first admitted PCM packet serves as the model for a filler of the same size and the
    // stream's payload type. DeliverPacket() renders it in place of a missing packet, so the gap
    // takes as many frames as a real one.
    if (!missedPacketTemplate_ && params_.RtpFormat.IsPcm()) {
      auto filler = std::make_unique<Packet>(packet->Size());
      filler->Resize(packet->Size());
      InitRtpHeader(filler->Data(), 2);
      SetRtpPayloadType(filler->Data(), expectedPayloadType_);
      missedPacketTemplate_ = std::move(filler);
    }
    queue_.Push(std::move(packet));
  }
  OnPacketEnd(input);
}

// The order of checks matters: the header must be sound before the payload type and SSRC are read
// from it, and the SSRC comes last so that a packet the stream could not play can neither take the
// stream over nor keep it alive. Acceptance has side effects, as it renews ssrcSeen_ and may start
// a new stream.
bool RtpStretchReceiver::Admit(Packet& packet, const SockAddr* source, cmn::Clock::SteadyTime now) {
  if (const auto fault = CheckRtpHeader(packet, shape_.compressed)) {
    drops_->Drop(fault->cause, source, now, [&] { return StringFormat(L"bad RTP header (%ls)", fault->what); });
    return false;
  }
  const uint8_t pt = GetRtpPacketPayloadType(packet.Data());
  if (!Accepts(pt)) {
    drops_->Drop(RtpDropCause::PayloadType, source, now, [&] {
      // 0 is no type: a format the payload-type rule has none for (G.726) needs one set.
      if (!params_.PayloadType && expectedPayloadType_ == 0)
        return StringFormat(L"payload type %u, and the stream (%ls) has none set", unsigned(pt),
                            media::AudioCodecTypeToString(params_.RtpFormat.GetCodecType()).c_str());
      return StringFormat(L"payload type %u, the stream's is %u", unsigned(pt),
                          unsigned(params_.PayloadType ? (*params_.PayloadType & 0x7F) : expectedPayloadType_));
    });
    return false;
  }
  if (const auto fault = CheckRtpPayload(packet, shape_)) {
    drops_->Drop(fault->cause, source, now, [&] {
      return StringFormat(L"%zu bytes of payload (%ls)", packet.Size() - kRtpHeaderSize, fault->what);
    });
    return false;
  }
  const uint32_t ssrc = GetRtpSsrc(packet.Data());
  const bool fromServer = IsServerAddress(source);
  // True before the first stream and once nothing of the current SSRC was admitted for
  // kSsrcTakeover; then any SSRC may start.
  const bool silent = !ssrcLocked_ || now - ssrcSeen_ >= kSsrcTakeover;
  // While stream A plays, a packet of SSRC B is refused, with one exception: B comes from the
  // server and A has not been seen coming from there. Once A is known as the server's, even
  // another SSRC from the server has to wait for silence.
  if (!silent && ssrc != ssrc_ && !(fromServer && !ssrcFromServer_)) {
    drops_->Drop(RtpDropCause::Ssrc, source, now, [&] {
      return StringFormat(L"SSRC %08X while the stream of SSRC %08X plays", unsigned(ssrc), unsigned(ssrc_));
    });
    return false;
  }
  // The same SSRC also starts anew after a silence, since its sequence numbers may have restarted.
  if (silent || ssrc != ssrc_)
    StartStream(packet, source, fromServer, now);
  else
    ssrcFromServer_ |= fromServer;
  // Refused packets return earlier and do not renew this time, so a foreign SSRC cannot prolong
  // the hold of the current one.
  ssrcSeen_ = now;
  return true;
}

bool RtpStretchReceiver::IsServerAddress(const SockAddr* source) const {
  // The pipe is the server link itself.
  if (!source) return true;
  // With no server addresses set, no UDP sender counts as the server.
  for (const SockAddr& a : serverAddresses_)
    if (a == *source) return true;
  return false;
}

void RtpStretchReceiver::StartStream(const Packet& packet, const SockAddr* source, bool fromServer,
                                     cmn::Clock::SteadyTime now) {
  // Taken before ssrcLocked_ is set below. For the very first stream it is false, so there is
  // neither a takeover line in the log nor a stream reset.
  const bool follows = ssrcLocked_;
  const uint32_t ssrc = GetRtpSsrc(packet.Data());
  if (follows && ssrc != ssrc_ && log_) {
    const long long silentMs =
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - ssrcSeen_).count());
    inputLines_.Write(log_.get(), 1, [&] {
      const std::wstring from = source ? source->ToString() : std::wstring(L"the server link");
      return StringFormat(L"%ls: RTP stream of SSRC %08X from %ls follows SSRC %08X, silent for %lld ms",
                          receiverName_.c_str(), unsigned(ssrc), from.c_str(), unsigned(ssrc_), silentMs);
    });
  }
  // The queue starts over on the packet unless it continues the stream, so that a restarted
  // stream is heard at once; after a stream that played, that is a stream reset.
  if (queue_.StartOver(GetRtpSequence(packet.Data())) && follows) ResetStream();
  // Updated only now, because the log line above still needs the old SSRC.
  ssrcLocked_ = true;
  ssrc_ = ssrc;
  ssrcFromServer_ = fromServer;
}

// Callback of queue_: a null packet stands for one that is missing. Such a call does not touch
// lastPacketNs_, so a run of missing packets cannot hold off the time-out.
void RtpStretchReceiver::DeliverPacket(std::unique_ptr<Packet> packet) {
  if (packet) {
    // This is the arrival time of the latest admitted packet, not the time of delivery.
    lastPacketNs_.exchange(arrivalNs_);
    SetStreamState(StreamStateOk);
    if (renderer_) {
      ErrInfo processed = renderer_->Process(std::move(packet));
      if (!processed.IsOk() && logOn_) Log(0, receiverName_ + L": " + processed.GetText());
      // Marks the error as handled, since an unchecked one would be logged when the value goes,
      // even with logOn_ off.
      processed.SetChecked();
    } else {
      Render(packet);
    }
    return;
  }
  if (renderer_) {
    ErrInfo processed = renderer_->Process(nullptr);
    processed.SetChecked();
  } else if (missedPacketTemplate_) {
    Render(missedPacketTemplate_);
  }
}

// Targets are told the position at which this packet begins; the position moves on afterwards by
// the frames the packet gave. A packet that yields nothing leaves it unchanged.
media::SampleCounter RtpStretchReceiver::Render(std::unique_ptr<Packet>& packet) {
  const uint32_t rate = params_.RtpFormat.GetSampleFreq();
  {
    // The lock is held during the Sync() calls, so DelTarget() on another thread waits for them,
    // and its target is not called after it returns.
    os::MutexLock lock(targetsMutex_);
    for (ISyncTarget* target : targets_) target->Sync(this, GetSyncPosition(), rate);
  }
  OnDecodeBegin();
  const media::SampleCounter n = PushPacket(packet);
  syncPosition_.store(GetSyncPosition() + n.Get());
  // Passes the length of the audio in microseconds: 960 frames at 48000 Hz give 20000. A rate of 0
  // passes 0.
  OnDecodeEnd(rate ? static_cast<uint32_t>(n.Get() * 1000000 / rate) : 0);
  return n;
}

// Returns the frames the packet stands for, or 0 if it could not be unpacked. The count is
// returned even when the stretch buffer refuses the push, so the sync position keeps following the
// stream.
media::SampleCounter RtpStretchReceiver::PushPacket(std::unique_ptr<Packet>& packet) {
  if (!packet || packet->Size() < kRtpHeaderSize || !stretchBuffer_) return 0;
  const int64_t start = stretchMetrics_ ? cmn::GetPerfTimeUs() : 0;
  const uint8_t pt = GetRtpPacketPayloadType(packet->Data());
  const bool compressed = params_.RtpFormat.IsCompressed();
  // Types 81 and 82 go to the decoder, and so does any type once params_.PayloadType is set.
  if (pt == 81 || pt == 82 || params_.PayloadType) {
    if (!compressed || !decodeBuffer_) return 0;
    RtpAudioDepacketizerCompressed depacketizer(packet, params_, decoder_);
    const media::SampleCounter count = depacketizer.GetFrameCount();
    // The decoders write into the frames the buffer already holds.
    if (count <= 0 || !decodeBuffer_->ResizeFrames(count)) return 0;
    const media::SampleCounter decoded = depacketizer.ReadToBuffer(*decodeBuffer_, count, 0, 0);
    // A packet that decodes only in part is discarded whole. Nothing was pushed, so no push is
    // recorded either.
    if (decoded != count || count <= 0) return 0;
    const bool ok = stretchBuffer_->PushBuffer(*decodeBuffer_);
    if (stretchMetrics_) stretchMetrics_->OnPushDone(start, ok);
    return count;
  }
  if (!IsPcmPayloadType(pt) || !params_.RtpFormat.IsPcm()) return 0;
  RtpAudioDepacketizerPcm depacketizer(packet, params_);
  const media::SampleCounter count = depacketizer.GetFrameCount();
  const media::AudioFormat& format = params_.RtpFormat;
  // The stretch buffer supplies the memory and the lambda fills it from the packet, which saves a
  // buffer in between. Captures are by reference, so the lambda must run before PushWriter()
  // returns.
  const bool ok = stretchBuffer_->PushWriter(
      [&](float* dst, const media::SampleCounter& frames, const media::SampleCounter& offset,
          dsp::AudioChannelPlacement placement, std::optional<size_t> channel) {
        if (frames <= 0 || depacketizer.GetContext().RtpFormat.GetNumChans() != depacketizer.GetChannelCount())
          return;
        const uint32_t channels = format.GetNumChans();
        // Planes of a multichannel stream are filled one channel per call, and a call without a
        // channel number writes nothing. Mono planes and interleaved memory go through the wrapped
        // buffer below.
        if (placement == dsp::AudioChannelPlacement::Plane && channels > 1) {
          if (channel)
            depacketizer.ReadChannelFloat(dst, static_cast<uint32_t>(*channel), channels, offset, frames);
          return;
        }
        media::AudioFormat wrapped(placement == dsp::AudioChannelPlacement::Plane ? media::PCM32FloatP
                                                                                  : media::PCM32Float,
                                   format.GetSampleFreq(), channels);
        auto view = media::AudioBuffer::WrapFloat(wrapped, dst, frames, 0);
        if (view) depacketizer.ReadToBuffer(*view, frames, offset, 0);
      },
      count);
  if (stretchMetrics_) stretchMetrics_->OnPushDone(start, ok);
  return count;
}

void RtpStretchReceiver::OnQueueEvent(RtpInQueueEvent event) {
  QueueObserver observer;
  {
    os::MutexLock lock(callbackMutex_);
    // Copied under the lock and called without it, so the observer may itself call
    // SetQueueObserver().
    observer = queueObserver_;
  }
  if (observer) observer(event);
  switch (event) {
    // A jump in the sequence, either way, breaks the timeline, so position, renderer and stretch
    // buffer start over together.
    case RtpInQueueEvent::ResetBehind:
    case RtpInQueueEvent::ResetAhead:
      ResetStream();
      break;
    case RtpInQueueEvent::PacketLost:
      // A loss is counted in the buffer's metrics and again in the receiver's own.
      if (stretchMetrics_) stretchMetrics_->OnDroppedPacket();
      OnDroppedPacket();
      break;
    default:
      break;
  }
}

// Goes further than OnSyncError(), which leaves the sync position and the renderer as they are.
void RtpStretchReceiver::ResetStream() {
  syncPosition_.store(0);
  if (renderer_) renderer_->Reset();
  OnStreamReset();
  if (stretchBuffer_) stretchBuffer_->OnSyncError();
}

// Also moves a stream that has not sent anything yet from StreamStateNone to StreamStateError,
// which SetStreamState() logs as waiting.
void RtpStretchReceiver::CheckTimeout() {
  const int64_t timeout = std::chrono::duration_cast<std::chrono::nanoseconds>(kStreamTimeout).count();
  if (NowNs() >= lastPacketNs_.load() + timeout) SetStreamState(StreamStateError);
}

void RtpStretchReceiver::SetStreamState(StreamState state) {
  // The exchange settles races between deliveries and pulls: of two callers setting the same new
  // state, one sees the old value and reports the change, and the other returns.
  const int32_t old = streamState_.exchange(state);
  if (old == state) return;
  if (streamStateLogOn_ && log_) {
    const std::wstring text = params_.ToString();
    // A stream that never came is awaited (the server sends no audio yet), not lost.
    const wchar_t* format = state == StreamStateOk   ? L"%ls: RTP STREAM OK (%ls)"
                            : old == StreamStateNone ? L"%ls: RTP STREAM WAITING (%ls)"
                                                     : L"%ls: RTP STREAM ERROR (%ls)";
    Log(2, StringFormat(format, receiverName_.c_str(), text.c_str()));
  }
  StreamCallback callback;
  {
    // The callback is copied here and runs without the lock. One that was just replaced may
    // therefore still be called once.
    os::MutexLock lock(callbackMutex_);
    callback = streamCallback_;
  }
  if (callback) callback(state == StreamStateOk ? StreamOk : StreamError);
}

bool RtpStretchReceiver::IsStreamOk() {
  // Without this check a stream that stopped would still read as OK until the next pull.
  CheckTimeout();
  return streamState_.load() == StreamStateOk;
}

void RtpStretchReceiver::CountEmptyPull() {
  // Only a running stream leaves a hole: before its first packet and after its time-out, there is
  // nothing to play.
  if (streamState_.load() == StreamStateOk) OnEmptyPull();
}

void RtpStretchReceiver::Pull(media::AudioBuffer& buffer) {
  if (!buffer.IsValid() || !buffer.IsPcm() || !stretchBuffer_) return;
  const int64_t start = stretchMetrics_ ? cmn::GetPerfTimeUs() : 0;
  const bool ok = stretchBuffer_->PullBuffer(buffer);
  if (stretchMetrics_) stretchMetrics_->OnPullDone(start, ok);
  // Counted before CheckTimeout(), so the pull that notices the time-out is still judged by the
  // state before it.
  if (!ok) CountEmptyPull();
  CheckTimeout();
}

void RtpStretchReceiver::PullPlanar(float* const* channels, const media::SampleCounter& frames) {
  if (frames <= 0 || !channels || !stretchBuffer_) return;
  // Sized per request: a smaller later request must not be filled from a larger buffer.
  if (!pullBuffer_ || pullBuffer_->GetFrameCount() != frames) {
    media::AudioFormat planar(params_.RtpFormat);
    planar.SetCodecType(media::PCM32FloatP);
    planar.SetCodecParameters(nullptr);
    // Capacity is compared in bytes: 480 frames of 2 channels need 480 * 2 * 4 = 3840. Memory is
    // allocated anew only when it is too small; otherwise the frame count alone is changed.
    if (!pullBuffer_ || pullBuffer_->GetCapacity() < uint64_t(frames.Get()) * planar.GetNumChans() * sizeof(float))
      pullBuffer_ = media::AudioBuffer::CreateWithFrames(planar, frames);
    if (!pullBuffer_) return;
    pullBuffer_->ResizeFrames(frames);
  }
  const int64_t start = stretchMetrics_ ? cmn::GetPerfTimeUs() : 0;
  const bool ok = stretchBuffer_->PullBuffer(*pullBuffer_);
  if (stretchMetrics_) stretchMetrics_->OnPullDone(start, ok);
  if (!ok) CountEmptyPull();
  // Runs after a failed pull as well, so the caller then gets what PullBuffer() left in
  // pullBuffer_.
  pullBuffer_->ReadFloatChannels(channels, params_.RtpFormat.GetNumChans());
  CheckTimeout();
}

void RtpStretchReceiver::PullChannel(float* dst, const media::SampleCounter& frames, uint32_t channel) {
  if (!dst || frames <= 0) return;
  // Without a buffer that can be read by channel, dst is left as it was. Each channel is recorded
  // as a pull of its own, so one round over a stereo stream adds two samples to the metrics.
  if (asyncBuffer_) {
    const int64_t start = stretchMetrics_ ? cmn::GetPerfTimeUs() : 0;
    const bool ok = asyncBuffer_->PullChannel(channel, dst, frames);
    if (stretchMetrics_) stretchMetrics_->OnPullDone(start, ok);
    if (!ok) CountEmptyPull();
  }
  CheckTimeout();
}

bool RtpStretchReceiver::WriteStats(std::wostream& out) {
  bool result = RtpAudioReceiverMetrics::WriteStats(out);
  // The call stands before the ||, so the drop statistics are written even if result is already
  // true.
  result = drops_->WriteStats(out) || result;
  if (stretchMetrics_ && stateOn_) {
    // The report is built once and the same text goes to out and to the log. A second WriteStats()
    // call would show the period counts already back at zero.
    std::wostringstream text;
    stretchMetrics_->WriteStats(text);
    out << text.str();
    if (log_) log_->WriteAlways(text.str());
  }
  if (stretchBuffer_) stretchBuffer_->WriteStats(out);
  return result;
}

void RtpStretchReceiver::OnSyncError() {
  OnStreamReset();
  if (stretchBuffer_) stretchBuffer_->OnSyncError();
}

double RtpStretchReceiver::GetStretchRatio() { return stretchBuffer_ ? stretchBuffer_->GetRatio() : 1.0; }

// The pointer is not owned: a target has to be removed with DelTarget() before it is destroyed, or
// Render() would call into a dead object.
void RtpStretchReceiver::AddTarget(ISyncTarget* target) {
  os::MutexLock lock(targetsMutex_);
  targets_.insert(target);
}

ErrInfo RtpStretchReceiver::DelTarget(ISyncTarget* target) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpStretchReceiver::DelTarget");
  os::MutexLock lock(targetsMutex_);
  if (targets_.erase(target) == 0) return result.SetErrorText(L"Sync target not found");
  return result;
}

void RtpStretchReceiver::SetStreamCallback(StreamCallback callback) {
  os::MutexLock lock(callbackMutex_);
  streamCallback_ = std::move(callback);
}

void RtpStretchReceiver::SetQueueObserver(QueueObserver observer) {
  os::MutexLock lock(callbackMutex_);
  queueObserver_ = std::move(observer);
}

}  // namespace Network
