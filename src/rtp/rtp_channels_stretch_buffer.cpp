/*
 * Gives multichannel audio one mono stretch buffer per channel behind a common push and pull
 * interface. Samples travel as planes laid end to end, channel i starting at float i * frames;
 * other formats pass through planarScratch_ on the way in or out. A call for the whole container
 * visits the channels in index order and succeeds only if every channel did, while PushChannel and
 * PullChannel move a single one. Channel 0 speaks for the rest in fill level and statistics.
 */
#include "rtp/rtp_channels_stretch_buffer.h"

#include <algorithm>
#include <limits>

#include "base/process_log.h"
#include "base/string_utils.h"
#include "rtp/media_metric_ids.h"
#include "rtp/soxr_stretch_buffer_on_pull.h"
#include "rtp/soxr_stretch_buffer_on_push.h"

namespace Media {

RtpChannelsStretchBuffer::RtpChannelsStretchBuffer(metrics::Registry& registry,
                                                   const std::map<std::string, std::string>& /*labels*/,
                                                   const SyncStretchBufferParams& params, const std::wstring& name) {
  auto log = cmn::GetProcessLog();
  if (params.LogOn && log) log->Write(5, L"Creating channels stretch buffer: " + name);
  SyncStretchBufferParams mono;
  mono.Copy(params);
  // Each channel buffer sees a one-channel stream with otherwise equal settings. The log flags
  // survive for channel 0 only, so the state lines of a stream are not repeated for every channel.
  mono.RtpFormat.SetNumChans(1);
  SyncStretchBufferParams quiet = mono;
  quiet.LogOn = quiet.StateLogOn = quiet.TraceLogOn = false;
  const uint32_t count = params.RtpFormat.GetNumChans();
  for (uint32_t i = 0; i < count; ++i) {
    const std::wstring channelName = name + L" #" + std::to_wstring(i);
    // The labels passed in are ignored; the channel name keeps the metrics of the channels apart,
    // as in Rx #0 and Rx #1.
    std::map<std::string, std::string> channelLabels = {{metrics::kLabelDeviceId, cmn::WideToUtf8(channelName)},
                                                         metrics::media_ids::kCompSoxrStretchBuffer};
    std::shared_ptr<SoxrStretchBuffer> buffer;
    if (params.ResampleOnPull)
      buffer = std::make_shared<SoxrStretchBufferOnPull>(registry, channelLabels, channelName);
    else
      buffer = std::make_shared<SoxrStretchBufferOnPush>(registry, channelLabels, channelName);
    // An error is dropped unchecked, so it reaches the log by itself.
    buffer->Init(i == 0 ? mono : quiet);
    channels_.push_back(std::move(buffer));
  }
  media::AudioFormat planar(params.RtpFormat);
  planar.SetCodecType(media::PCM32FloatP);
  planarScratch_ = media::AudioBuffer::Create(planar);
  if (params.LogOn && log) log->Write(5, L"Multichannel Duplicate-Delete StretchBuffer created (" + name + L")");
}

RtpChannelsStretchBuffer::~RtpChannelsStretchBuffer() = default;

namespace {

bool IsPlanarFloat(const media::AudioBuffer& buffer) {
  const media::AudioCodecType type = buffer.GetCodecType();
  // Interleaved mono has the same memory layout as a single plane, so it needs no conversion.
  return type == media::PCM32FloatP || (type == media::PCM32Float && buffer.GetChannelCount() == 1);
}

}  // namespace

bool RtpChannelsStretchBuffer::PushBuffer(const media::AudioBuffer& buffer) {
  if (!buffer.IsValid()) return false;
  const int64_t frames = buffer.GetFrameCount();
  if (frames <= 0) return false;
  const float* memory;
  // The caller's memory is used only when it holds one plane per channel of this buffer.
  if (IsPlanarFloat(buffer) && buffer.GetChannelCount() == channels_.size()) {
    memory = reinterpret_cast<const float*>(buffer.GetData());
  } else {
    // A short conversion refuses the push before any channel is touched, which keeps the channels
    // level. PullBuffer uses the same scratch, so conversions in the two directions must not
    // overlap.
    if (!planarScratch_ || !planarScratch_->ResizeFrames(frames) ||
        planarScratch_->ConvertFrom(buffer, 0, 0, frames) != frames)
      return false;
    memory = reinterpret_cast<const float*>(planarScratch_->GetData());
  }
  bool ok = true;
  // The &= does not short-circuit: after a failure the remaining channels still get their plane
  // and stay in step. With 480 frames, channel 1 reads from float 480.
  for (size_t i = 0; i < channels_.size(); ++i) ok &= channels_[i]->PushPlanar(memory + i * frames, frames);
  return ok;
}

bool RtpChannelsStretchBuffer::PullBuffer(media::AudioBuffer& out) {
  if (!out.IsValid() || !out.IsPcm()) return false;
  const int64_t frames = out.GetFrameCount();
  if (frames <= 0) return false;
  // With a matching layout the channels write straight into out; otherwise they fill the scratch,
  // and the conversion at the end writes out.
  const bool direct = IsPlanarFloat(out) && out.GetChannelCount() == channels_.size();
  if (!direct && (!planarScratch_ || !planarScratch_->ResizeFrames(frames))) return false;
  float* memory = reinterpret_cast<float*>(direct ? out.GetData() : planarScratch_->GetData());
  bool ok = true;
  for (size_t i = 0; i < channels_.size(); ++i) ok &= channels_[i]->PullPlanar(memory + i * frames, frames);
  if (!direct) out.ConvertFrom(*planarScratch_, 0, 0, frames);
  return ok;
}

bool RtpChannelsStretchBuffer::PushWriter(const SampleWriter& writer, const media::SampleCounter& frames) {
  bool ok = true;
  for (size_t i = 0; i < channels_.size(); ++i) {
    // Replaces the placement and channel that the mono buffer passes, so the caller's writer
    // learns which plane to fill. It holds writer by reference and is valid only during this call.
    SampleWriter plane = [&writer, i](float* dst, const media::SampleCounter& n, const media::SampleCounter& offset,
                                      dsp::AudioChannelPlacement, std::optional<size_t>) {
      writer(dst, n, offset, dsp::AudioChannelPlacement::Plane, i);
    };
    ok &= channels_[i]->PushWriter(plane, frames);
  }
  return ok;
}

bool RtpChannelsStretchBuffer::PushPlanar(const float* planes, const media::SampleCounter& frames) {
  if (!planes) return false;
  bool ok = true;
  for (size_t i = 0; i < channels_.size(); ++i) ok &= channels_[i]->PushPlanar(planes + i * frames, frames);
  return ok;
}

bool RtpChannelsStretchBuffer::PullPlanar(float* planes, const media::SampleCounter& frames) {
  if (!planes) return false;
  bool ok = true;
  for (size_t i = 0; i < channels_.size(); ++i) ok &= channels_[i]->PullPlanar(planes + i * frames, frames);
  return ok;
}

media::SampleCounter RtpChannelsStretchBuffer::GetFillFrames() {
  // Channel 0 stands for all, which holds while the channels move together. After PushChannel or
  // PullChannel the levels can differ, and GetFillRange shows the spread.
  return channels_.empty() ? media::SampleCounter(0) : channels_[0]->GetFillFrames();
}

void RtpChannelsStretchBuffer::SetTextCallback(StretchTextCallback callback) {
  for (auto& c : channels_) c->SetTextCallback(callback);
}

void RtpChannelsStretchBuffer::SetErrorTextCallback(StretchTextCallback callback) {
  for (auto& c : channels_) c->SetErrorTextCallback(callback);
}

bool RtpChannelsStretchBuffer::WriteStats(std::wostream& out) {
  return channels_.empty() ? false : channels_[0]->WriteStats(out);
}

bool RtpChannelsStretchBuffer::PushChannel(size_t channel, const float* samples, const media::SampleCounter& frames) {
  if (channel >= channels_.size()) return false;
  return channels_[channel]->PushPlanar(samples, frames);
}

bool RtpChannelsStretchBuffer::PullChannel(size_t channel, float* samples, const media::SampleCounter& frames) {
  if (channel >= channels_.size()) return false;
  return channels_[channel]->PullPlanar(samples, frames);
}

std::pair<uint64_t, uint64_t> RtpChannelsStretchBuffer::GetFillRange() {
  // The start values lose to the first channel: fills of 100, 40 and 70 give 40 and 100. Without
  // channels they stay, and first above second tells that there was nothing to measure.
  std::pair<uint64_t, uint64_t> range{std::numeric_limits<uint64_t>::max(), 0};
  for (auto& c : channels_) {
    const auto fill = static_cast<uint64_t>(c->GetFillFrames().Get());
    range.first = std::min(range.first, fill);
    range.second = std::max(range.second, fill);
  }
  return range;
}

}  // namespace Media
