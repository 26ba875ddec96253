/*
 * Stretches or squeezes audio by an adjustable ratio before an inner RTP sender packs and sends
 * it. Both push methods bring a block to interleaved float, Process resamples it, and the result
 * goes to the inner sender, which is chosen by the stream format. The wanted ratio is kept apart
 * from the one in use and is picked up at the start of the next block. Blocks are dropped while
 * there is no inner sender, that is before Init has created one and after Deinit.
 */
#include "rtp/rtp_soxr_stretch_sender.h"

#include <cmath>
#include <utility>

#include "base/string_utils.h"

namespace Network {

namespace {

constexpr double kMaxRatio = 1.1;
constexpr size_t kRatioSlew = 32;

}  // namespace

// Supplies the stock resampler; the constructor below takes ownership of whichever resampler it is
// given.
RtpSoxrStretchSender::RtpSoxrStretchSender(metrics::Registry& registry, const metrics::Labels& labels,
                                           const std::wstring& name, std::shared_ptr<INetManager> netManager)
    : RtpSoxrStretchSender(registry, labels, name, std::move(netManager),
                           std::unique_ptr<dsp::IAudioResamplerDirect>(dsp::CreateStretchSenderResampler(0))) {}

RtpSoxrStretchSender::RtpSoxrStretchSender(metrics::Registry& registry, const metrics::Labels& labels,
                                           const std::wstring& name, std::shared_ptr<INetManager> netManager,
                                           std::unique_ptr<dsp::IAudioResamplerDirect> resampler)
    : registry_(registry),
      netManager_(std::move(netManager)),
      name_(name + L".Sender"),
      resampler_(std::move(resampler)),
      metrics_(registry, labels) {}

RtpSoxrStretchSender::~RtpSoxrStretchSender() { Deinit(); }

ErrInfo RtpSoxrStretchSender::Init(const RtpAudioSenderParams& params) {
  ErrInfo result = ERR_INFO_HERE("Network::RtpSoxrStretchSender::Init");
  // The format is checked before any member changes, so a refused Init leaves a sender that was
  // already running as it was.
  if (!params.RtpFormat.IsValid()) return result.SetErrorText(L"Invalid audio format");
  floatFormat_ = params.RtpFormat.Clone();
  // Only the codec of the copy changes. Rate and channel count stay those of the stream, while the
  // inner sender gets the original format through params.
  floatFormat_->SetCodecType(media::PCM32Float);
  // The work buffer only converts pushes and grows with them; the packet length only sizes it.
  const uint64_t frames = params.GetPacketSamplesOrTenMs();
  workBuffer_ = media::AudioBuffer::CreateWithFrames(floatFormat_, media::SampleCounter(static_cast<int64_t>(frames)));
  if (inner_) inner_->Deinit();
  inner_ = CreateRtpAudioSender(registry_, MakeDeviceLabels(params.Name), params.RtpFormat, name_, netManager_);
  if (!inner_) return result.SetErrorText(L"Can't create AudioSender - invalid audio format specified");
  ErrInfo inner = inner_->Init(params);
  if (!inner.IsOk()) return inner;
  resampler_->Init(kMaxRatio, 1.0, floatFormat_->GetNumChans(), true, 0);
  // This must match the starting ratio given to the resampler above. A target of 1.0 then needs no
  // change, while a target of 1.001 set before Init differs and is applied by the first block.
  currentRatio_ = 1.0;
  return result;
}

// May be called repeatedly, and the destructor calls it too. The resampler is cleared but kept, so
// a later Init can use it again.
void RtpSoxrStretchSender::Deinit() {
  if (inner_) {
    inner_->Deinit();
    inner_.reset();
  }
  if (resampler_) resampler_->Clear();
  floatFormat_.reset();
  outBuffer_ = media::AudioBufferHandle();
  workBuffer_ = media::AudioBufferHandle();
}

void RtpSoxrStretchSender::Push(const media::AudioBuffer& buffer) {
  if (!inner_ || !floatFormat_ || !buffer.IsValid() || buffer.GetChannelCount() != floatFormat_->GetNumChans()) return;
  const media::AudioCodecType type = buffer.GetCodecType();
  // Planar and interleaved layouts are the same for a single channel, so mono planar float needs
  // no conversion.
  const bool direct = type == media::PCM32Float || (type == media::PCM32FloatP && buffer.GetChannelCount() == 1);
  if (direct) {
    Process(reinterpret_cast<const float*>(buffer.GetData()), static_cast<size_t>(buffer.GetFrameCount().Get()));
    return;
  }
  if (!workBuffer_) workBuffer_ = media::AudioBuffer::Create(floatFormat_);
  if (!workBuffer_) return;
  workBuffer_->ResizeFrames(0);
  // The count returned here, not the size of the source block, decides how many frames are
  // resampled.
  const media::SampleCounter n = workBuffer_->ConvertFrom(buffer, 0, 0);
  Process(reinterpret_cast<const float*>(workBuffer_->GetData()), static_cast<size_t>(n.Get()));
}

void RtpSoxrStretchSender::PushChannels(const std::vector<float*>& channels, uint32_t frames) {
  if (!inner_ || !floatFormat_ || channels.empty() || channels.size() != floatFormat_->GetNumChans()) return;
  // One channel is already in interleaved order and is read straight from the caller's memory.
  if (channels.size() == 1) {
    Process(channels[0], frames);
    return;
  }
  if (!workBuffer_) workBuffer_ = media::AudioBuffer::Create(floatFormat_);
  if (!workBuffer_) return;
  const media::SampleCounter n = workBuffer_->WriteChannels(reinterpret_cast<const void* const*>(channels.data()), 32,
                                                            true, media::SampleCounter(frames),
                                                            static_cast<uint32_t>(channels.size()));
  Process(reinterpret_cast<const float*>(workBuffer_->GetData()), static_cast<size_t>(n.Get()));
}

void RtpSoxrStretchSender::Process(const float* samples, size_t frames) {
  if (!samples || frames == 0) return;
  const double target = targetRatio_.load();
  // The resampler hears of a ratio only when it differs from the last one applied, so steady
  // pushes do not restart the slew.
  if (target != currentRatio_ || std::isnan(target) || std::isnan(currentRatio_)) {
    currentRatio_ = target;
    resampler_->SetRatio(target, kRatioSlew);
  }
  metrics_.AddIoRatio(currentRatio_);
  // Room for twice the input, 960 frames for a block of 480. If the input is still not used up in
  // one turn, the loop below goes round again.
  const size_t capacity = 2 * frames;
  // The capacity is compared in bytes, hence the frame size. The buffer is replaced only when a
  // block needs more than it can hold.
  if (!outBuffer_ || outBuffer_->GetCapacity() < capacity * outBuffer_->GetFrameSize()) {
    outBuffer_ = media::AudioBuffer::CreateWithFrames(floatFormat_, media::SampleCounter(static_cast<int64_t>(capacity)));
    if (!outBuffer_) return;
  }
  outBuffer_->ResizeFrames(media::SampleCounter(static_cast<int64_t>(capacity)));
  float* out = reinterpret_cast<float*>(outBuffer_->GetData());
  const size_t channels = floatFormat_->GetNumChans();
  size_t remaining = frames;
  while (remaining > 0) {
    size_t consumed = 0, produced = 0;
    const bool done = resampler_->Process(samples, remaining, &consumed, out, capacity, &produced);
    if (produced > 0) {
      // The inner sender reads the frame count of the buffer, so it is cut to what was produced
      // and then set back to full size for the next turn.
      outBuffer_->ResizeFrames(media::SampleCounter(static_cast<int64_t>(produced)));
      inner_->Push(*outBuffer_);
      outBuffer_->ResizeFrames(media::SampleCounter(static_cast<int64_t>(capacity)));
    }
    // A resampler that neither takes nor gives would never let the loop end.
    if (done || (consumed == 0 && produced == 0)) break;
    remaining -= std::min(consumed, remaining);
    // The pointer moves in samples, not frames: 100 stereo frames consumed move it by 200 floats.
    samples += consumed * channels;
  }
}

bool RtpSoxrStretchSender::WriteStats(std::wostream& out) { return metrics_.WriteStats(out); }

}  // namespace Network
