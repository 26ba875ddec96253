/*
 * Evens out pushed audio into blocks of fixed length, one for each timer tick. Pushes go into a
 * stretch buffer, as whole buffers or channel by channel; Sync, called by the sync manager, pulls
 * one planar block and hands it to the sink. Until Init has built the buffers, pushes and ticks do
 * nothing. Deinit clears the sink, and Init does not set it again.
 */
#include "rtp/rtp_audio_channels_renderer.h"

#include <sstream>
#include <utility>

#include "base/string_format.h"
#include "rtp/stretch_buffer_factory.h"

namespace Network {

namespace {

// A switch is on under the renderer's own name or under the shared *.Sender name; without a log it
// is off.
bool Switch(const std::shared_ptr<cmn::IProcessLog>& log, const std::wstring& name, const wchar_t* suffix) {
  return log && (log->IsLogEnabled(name + suffix) || log->IsLogEnabled(std::wstring(L"*.Sender") + suffix));
}

}  // namespace

RtpAudioChannelsRenderer::RtpAudioChannelsRenderer(metrics::Registry& registry, const metrics::Labels& labels,
                                                   const std::wstring& name, IRtpAudioChannelsSink* sink,
                                                   std::shared_ptr<cmn::IProcessLog> log, cmn::Clock& clock)
    : name_(name),
      sink_(sink),
      log_(std::move(log)),
      logOn_(Switch(log_, name_, L".Log")),
      stateLogOn_(Switch(log_, name_, L".State")),
      traceLogOn_(Switch(log_, name_, L".Trace")),
      registry_(registry),
      labels_(labels),
      syncManager_(CreateSyncManager(name_ + L".SyncMan", log_ && log_->IsLogEnabled(L"RtpChannelsRenderer"),
                                     clock)) {}

RtpAudioChannelsRenderer::~RtpAudioChannelsRenderer() { Deinit(); }

ErrInfo RtpAudioChannelsRenderer::Init(const RtpAudioSenderParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpAudioChannelsRenderer::Init");
  // A running clock would tick into the buffers about to be replaced.
  ErrInfo stopped = syncManager_->Stop();
  InitStretchBuffer(params);
  if (!stretchBuffer_) return result.SetErrorText(L"RtpAudioChannelsRenderer: Can't create channels stretch buffer");
  params_ = params;
  const uint32_t rate = params_.RtpFormat.GetSampleFreq();
  // The tick period is counted in 1/2000 s of packets of f frames at rate/1000 frames per ms.
  if (rate < 1000) return result.SetErrorText(L"RtpAudioChannelsRenderer: sample rate below 1000 Hz");
  // Without a packet length the ticks are 10 ms apart, each block going out as one packet.
  const uint32_t frames = params_.GetPacketSamplesOrTenMs();
  media::AudioFormat planar(params_.RtpFormat);
  planar.SetCodecType(media::PCM32FloatP);
  renderBuffer_ = media::AudioBuffer::CreateWithFrames(planar, frames);
  ErrInfo typed = syncManager_->SetSyncType(0);
  syncManager_->AddTarget(this);
  // 480 frames at 48000 Hz give 480 * 2 / 48 = 20 steps of 1/2000 s, one tick in 10 ms.
  ErrInfo freq = syncManager_->SetSyncFreq(2000, frames * 2 / (rate / 1000));
  typed.SetChecked();
  freq.SetChecked();
  return syncManager_->Start();
}

void RtpAudioChannelsRenderer::InitStretchBuffer(const RtpAudioSenderParams& params) {
  Media::SyncStretchBufferParams p;
  p.Copy(params);
  p.BufferName = name_ + L".StretchBuffer";
  p.LogOn = logOn_;
  p.StateLogOn = stateLogOn_;
  p.TraceLogOn = traceLogOn_;
  stretchBuffer_ = Media::CreateAndInitSyncStretchBuffer(registry_, p);
  // Null for a buffer without per-channel access, which makes PushChannel a no-op.
  channels_ = dynamic_cast<Media::IAsyncStretchBuffer*>(stretchBuffer_.get());
  if (!stretchBuffer_) return;
  // The callback holds the log weakly, so the buffer does not prolong the log's life.
  std::weak_ptr<cmn::IProcessLog> log = log_;
  stretchBuffer_->SetErrorTextCallback([log](const std::wstring& text) {
    if (auto l = log.lock()) l->Write(0, text);
  });
}

void RtpAudioChannelsRenderer::Deinit() {
  // With the sink cleared first, a tick that begins during the shutdown returns before it uses the
  // render buffer, which is released last.
  sink_.store(nullptr);
  ErrInfo stopped = syncManager_->Stop();
  stopped.SetChecked();
  ErrInfo removed = syncManager_->DelTarget(this);
  removed.SetChecked();
  renderBuffer_ = media::AudioBufferHandle();
}

void RtpAudioChannelsRenderer::PushChannel(const float* samples, const media::SampleCounter& frames,
                                           uint32_t channel) {
  if (frames <= 0 || !channels_) return;
  channels_->PushChannel(channel, samples, frames);
}

void RtpAudioChannelsRenderer::PushBuffer(const media::AudioBuffer& buffer) {
  if (!stretchBuffer_ || !buffer.IsValid() || buffer.GetFrameCount() <= 0) return;
  stretchBuffer_->PushBuffer(buffer);
}

void RtpAudioChannelsRenderer::Sync(ISyncSource*, int64_t, uint32_t) {
  IRtpAudioChannelsSink* sink = sink_.load();
  if (!sink || !renderBuffer_ || !stretchBuffer_) return;
  // The pull's result is not looked at: the sink gets its block even when the pull reports
  // trouble, which keeps the packet pace.
  stretchBuffer_->PullBuffer(*renderBuffer_);
  sink->PushRendered(*renderBuffer_);
}

bool RtpAudioChannelsRenderer::WriteStats(std::wostream& out) {
  IRtpAudioChannelsSink* sink = sink_.load();
  if (!sink) return false;
  std::wostringstream senderText;
  sink->WriteStats(senderText);
  // The sink's text, not its return value, decides: without text nothing is written and false
  // comes back.
  if (senderText.str().empty()) return false;
  out << senderText.str();
  if (stateLogOn_ && stretchBuffer_) return stretchBuffer_->WriteStats(out);
  return true;
}

}  // namespace Network
