/*
 * Holds the common part of the RTP audio senders: setup, the choice between pipe and UDP sockets,
 * and the numbering of packets. Audio enters through the Push methods and goes either straight to
 * DoPush() or DoPushChannels(), or first into a channels renderer, whose blocks come back through
 * PushRendered(). Finished packets leave through SendPacket(). Nothing is pushed until Init() has
 * set ready_, and sendMutex_ guards the packet counter and the timestamp.
 */
#include "rtp_audio_sender_base.h"

#include <utility>

#include "base/string_format.h"
#include "media/audio_codec_type.h"
#include "net/net_interfaces.h"
#include "net/udp_sock_auto.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_packet_transformer.h"

namespace Network {

namespace {

// The name already ends in ".Sender" here, so a sender created as "A" is switched on by
// "A.Sender.Log", or together with the others by "*.Sender.Log".
bool LogSwitchOn(const std::shared_ptr<cmn::IProcessLog>& log, const std::wstring& name) {
  return log && (log->IsLogEnabled(name + L".Log") || log->IsLogEnabled(L"*.Sender.Log"));
}

}  // namespace

RtpAudioSenderBase::RtpAudioSenderBase(metrics::Registry& registry, const metrics::Labels& labels,
                                       const std::wstring& name, std::shared_ptr<INetManager> netManager,
                                       cmn::Clock& clock)
    : RtpAudioSenderMetrics(registry, labels),
      name_(name + L".Sender"),
      log_(cmn::GetProcessLog()),
      logOn_(LogSwitchOn(log_, name_)),
      netManager_(std::move(netManager)),
      clock_(clock),
      registry_(registry),
      labels_(labels) {
  if (logOn_) Log(5, name + L".AudioSender created");
}

RtpAudioSenderBase::~RtpAudioSenderBase() {
  // The renderer goes first because its clock thread pushes into this object and would otherwise
  // meet closed sockets.
  DropRenderer();
  CloseSockets();
  if (pipe_) pipe_->Release(this);
}

bool RtpAudioSenderBase::WriteStats(std::wostream& out) { return RtpAudioSenderMetrics::WriteStats(out); }

// Can be called again to change the setup. ready_ stays false until the new transport is in place,
// so pushes in the meantime are dropped, and a failed Init() leaves the sender not ready.
ErrInfo RtpAudioSenderBase::Init(const RtpAudioSenderParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpAudioSenderBase::Init");
  ready_ = false;
  // The old renderer's clock thread may be the current pusher.
  DropRenderer();
  // The next push may come from another thread, so the sequence check has to bind anew.
  pushSequence_.Detach();
  if (!media::IsValidAudioCodecType(params.RtpFormat.GetCodecType()) ||
      params.RtpFormat.GetCodecType() == media::AudioCodecUndefined)
    return result.SetErrorText(L"Can't initialize RtpAudioSender: audio format is invalid");
  // Without a pipe a TCP transport would send nowhere.
  if (params.UseTcp && (!params.PipeManager || params.PipeId.empty()))
    return result.SetErrorText(L"Can't initialize RtpAudioSender: the TCP transport has no packet pipe");
  params_ = params;

  if (pipe_) {
    pipe_->Release(this);
    pipe_.reset();
  }
  if (params_.PipeManager && !params_.PipeId.empty()) pipe_ = params_.PipeManager->GetPipe(params_.PipeId, this);

  CloseSockets();
  if (!params_.UseTcp) {
    int opened = 0;
    for (int k = 0; k < 2; ++k) {
      const SockAddr& dest = k == 0 ? params_.IpAddress1 : params_.IpAddress2;
      UdpSockParams settings;
      settings.RecvAddr = k == 0 ? params_.LocalAddress1 : params_.LocalAddress2;
      // Port 0 lets the system pick a free local port, while the address still selects the
      // interface.
      if (settings.RecvAddr.IsAddrSet()) settings.RecvAddr.In().sin_port = 0;
      settings.SendAddr = dest;
      settings.RecvPacketSize = kRtpMaxDatagramSize;
      settings.LoadWeight = 1000;
      settings.SyncSend = params_.SyncSend;
      settings.SendQueueSize = params_.SendQueueSize;
      settings.WaitOnBlock = false;
      // An unset destination is skipped and its slot stays null; one usable destination is enough.
      if (!dest.IsValid()) continue;
      Log(2, StringFormat(L"RtpAudioSender \"%ls\": Init: RTP %ls output #%u from %ls to %ls", name_.c_str(),
                          media::AudioCodecTypeToString(params_.RtpFormat.GetCodecType()).c_str(),
                          static_cast<unsigned>(k), settings.RecvAddr.ToString().c_str(), dest.ToString().c_str()));
      std::shared_ptr<IUdpSock> socket;
      if (params_.AutoReopenSockets)
        socket = UdpSockAuto::Create(netManager_);
      else
        socket = netManager_->CreateUdpSock();
      if (!socket) continue;
      sockets_[k] = socket;
      // An open failure is logged by the dropped error; the socket still counts.
      ErrInfo opened_result = socket->Open(settings);
      ++opened;
    }
    if (opened == 0) return result.SetErrorText(L"Couldn't open any of the requested sockets");
  }

  {
    os::MutexLock lock(sendMutex_);
    packetCount_ = 0;
    timestampPos_ = 0;
    // The SSRC is the first destination's port, so a stream to port 5004 carries SSRC 5004.
    ssrc_ = params_.IpAddress1.IsAddrSet() ? params_.IpAddress1.GetPort() : 0;
  }
  // Must be set before the renderer starts, as PushRendered() discards blocks while it is false.
  ready_ = true;
  // Last: the renderer's clock ticks from its Init on, and its first tick already sends.
  if (params_.StretchBufferType == static_cast<uint32_t>(StretchBufferType::Channels)) {
    auto renderer = std::make_unique<RtpAudioChannelsRenderer>(registry_, labels_, name_, this, log_, clock_);
    ErrInfo rendered = renderer->Init(params_);
    channelsRenderer_ = std::move(renderer);
    if (!rendered.IsOk()) {
      ready_ = false;
      return rendered;
    }
  }
  return result;
}

// The pipe stays attached; it is released by the next Init() or by the destructor.
void RtpAudioSenderBase::Deinit() {
  ready_ = false;
  DropRenderer();
  pushSequence_.Detach();
  CloseSockets();
}

void RtpAudioSenderBase::DropRenderer() {
  if (!channelsRenderer_) return;
  channelsRenderer_->Deinit();
  channelsRenderer_.reset();
}

void RtpAudioSenderBase::PushChannel(const float* samples, uint32_t frames, uint32_t channel) {
  if (channelsRenderer_) channelsRenderer_->PushChannel(samples, media::SampleCounter(frames), channel);
}

void RtpAudioSenderBase::CloseSockets() {
  for (auto& socket : sockets_) {
    if (socket) socket->Close();
    socket.reset();
  }
}

// With a renderer the buffer is only handed over, and sending happens later in PushRendered(). The
// sequence check therefore comes after that branch: the caller's thread and the renderer's clock
// thread may differ.
void RtpAudioSenderBase::Push(const media::AudioBuffer& buffer) {
  if (!ready_ || !buffer.IsValid()) return;
  if (channelsRenderer_) {
    channelsRenderer_->PushBuffer(buffer);
    return;
  }
  DCHECK_RUN_ON(&pushSequence_);
  OnProcessBegin();
  DoPush(buffer);
  OnProcessEnd(DurationUs(static_cast<uint64_t>(buffer.GetFrameCount().Get())));
}

void RtpAudioSenderBase::PushRendered(const media::AudioBuffer& block) {
  DCHECK_RUN_ON(&pushSequence_);
  if (!ready_ || !block.IsValid()) return;
  OnProcessBegin();
  DoPush(block);
  OnProcessEnd(DurationUs(static_cast<uint64_t>(block.GetFrameCount().Get())));
}

void RtpAudioSenderBase::PushChannels(const std::vector<float*>& channels, uint32_t frames) {
  if (!ready_) return;
  if (channelsRenderer_) {
    for (size_t c = 0; c < channels.size(); ++c)
      channelsRenderer_->PushChannel(channels[c], media::SampleCounter(frames), static_cast<uint32_t>(c));
    return;
  }
  DCHECK_RUN_ON(&pushSequence_);
  DoPushChannels(channels, frames);
}

// 480 frames at 48000 Hz give 10000 us; an unset rate gives 0 instead of a division by zero.
int64_t RtpAudioSenderBase::DurationUs(uint64_t frames) const {
  const uint32_t rate = params_.RtpFormat.GetSampleFreq();
  return rate ? static_cast<int64_t>(frames * 1000000 / rate) : 0;
}

void RtpAudioSenderBase::SendPacket(std::unique_ptr<Packet> packet) {
  if (!packet || packet->Size() < kRtpHeaderSize) return;
  // Held until the packet is out, so that packets leave in the order of their sequence numbers.
  os::MutexLock lock(sendMutex_);
  OnSendBegin();
  uint8_t* header = packet->Data();
  // The counter itself keeps growing; only its low 16 bits are sent, so 65535 is followed by 0.
  // The timestamp is likewise cut to 32 bits.
  SetRtpSequence(header, static_cast<uint16_t>(packetCount_ % 65536));
  SetRtpTimestamp(header, static_cast<uint32_t>(timestampPos_));
  SetRtpSsrc(header, ssrc_);
  ++packetCount_;
  // Taken before the packet is moved away below.
  const int64_t bytes = static_cast<int64_t>(packet->Size());
  if (params_.PacketTransformer) {
    // The transformer may turn one packet into several, each sent separately.
    for (auto& out : params_.PacketTransformer->Transform(std::move(packet))) SendOne(std::move(out));
  } else {
    SendOne(std::move(packet));
  }
  OnSendEnd(bytes);
}

void RtpAudioSenderBase::SendOne(std::unique_ptr<Packet> packet) {
  if (!packet) return;
  if (params_.UseTcp && pipe_) {
    pipe_->PushPacket(std::move(packet));
    return;
  }
  // One packet object for both destinations; a send error is logged by the dropped value.
  std::shared_ptr<Packet> shared = std::move(packet);
  for (auto& socket : sockets_) {
    if (!socket) continue;
    ErrInfo sent = socket->Send(shared, SockAddr());
  }
}

// Kept apart from SendPacket(), so packets sent between two calls share a timestamp. Starting from
// 0, AdvanceTimestamp(480) makes the next packet carry 480.
void RtpAudioSenderBase::AdvanceTimestamp(uint64_t frames) {
  os::MutexLock lock(sendMutex_);
  timestampPos_ += frames;
}

void RtpAudioSenderBase::Log(int level, const std::wstring& text) const {
  if (log_) log_->Write(level, text);
}

void RtpAudioSenderBase::LogAlways(const std::wstring& text) const {
  if (log_) log_->WriteAlways(text);
}

}  // namespace Network
