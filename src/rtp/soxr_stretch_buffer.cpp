/*
 * Holds received audio at a target delay and follows the drift between the sender's clock and the
 * playout clock by changing a resampling ratio. Push and pull calls bring samples to interleaved
 * float and hand them to DoPush or DoPull of the kind that resamples on that side. The state goes
 * from filling to running at the target fill, and back through a re-initialisation after an
 * underflow, overflow or sync error. mutex_ guards the ring, the state and the meters. The
 * resampler works outside it, so Reinit and HandleRatio belong to the resampling side's thread.
 * Audio is refused until Init has succeeded.
 */
#include "rtp/soxr_stretch_buffer.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include "base/string_format.h"
#include "base/time_utils.h"

namespace Media {

namespace {

// With one channel, planar and interleaved memory are laid out alike, so mono PCM32FloatP passes
// as well, while planar stereo has to be converted.
bool IsDirectFloat(const media::AudioBuffer& buffer, uint32_t channels) {
  const media::AudioCodecType type = buffer.GetCodecType();
  // A caller's memory is used as it is only at the buffer's channel count; anything else converts.
  return buffer.GetChannelCount() == channels &&
         (type == media::PCM32Float || (type == media::PCM32FloatP && channels == 1));
}

// Corrects the parameters in place, with one line per problem and a summary of them.
void CheckParams(SoxrStretchBufferParams& p, const std::wstring& prefix, const std::shared_ptr<cmn::IProcessLog>& log) {
  std::vector<std::wstring> items;
  auto bad = [&](const wchar_t* text, const wchar_t* item) {
    if (log) log->Write(0, prefix + L": Bad init parameter: " + text);
    items.emplace_back(item);
  };
  const uint32_t rate = p.RtpFormat.GetSampleFreq();
  if (rate == 0) {
    p.RtpFormat.SetSampleFreq(16000);
    bad(L"Stretch buffer frequency is changed from 0 to 16000", L"frequency");
  }
  // This tests the rate as it was read before the correction, so a zero rate is listed once, 0 %
  // 1000 being 0. A rate such as 44100 is reported but kept.
  if (rate % 1000 != 0) {
    if (log) log->Write(0, prefix + L": Frequency is not a multiplier of 1000.");
    items.emplace_back(L"frequency");
  }
  if (p.RtpFormat.GetNumChans() == 0) {
    p.RtpFormat.SetNumChans(1);
    bad(L"Stretch buffer channels amount is changed from 0 to 1.", L"channels amount");
  }
  // The maximum is corrected before the target because the target is clamped against it. From here
  // on it is at least 10, so the maximum less 5 can't fall below the target's lower bound of 5.
  if (p.RecvDelayMax < 10) {
    p.RecvDelayMax = 20;
    bad(L"Stretch buffer size changed to 20 ms.", L"buffer size");
  }
  // The target keeps 5 ms from both ends: 30 with a maximum of 20 becomes 15, and 2 with a maximum
  // of 5 becomes 5, the maximum having been raised to 20 just before.
  if (p.RecvDelay < 5 || p.RecvDelay > p.RecvDelayMax - 5) {
    if (p.RecvDelay < 5) p.RecvDelay = 5;
    if (p.RecvDelay > p.RecvDelayMax - 5) p.RecvDelay = p.RecvDelayMax - 5;
    bad(L"Stretch buffer target size changed.", L"buffer target");
  }
  // The range is negated as a whole so that a NaN, which fails both comparisons, is replaced by 1
  // too.
  if (!(p.InitialRatio >= 0.1 && p.InitialRatio <= 2.0)) {
    p.InitialRatio = 1.0;
    bad(L"Initial io ratio is changed to 1.", L"initial io ratio");
  }
  if (p.RatioUpdatePeriodMs == 0) {
    p.RatioUpdatePeriodMs = 500;
    bad(L"Real io ratio update period is changed to 500.", L"real io ratio update period");
  }
  if (p.MaxRatioChangePercent < 0.1) {
    p.MaxRatioChangePercent = 5.0;
    bad(L"Max io ratio change is changed to 5%.", L"max io ratio change");
  }
  if (items.empty() || !log) return;
  std::wstring summary = prefix + L": Your attention is needed to the following parameters: ";
  for (size_t i = 0; i < items.size(); ++i) summary += (i ? L", " : L"") + items[i];
  log->Write(0, summary + L".");
}

}  // namespace

// prefix_ is built from the member name_, because the parameter of that meaning has been moved
// from. The class must therefore declare name_ before prefix_.
SoxrStretchBuffer::SoxrStretchBuffer(metrics::Registry& registry, std::map<std::string, std::string> labels,
                                     std::wstring name)
    : name_(std::move(name)),
      log_(cmn::GetProcessLog()),
      prefix_(name_ + L".Soxr"),
      labels_(std::move(labels)),
      registry_(registry) {}

SoxrStretchBuffer::~SoxrStretchBuffer() = default;

void SoxrStretchBuffer::Log(int level, const std::wstring& text) const {
  if (log_) log_->Write(level, text);
}

void SoxrStretchBuffer::LogState(const std::wstring& text) const {
  if (logOn_) Log(0, prefix_ + L": " + text);
}

// Succeeds once per object. An error return leaves initialized_ false, so the push and pull calls
// go on refusing audio and touch none of the half-built members.
ErrInfo SoxrStretchBuffer::Init(const SyncStretchBufferParams& params) {
  ErrInfo err = ERR_INFO_HERE("Media::SoxrStretchBuffer::Init");
  if (initialized_.load()) return err.SetErrorText(L"SoxrStretchBuffer is already Initialized");
  logOn_ = params.LogOn;
  stateOn_ = params.StateLogOn;
  traceOn_ = params.TraceLogOn;
  if (logOn_) Log(5, prefix_ + L": Soxr StretchBuffer created.");

  params_.FromSyncParams(params);
  // The correction comes before anything is derived from params_, so rate_ and channels_ are not
  // zero in the divisions that follow here and in the other methods.
  CheckParams(params_, prefix_, log_);
  rate_ = params_.RtpFormat.GetSampleFreq();
  channels_ = params_.RtpFormat.GetNumChans();
  initialRatio_ = params_.InitialRatio;
  currentRatio_.store(initialRatio_);
  rFix_.store(initialRatio_);
  slewFrames_ = uint64_t{rate_} * params_.RatioSlewMs / 1000;

  // The delays come from the server: a size past a minute would only size a huge allocation.
  if (params_.RecvDelayMax > kMaxBufferMs) return err.SetErrorText(L"Wrong setup parameters for Soxr buffer");
  targetFrames_ = params_.RecvDelay * rate_ / 1000;
  // The ring needs room above the target for whole packets, even when the maximum lies just over
  // the target. At 48 kHz, 20/60 ms gives a target of 960 frames and 2880 frames from the maximum;
  // the larger of the two sizes wins.
  const int64_t sizeFrames = std::max<int64_t>(int64_t{params_.RecvDelayMax} * rate_ / 1000,
                                               int64_t{targetFrames_} + kRoomPackets * PacketFrames(params));
  os::MutexLock lock(mutex_);
  ring_.Reserve(static_cast<size_t>(channels_ * sizeFrames));
  // Pushing and pulling have a scratch buffer each, because both convert outside mutex_ and may
  // run at the same time on different threads.
  interleavedScratch_ = media::AudioBuffer::CreateWithFrames(params_.RtpFormat, sizeFrames);
  pullScratch_ = media::AudioBuffer::CreateWithFrames(params_.RtpFormat, sizeFrames);
  media::AudioFormat planar(params_.RtpFormat);
  planar.SetCodecType(media::PCM32FloatP);
  planarScratch_ = media::AudioBuffer::CreateWithFrames(planar, sizeFrames);
  if (!interleavedScratch_ || !pullScratch_ || !planarScratch_)
    return err.SetErrorText(L"Wrong setup parameters for Soxr buffer");

  // A negative type means no resampler: blocks then pass through unchanged, and the ratio is still
  // computed and reported.
  const int32_t type = params_.RtpIoSyncParams.ResamplerType;
  resampler_.reset(type < 0 ? nullptr : dsp::CreateAudioResamplerDirect(static_cast<unsigned>(type)));
  if (resampler_ && !resampler_->Init(1.1, 1.0, channels_, true, 0)) {
    resampler_.reset();
    Log(0, L"Cannot initialize " + prefix_);
    return err.SetErrorText(L"Error upon creating SoxrStretchBuffer: ");
  }

  state_ = StateFilling;
  metrics_ = std::make_unique<Network::RtpSoxrStretchBufferMetrics>(registry_, labels_, params_, this);
  pushedFrames_.store(0);
  pulledFrames_.store(0);
  // The meter's median starts full of the initial ratio, so about half of its 100 entries must be
  // real measurements before the fixed part of the ratio moves away from it.
  if (params_.UseIoRatioMeter) {
    ioMeter_ = std::make_unique<IoRatioMeter>();
    ioMeter_->SetInitialRatio(initialRatio_);
    ioMeter_->Init(rate_, uint64_t{rate_} * 1000, rate_ / 10);
    ioMeter_->Median().Reset(100, initialRatio_);
  }
  fillMeter_.Init(rate_, rate_ ? rate_ : 10000, 10000, 10);
  // Set last, because the entry points check this flag alone before they use metrics_ and the
  // scratch buffers.
  initialized_.store(true);
  if (logOn_) Log(5, prefix_ + L": Soxr StretchBuffer init OK.");
  return err;
}

// The first push is counted, and later ones only once a pull has been counted. Three pushes of 480
// frames before any pull leave the count at 480, so a one-sided start doesn't feed the two-second
// wait of IoMeterFed.
void SoxrStretchBuffer::CountPush(int64_t frames) {
  if (pushedFrames_.load() == 0 || pulledFrames_.load() != 0) pushedFrames_.fetch_add(static_cast<uint64_t>(frames));
}

// Mirrors CountPush: pulls made before the first push count once.
void SoxrStretchBuffer::CountPull(int64_t frames) {
  if (pushedFrames_.load() != 0 || pulledFrames_.load() == 0) pulledFrames_.fetch_add(static_cast<uint64_t>(frames));
}

// Start-up jitter would spoil the measured ratio, so both counts must first pass two seconds,
// 96000 frames at 48 kHz. Reinit sets the counts back, which starts the wait again.
bool SoxrStretchBuffer::IoMeterFed() const {
  const uint64_t twoSeconds = 2 * uint64_t{rate_};
  return pushedFrames_.load() > twoSeconds && pulledFrames_.load() > twoSeconds;
}

void SoxrStretchBuffer::Silence(float* samples, int64_t frames) const {
  std::fill(samples, samples + frames * channels_, 0.0f);
}

// The scratch buffer is filled without a lock, so pushes must come from one thread at a time. A
// block that can't be converted is refused before CountPush and doesn't mark the side as active.
bool SoxrStretchBuffer::PushBuffer(const media::AudioBuffer& buffer) {
  if (!initialized_.load()) return false;
  const int64_t frames = buffer.IsValid() ? buffer.GetFrameCount().Get() : 0;
  if (frames <= 0) return false;
  const int64_t start = cmn::GetPerfTimeUs();
  const float* samples;
  if (IsDirectFloat(buffer, channels_)) {
    samples = reinterpret_cast<const float*>(buffer.GetData());
  } else {
    const int64_t convertStart = cmn::GetPerfTimeUs();
    if (!interleavedScratch_->ResizeFrames(frames) || interleavedScratch_->ConvertFrom(buffer, 0, 0, frames) != frames) {
      metrics_->OnPushDone(start, false);
      return false;
    }
    metrics_->AddConversionTime(convertStart);
    samples = reinterpret_cast<const float*>(interleavedScratch_->GetData());
  }
  CountPush(frames);
  const bool ok = DoPush(samples, frames);
  metrics_->OnPushDone(start, ok);
  return ok;
}

// No conversion step is needed here: the writer delivers its samples straight into memory chosen
// by the kind of buffer.
bool SoxrStretchBuffer::PushWriter(const SampleWriter& writer, const media::SampleCounter& frames) {
  if (!initialized_.load() || !writer || frames <= 0) return false;
  const int64_t start = cmn::GetPerfTimeUs();
  CountPush(frames);
  const bool ok = DoPushWriter(writer, frames);
  metrics_->OnPushDone(start, ok);
  return ok;
}

bool SoxrStretchBuffer::PushPlanar(const float* planes, const media::SampleCounter& frames) {
  if (!initialized_.load() || !planes || frames <= 0) return false;
  const int64_t start = cmn::GetPerfTimeUs();
  if (interleavedScratch_->WriteFloat(planes, frames, channels_, true) != frames) {
    metrics_->OnPushDone(start, false);
    return false;
  }
  metrics_->AddConversionTime(start);
  CountPush(frames);
  const bool ok = DoPush(reinterpret_cast<const float*>(interleavedScratch_->GetData()), frames);
  metrics_->OnPushDone(start, ok);
  return ok;
}

// DoPull fills its output on each path, with silence if there is nothing to play, so the planes
// are written even when the result is false. They stay untouched only if the call is refused or
// the scratch buffer can't be resized.
bool SoxrStretchBuffer::PullPlanar(float* planes, const media::SampleCounter& frames) {
  if (!initialized_.load() || !planes || frames <= 0) return false;
  const int64_t start = cmn::GetPerfTimeUs();
  CountPull(frames);
  if (!pullScratch_->ResizeFrames(frames)) {
    metrics_->OnPullDone(start, false);
    return false;
  }
  float* interleaved = reinterpret_cast<float*>(pullScratch_->GetData());
  const bool ok = DoPull(interleaved, frames);
  const int64_t convertStart = cmn::GetPerfTimeUs();
  // Channel c starts at c * frames. With 480 stereo frames, sample 7 of the interleaved block
  // (frame 3, channel 1) goes to planes[483].
  for (uint32_t c = 0; c < channels_; ++c) {
    float* plane = planes + c * frames;
    for (int64_t i = 0; i < frames; ++i) plane[i] = interleaved[i * channels_ + c];
  }
  metrics_->AddConversionTime(convertStart);
  metrics_->OnPullDone(start, ok);
  return ok;
}

bool SoxrStretchBuffer::PullBuffer(media::AudioBuffer& out) {
  if (!initialized_.load() || !out.IsValid() || !out.IsPcm()) return false;
  const int64_t frames = out.GetFrameCount();
  if (frames <= 0) return false;
  const int64_t start = cmn::GetPerfTimeUs();
  CountPull(frames);
  bool ok;
  if (IsDirectFloat(out, channels_)) {
    ok = DoPull(reinterpret_cast<float*>(out.GetData()), frames);
  } else {
    if (!pullScratch_->ResizeFrames(frames)) {
      metrics_->OnPullDone(start, false);
      return false;
    }
    ok = DoPull(reinterpret_cast<float*>(pullScratch_->GetData()), frames);
    const int64_t convertStart = cmn::GetPerfTimeUs();
    out.ConvertFrom(*pullScratch_, 0, 0, frames);
    metrics_->AddConversionTime(convertStart);
  }
  metrics_->OnPullDone(start, ok);
  return ok;
}

int SoxrStretchBuffer::GetState() {
  os::MutexLock lock(mutex_);
  return state_;
}

// Call with mutex_ held, on the resampling side. The re-initialisation comes first so that a ring
// still holding the target goes on to running in the same call, without a gap in the sound.
void SoxrStretchBuffer::CheckState() {
  if (state_ == StateReinit) {
    state_ = StateFilling;
    Reinit();
  }
  if (state_ == StateFilling && static_cast<int64_t>(HeldFrames()) >= static_cast<int64_t>(targetFrames_)) {
    state_ = StateRunning;
    // Playout starts at the target: what came in beyond it while filling (a packet, or after an
    // overflow the block that overflowed) would otherwise sit above the target until the ratio
    // control has worked it off, and the next packet would overflow again.
    DropToTarget();
  }
}

// Drops from the front, so the newest audio stays. With a stereo target of 960 frames and 1440
// held, 2880 - 1920 = 960 samples go, which is 480 frames.
void SoxrStretchBuffer::DropToTarget() {
  const size_t keep = size_t{channels_} * targetFrames_;
  if (ring_.Count() > keep) ring_.DropFront(ring_.Count() - keep);
}

// Works from the stream's own rate, which may be zero although rate_ was corrected: 10 ms is then
// assumed, 160 frames at 16000.
int64_t SoxrStretchBuffer::PacketFrames(const SyncStretchBufferParams& stream) const {
  const uint32_t rate = stream.RtpFormat.GetSampleFreq();
  return rate != 0 ? int64_t{stream.GetPacketSamplesOrTenMs()} * rate_ / rate : rate_ / 100;
}

// Needs mutex_ and the resampling side's thread, since it may retune the resampler while the other
// side is running. Other threads ask for it by setting StateReinit.
void SoxrStretchBuffer::Reinit() {
  rFix_.store(initialRatio_);
  if (currentRatio_.load() != initialRatio_) {
    currentRatio_.store(initialRatio_);
    if (resampler_) resampler_->SetRatio(initialRatio_, slewFrames_);
  }
  state_ = StateFilling;
  // The side re-initialising is active: only the other must show itself again before audio
  // flows, else the first packet after the re-initialisation would be dropped, and a target below
  // one pull would underflow again at once, for good.
  pushedFrames_.store(ResamplesOnPull() ? 0 : 1);
  pulledFrames_.store(ResamplesOnPull() ? 1 : 0);
  // Measurements from before the break are discarded, and the median is refilled so that the
  // initial ratio holds until enough new ones have come in.
  if (ioMeter_) {
    ioMeter_->Clear();
    ioMeter_->Median().Fill(initialRatio_);
  }
  fillMeter_.Reset();
  DropToTarget();
  if (traceOn_) metrics_->AddIoRatio(currentRatio_.load());
  metrics_->AddBufferSize(rate_ ? fillMeter_.Median() * 1000 / rate_ : 0.0);
  LogState(L"Reinited");
}

// Call with mutex_ held, as for OnInput on the pushing side. The median gets a value only when
// OnOutput reports a finished measurement.
void SoxrStretchBuffer::OnOutputMeasured(int64_t frames) {
  if (ioMeter_ && IoMeterFed() && ioMeter_->OnOutput(static_cast<uint64_t>(frames)))
    ioMeter_->Median().Push(ioMeter_->GetRatio());
}

// Samples the fill at each block but sets a new ratio at most once per second of audio, so that
// single packets don't make the pitch waver.
void SoxrStretchBuffer::HandleRatio(int64_t frames) {
  if (state_ != StateRunning || rate_ == 0) return;
  const int32_t deviation = static_cast<int32_t>(static_cast<int64_t>(HeldFrames()) - targetFrames_);
  fillMeter_.Add(deviation, static_cast<uint64_t>(frames));
  const uint64_t seconds = fillMeter_.Total() / rate_;
  if (seconds == lastSecond_) return;
  lastSecond_ = seconds;

  const double medianFrames = fillMeter_.Median();
  const double meanFrames = fillMeter_.Mean();
  const double medianMs = medianFrames * 1000 / rate_;
  const double meanMs = meanFrames * 1000 / rate_;
  // Spreads the correction over a minute. A median 480 frames above the target at 48 kHz gives 1 +
  // 480 / 2880000 = 1.000166667, which takes in slightly more than it puts out. Within 1 ms of the
  // target nothing is corrected: 40 frames are 0.83 ms and give 1.
  const double rB = (medianMs < -1 || medianMs > 1) ? 1 + medianFrames / (static_cast<double>(rate_) * 60) : 1.0;
  const double rFix = ioMeter_ ? ioMeter_->Median().Median() : 1.0;
  rFix_.exchange(rFix);
  const double ratio = rFix * rB;
  const double current = currentRatio_.load();
  if (ratio != current || std::isnan(ratio) || std::isnan(current)) {
    currentRatio_.store(ratio);
    if (resampler_) resampler_->SetRatio(ratio, 32);
  }
  if (traceOn_) {
    // The prefix goes in as an argument: a stream name must not act as a format.
    Log(2, StringFormat(L"%ls: HandleRatio: r_fix=%0.9lf, buf=%0.2lf(%.2lf) ms, r_b=%0.9lf, ratio=%0.9lf", prefix_.c_str(),
                        rFix, medianMs, meanMs, rB, ratio));
    metrics_->AddIoRatio(currentRatio_.load());
  }
  metrics_->AddBufferSize(medianFrames * 1000 / rate_);
}

media::SampleCounter SoxrStretchBuffer::GetFillFrames() {
  os::MutexLock lock(mutex_);
  return static_cast<int64_t>(HeldFrames());
}

void SoxrStretchBuffer::SetTextCallback(StretchTextCallback callback) {
  os::MutexLock lock(mutex_);
  textCallback_ = std::move(callback);
}

void SoxrStretchBuffer::SetErrorTextCallback(StretchTextCallback callback) {
  os::MutexLock lock(mutex_);
  errorTextCallback_ = std::move(callback);
}

// Changes the stored value without retuning the resampler. HandleRatio replaces it at the next
// full second while running, and Reinit puts the initial ratio back.
double SoxrStretchBuffer::SetRatio(const double& ratio) {
  currentRatio_.store(ratio);
  return ratio;
}

// May come from any thread, so it just marks the state. The resampling side does the work at its
// next CheckState.
void SoxrStretchBuffer::OnSyncError() {
  {
    os::MutexLock lock(mutex_);
    state_ = StateReinit;
  }
  LogState(L"OnSyncError");
}

// The text is built once so that the caller and the log get the same figures. Before Init there
// are no metrics to write.
bool SoxrStretchBuffer::WriteStats(std::wostream& out) {
  if (!metrics_) return false;
  std::wostringstream text;
  metrics_->WriteStats(text);
  out << text.str();
  if (log_) log_->WriteAlways(text.str());
  return false;
}

}  // namespace Media
