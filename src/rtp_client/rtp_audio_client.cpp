/*
 * Runs a two-way audio client: captured device blocks go through echo processing, gains and a
 * level meter to the RTP transceiver, and received audio comes back through a recorder, the echo
 * reference, gains and a meter to the playback device. Settings calls run on one control sequence;
 * the blocks arrive on the devices' own threads and pick up gains, callbacks, recorders and the
 * processor from shared slots and atomic flags. ResetRtp supplies the format on which everything
 * else depends, so devices open only once it and the queue sizes are known. Buffers and converters
 * are plain members, so a device must be stopped before its direction is set up again. Device
 * states reach the owner as deduplicated reports posted to a worker.
 */
#include "rtp_client/rtp_audio_client.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "base/file_system.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/time_utils.h"
#include "base_log/background_worker.h"
#include "media/audio_resampler_sox.h"
#include "net/net_manager.h"
#include "net/packet_pipe.h"
#include "rtp/rtp_io_sync_names.h"
#include "rtp/rtp_stretch_transceiver.h"
#include "rtp_client/engine_formats.h"

namespace Media {

namespace {

// An error value located where it is made.
#define ENGINE_ERROR(method, text) ErrInfo(method, __FILE__, __LINE__).SetErrorText(text)

// The RTP format as the engine processes it: 32-bit float at the stream's rate and channels.
media::AudioFormat ProcessingFormat(const media::AudioFormat& rtp) {
  // Rate and channel count come over with the copy; only the sample type and the old codec's
  // parameters are replaced.
  media::AudioFormat format = rtp;
  format.SetCodecType(media::PCM32Float);
  format.SetCodecParameters(nullptr);
  return format;
}

// A NaN on either side counts as a difference, so SetGains replaces a held NaN with the next value
// it is given.
bool GainDiffers(float a, float b) { return std::isnan(a) || std::isnan(b) || a != b; }

// Device formats in the order tried: the stream's rate in float, then in 16-bit; with otherRates
// the same at the rates a device that cannot convert runs at, for the engine to resample.
std::vector<media::AudioFormat> DeviceCandidates(const media::AudioFormat& rtp, bool otherRates) {
  // The position in the list is the preference, and the callers use the index that CheckFormat
  // returns to pick from it. For a 16000 Hz stream with otherRates the list has 16 entries: two at
  // 16000, then two for each of the seven remaining rates.
  static constexpr uint32_t kNativeRates[] = {48000, 44100, 96000, 32000, 16000, 8000, 88200, 192000};
  std::vector<media::AudioFormat> list;
  auto add = [&](uint32_t rate) {
    list.emplace_back(media::PCM32Float, rate, rtp.GetNumChans());
    list.emplace_back(media::PCM16Fixed, rate, rtp.GetNumChans());
  };
  add(rtp.GetSampleFreq());
  if (otherRates)
    for (uint32_t rate : kNativeRates)
      if (rate != rtp.GetSampleFreq()) add(rate);
  return list;
}

// Silence into the converter until it holds `wanted` output frames: its delay at the start, and a
// frame of rounding later on; a millisecond more keeps the next blocks from coming up short.
void TopUp(dsp::AudioResamplerSoX& resampler, size_t wanted, uint32_t inRate, uint32_t outRate) {
  // Each pass asks again how much is ready, because the converter may hold back part of the
  // silence just pushed. The bound of 16 keeps an audio thread from looping without end, so on
  // return the frames may still be short; callers check the result of Read.
  for (int pass = 0; pass < 16; ++pass) {
    const size_t available = resampler.GetAvailableFrames();
    // The test for zero rates also guards the division by outRate below.
    if (available >= wanted || inRate == 0 || outRate == 0) return;
    // Rounded up, in 64 bits so the product cannot overflow. With 441 frames wanted, 400 ready,
    // 48000 Hz in and 44100 Hz out, 41 missing frames need 45 input frames; with the extra
    // millisecond and one frame, 94 are pushed.
    const uint64_t missing = (uint64_t{wanted - available} * inRate + outRate - 1) / outRate;
    resampler.PushSilence(size_t(missing) + inRate / 1000 + 1);
  }
}

// ReconfigureRtp returns these two texts and NoteReconfigure recognises them by comparison, so
// both must go on using the same constants.
const wchar_t kSenderInvalid[] = L"RTP sender transport params are not valid";
const wchar_t kReceiverInvalid[] = L"RTP receiver transport params are not valid";

}  // namespace

// Each direction has its own timing, since Timed updates it from that direction's device thread
// without a lock.
RtpAudioClient::BlockTiming::BlockTiming(const std::wstring& direction, const cmn::Clock* clock)
    : work(L"STATISTICS: RtpAudioClient: " + direction + L" DO"),
      wait(L"STATISTICS: RtpAudioClient: " + direction + L" WAIT"),
      gate(1, clock) {
  // Turns performance counter ticks into microseconds: at 10,000,000 ticks a second the factor is
  // 0.1.
  const double scale = 1000000.0 / double(cmn::GetPerfFrequency());
  work.Init(1, scale);
  wait.Init(1, scale);
}

RtpAudioClient::RtpAudioClient(metrics::Registry& registry, RtpAudioClientOptions options)
    : options_(std::move(options)),
      log_(cmn::GetProcessLog()),
      control_(os::SequenceChecker::BindNow{}),
      netManager_(Network::CreateNetManager(L"RtpAudioClient", true, 0, false)),
      rtpIo_(Network::RtpStretchTransceiver::Create(registry, netManager_, L"",
                                                    options_.clock ? *options_.clock : cmn::SystemClock())),
      worker_(std::make_shared<os::BackgroundWorker>(L"RtpAudioClient.BgWorker.AsyncAudioProcessor")),
      captureTiming_(L"Capture", options_.clock),
      playbackTiming_(L"Playback", options_.clock),
      captureMeter_(L"", 2, AudioLevelMeter::Params{}),
      playbackMeter_(L"", 2, AudioLevelMeter::Params{}) {
  DCHECK_RUN_ON(&control_);
  // The meter keeps this one lambda for good, and the owner's callback is looked up at each call,
  // so it can be replaced while audio runs. Both the slot and the function inside it may be empty.
  captureMeter_.SetLevelCallback([this](float level) {
    if (const auto callback = captureLevel_.Load(); callback && *callback) (*callback)(level);
  });
  playbackMeter_.SetLevelCallback([this](float level) {
    if (const auto callback = playbackLevel_.Load(); callback && *callback) (*callback)(level);
  });
  // The system defaults stand until SetCaptureDevice or SetPlaybackDevice names another device;
  // nothing is opened here.
  captureRef_ = media::GetAudioSystem()->GetDefaultDevice(media::AudioDeviceType::Capture);
  playbackRef_ = media::GetAudioSystem()->GetDefaultDevice(media::AudioDeviceType::Playback);
  worker_->Start(2, 2, -10);
  processorInfo_.worker = worker_;
}

// The teardown order matters: the device callbacks and the worker's tasks use this object's
// members, so devices go first, then what their blocks used, then the transceiver, and the worker
// last.
RtpAudioClient::~RtpAudioClient() {
  DCHECK_RUN_ON(&control_);
  Stop(true);
  // The devices' threads end before anything they use goes.
  captureDevice_.reset();
  playbackDevice_.reset();
  processor_.Store(nullptr);
  farEnd_.Store(nullptr);
  rtpIo_->Deinit();
  // Reports still queued are delivered; then the worker's threads end.
  worker_->Wait(&captureReport_);
  // PostReport posts with the report's address as the key, so waiting on the same address covers
  // the reports of that direction.
  worker_->Wait(&playbackReport_);
  worker_->Stop();
  // The stored settings hold a second reference to the worker, given to them in the constructor.
  processorInfo_.worker.reset();
}

// Clients made this way get the default options; the registry is the only thing the caller
// supplies.
RtpAudioClientFactory RtpAudioClient::Factory() {
  return [](metrics::Registry& registry) -> std::unique_ptr<IRtpAudioClient> {
    return std::make_unique<RtpAudioClient>(registry);
  };
}

// ---- settings ----

void RtpAudioClient::SetCaptureStateCallback(DeviceStateCallback callback) {
  SetReportCallback(captureReport_, std::move(callback));
}
void RtpAudioClient::SetPlaybackStateCallback(DeviceStateCallback callback) {
  SetReportCallback(playbackReport_, std::move(callback));
}
void RtpAudioClient::SetReportCallback(Report& report, DeviceStateCallback callback) {
  // A report already posted carries its own copy of the callback, so the previous callback can
  // still be called after this returns.
  os::MutexLock lock(report.mutex);
  report.callback = std::move(callback);
}

void RtpAudioClient::SetCaptureLevelCallback(LevelCallback callback) {
  // The slot gets a function object even when the callback is empty, which is why the meter
  // lambdas test the pointer and then the function.
  captureLevel_.Store(std::make_shared<const LevelCallback>(std::move(callback)));
}
void RtpAudioClient::SetPlaybackLevelCallback(LevelCallback callback) {
  playbackLevel_.Store(std::make_shared<const LevelCallback>(std::move(callback)));
}
void RtpAudioClient::SetRtpInputEventCallback(InputEventCallback callback) {
  DCHECK_RUN_ON(&control_);
  // Takes effect at the next ReconfigureRtp, which hands it to the transceiver before Init.
  inputEventCallback_ = std::move(callback);
}

void RtpAudioClient::SetAudioLogging(bool logInput, bool logOutput, const std::wstring& folder,
                                     uint32_t fileFormat) {
  DCHECK_RUN_ON(&control_);
  // The blocks read the two flags each time, so switching one off stops the writing at once while
  // the recorder itself stays. Switching one on starts no recorder: that happens in the next
  // ResetRtp or device change, which also is when a new folder or format is read.
  logAudioInput_.store(logInput);
  logAudioOutput_.store(logOutput);
  audioLogPath_ = folder;
  audioLogFormat_ = fileFormat;
}

void RtpAudioClient::SetPacketPipeManager(std::shared_ptr<Network::PacketPipeManager> pipes) {
  DCHECK_RUN_ON(&control_);
  // ReconfigureRtp passes the transports a raw pointer to this manager, so the member is what
  // keeps it alive for them.
  pipes_ = std::move(pipes);
}

bool RtpAudioClient::ReadyToOpen() const {
  // Both queue sizes are required even to open one device, as SetAudioConfig and ResetRtp open the
  // pair together and the echo delay is the sum of the two.
  return rtpParams_ && rtpParams_->RtpFormat.IsValid() && recordQueueMs_ != 0 && playbackQueueMs_ != 0;
}

// Stores the new settings, works out what they affect, and then stops, reopens and restarts only
// that. Before the RTP format and both queue sizes are known it just stores them, and ResetRtp
// opens the devices later.
void RtpAudioClient::SetAudioConfig(uint32_t recordQueueMs, uint32_t playbackQueueMs, uint32_t engine,
                                    const AudioProcessing::AudioProcessorInfo* info, uint32_t mode) {
  DCHECK_RUN_ON(&control_);
  // Compared before the assignment on the next line, which would otherwise hide the change.
  const bool captureChanged = recordQueueMs != recordQueueMs_;
  recordQueueMs_ = recordQueueMs;
  const bool playbackChanged = playbackQueueMs != playbackQueueMs_;
  playbackQueueMs_ = playbackQueueMs;

  // A new capture queue size alters the echo delay and the size of the reference ring, so the
  // processor is rebuilt with it.
  bool processorChanged = captureChanged;
  if (info && (*info != processorInfo_ || engine != procEngine_ || mode != procMode_)) {
    procEngine_ = engine;
    procMode_ = mode;
    processorInfo_ = *info;  // the settings; the owner's fields stay
    processorChanged = true;
  }
  // A null info leaves the stored settings as they are but counts as nothing enabled, so it
  // switches echo processing off. One enabled feature is enough to turn it on, unless the engine
  // is None.
  const bool enabled =
      info &&
      (info->EchoDetectorEnabled || info->EchoCancellerEnabled || info->NoiseSuppressionEnabled ||
       info->GainControllerEnabled || info->TransientSuppressionEnabled) &&
      procEngine_ != uint32_t(AudioProcessing::AudioProcEngine::None);
  if (enabled != echoEnabled_.load()) {
    echoEnabled_.store(enabled);
    processorChanged = true;
  }
  if (!ReadyToOpen()) return;
  // A device that was never opened (a queue size was 0 until now) opens as if its size changed.
  const bool openCapture = captureChanged || !captureDevice_;
  const bool openPlayback = playbackChanged || !playbackDevice_;

  if (processorChanged || openCapture) {
    // Both directions stop, as the capture side reads the reference that the playback side fills.
    // This is why playback is restarted below even when nothing about it has changed.
    StopAudio();
    // With a capture init the processor follows it: its reference ring is sized by the new buffer.
    if (!openCapture) {
      // The capture device stays open here, so its settings still give the right size for the
      // reference ring.
      RecreateAudioProcessor();
      CheckStartCapture();
    }
    if (openPlayback) {
      if (InitPlayback().IsOk()) CheckStartPlayback();
    } else {
      CheckStartPlayback();
    }
  } else if (openPlayback) {
    if (InitPlayback().IsOk()) CheckStartPlayback();
  }
  if (openCapture) {
    // The order is open, rebuild, start: the rebuild reads the buffer length that InitCapture has
    // just chosen, and the first block must already find the new processor. The rebuild runs even
    // when opening failed; only the start depends on it.
    const bool opened = InitCapture().IsOk();
    RecreateAudioProcessor();
    if (opened) CheckStartCapture();
  }
}

// Replaces the processor and its reference ring together, or clears both when echo processing is
// off. Its callers have the capture device stopped or newly opened, not running.
void RtpAudioClient::RecreateAudioProcessor() {
  if (!echoEnabled_.load()) {
    // A block that has already loaded these pointers keeps its own references until it ends, so
    // clearing the slots pulls nothing away from it.
    farEnd_.Store(nullptr);
    processor_.Store(nullptr);
    return;
  }
  if (!rtpParams_ || !rtpParams_->RtpFormat.IsValid()) return;
  const media::AudioFormat format = ProcessingFormat(rtpParams_->RtpFormat);
  // The delay, engine and mode are filled into a copy, so processorInfo_ stays comparable with the
  // info that SetAudioConfig receives next.
  AudioProcessing::AudioProcessorInfo info(processorInfo_);
  info.nearEndFormat = info.farEndFormat = info.outputFormat = format;
  // The echo path is taken as both queues together: 100 ms of recording and 80 ms of playback give
  // 180.
  info.EchoDelay = int(recordQueueMs_ + playbackQueueMs_);
  info.engine = AudioProcessing::AudioProcEngine(procEngine_);
  info.mode = AudioProcessing::AudioProcMode(procMode_);
  info.worker = worker_;
  // A factory in the options replaces the standard one; either may return null, in which case
  // CancelEcho skips its work.
  std::shared_ptr<AudioProcessing::IAudioProcessor> made = options_.processorFactory
                                                               ? options_.processorFactory(info)
                                                               : AudioProcessing::CreateAudioProcessor(info);
  // Stored before it is configured, which holds only because no capture block runs at this point.
  processor_.Store(made);
  if (made) made->Configure(info);  // an error logs itself
  // The reference holds as much as the capture device buffers, kept aligned to whole frames.
  const size_t frames = captureSettings_ ? captureSettings_->TotalFrames : 0;
  // The ring counts samples, not frames: 4800 frames of stereo make 9600. It is at least 1, so the
  // ring exists even without capture settings.
  farEnd_.Store(std::make_shared<FarEnd>(std::max<size_t>(1, frames * format.GetNumChans())));
}

// The reference is remembered before anything can fail, so a device named too early, or one that
// fails to open, is what the next InitCapture tries. Naming the same device again returns success
// without a retry.
ErrInfo RtpAudioClient::SetCaptureDevice(const media::AudioDeviceRef& device) {
  DCHECK_RUN_ON(&control_);
  if (device == captureRef_) return ErrInfo();
  captureRef_ = device;
  if (rtpParams_ && rtpParams_->RtpFormat.IsValid() && recordQueueMs_ != 0) {
    // Opens without starting; a failure has already been reported by InitCapture and leaves the
    // recorder alone.
    ErrInfo result = InitCapture();
    if (!result.IsOk()) return result;
    // The recording follows the device: the first usable one starts it.
    StartRecorder(captureRecorder_, logAudioInput_.load(), captureSettings_.get(), L"/Capture");
    return CheckStartCapture();
  }
  return DeviceWaits("Media::RtpAudioClient::SetCaptureDevice",
                     L"SetCaptureDevice error: audio format is not specified yet", L"capture", device);
}

// Works as SetCaptureDevice does, for playback: remember, open, start the recorder, start the
// device. Only the playback queue size is needed here.
ErrInfo RtpAudioClient::SetPlaybackDevice(const media::AudioDeviceRef& device) {
  DCHECK_RUN_ON(&control_);
  if (device == playbackRef_) return ErrInfo();
  playbackRef_ = device;
  if (rtpParams_ && rtpParams_->RtpFormat.IsValid() && playbackQueueMs_ != 0) {
    ErrInfo result = InitPlayback();
    if (!result.IsOk()) return result;
    StartRecorder(playbackRecorder_, logAudioOutput_.load(), playbackSettings_.get(), L"/Playback");
    return CheckStartPlayback();
  }
  return DeviceWaits("Media::RtpAudioClient::SetPlaybackDevice",
                     L"SetPlaybackDevice error: audio format is not specified yet", L"playback", device);
}

ErrInfo RtpAudioClient::DeviceWaits(const char* method, const wchar_t* text, const wchar_t* direction,
                                    const media::AudioDeviceRef& device) const {
  // The state of every start before the server's parameters: noted, not an error.
  if (log_)
    log_->Write(2,
                StringFormat(L"RtpAudioClient: %ls device \"%ls\" (%ls) opens with the RTP parameters (%ls)",
                             direction, device.Name.c_str(),
                             media::AudioDriverTypeToString(device.DriverType).c_str(), text));
  // The caller still gets an error back, although the device has been remembered and will be
  // opened later.
  return ENGINE_ERROR(method, text).SetChecked();
}

// Takes the server's parameters. Unchanged ones restart the transceiver and the devices already
// open; changed ones also replace the recorders and reopen both devices.
ErrInfo RtpAudioClient::ResetRtp(const Network::RtpIoInfo& params) {
  DCHECK_RUN_ON(&control_);
  // Compared with the parameters as given: the transceiver gets an edited copy.
  const bool changed = !rtpParams_ || params != *rtpParams_;
  // Audio stops before the check on the format, so incomplete parameters leave the client silent
  // with the earlier parameters still stored.
  StopAudio();
  if (!params.RtpFormat.IsValid())
    return ENGINE_ERROR("Media::RtpAudioClient::ResetRtp",
                        L"Can't reset RTP: got incomplete ClientRtpParams from server");
  rtpParams_ = params;
  const media::AudioFormat format = ProcessingFormat(params.RtpFormat);
  processorInfo_.nearEndFormat = processorInfo_.farEndFormat = processorInfo_.outputFormat = format;

  // Gains already held survive a reset; unity is stored only where there are none. SetGains edits
  // an existing vector, so this is also what lets later gain calls take effect.
  const std::vector<float> unity(format.GetNumChans(), 1.0f);
  for (SharedSlot<const std::vector<float>>* gains : {&captureGains_, &playbackGains_}) {
    const Gains held = gains->Load();
    if (!held || held->empty()) gains->Store(std::make_shared<const std::vector<float>>(unity));
  }

  // The outcome is noted and not returned: the devices open even while the transceiver waits for
  // an address.
  NoteReconfigure(ReconfigureRtp());
  if (changed) {
    // New formats: the next recorders are made for them.
    StopRecorder(captureRecorder_, false);
    StopRecorder(playbackRecorder_, false);
  }
  // The formats are the same, so the devices that StopAudio stopped need only a start.
  if (!changed) {
    CheckStartCapture();
    CheckStartPlayback();
  } else if (ReadyToOpen()) {
    StopAudio();
    // Playback runs before capture is opened, and the processor is rebuilt between opening and
    // starting capture because it takes its ring size from the capture settings.
    if (InitPlayback().IsOk()) CheckStartPlayback();
    if (InitCapture().IsOk()) {
      RecreateAudioProcessor();
      CheckStartCapture();
    }
  }
  // Runs last because a recorder needs the settings made when its device was opened. A recorder
  // still running is left as it is.
  StartRecorder(captureRecorder_, logAudioInput_.load(), captureSettings_.get(), L"/Capture");
  StartRecorder(playbackRecorder_, logAudioOutput_.load(), playbackSettings_.get(), L"/Playback");
  return ErrInfo();
}

// Returns true if a recorder runs, whether old or new. A running one is not compared with the
// current folder or format. The recording has at most two channels, so an eight-channel device is
// recorded as two.
bool RtpAudioClient::StartRecorder(SharedSlot<media::AudioLogger>& recorder, bool on,
                                   const media::AudioDeviceInitSettings* settings, const wchar_t* folder) {
  if (const auto held = recorder.Load(); held && held->IsStarted()) return true;
  if (!on || !settings || !settings->Format.IsValid()) return false;
  std::shared_ptr<media::AudioLogger> made = media::AudioLogger::Create(worker_, options_.clock);
  if (!made) return false;
  fs::FSRef()->CreateDir(audioLogPath_.c_str());  // one level; the recorder reports what fails
  media::AudioLoggerParams params;
  // What is recorded is the stream's audio, at its rate whatever the device's.
  params.Format = media::AudioFormat(int32_t(audioLogFormat_), rtpParams_->RtpFormat.GetSampleFreq(),
                                     std::min(settings->Format.GetNumChans(), 2u));
  params.Folder = audioLogPath_ + folder;
  params.FilePeriodMinutes = 1;
  params.AccumulatorSize = 0;
  params.KeepDays = 1;
  params.UseLocalTime = true;
  // A recorder that cannot start is dropped; the audio goes on without it.
  if (!made->Init(params).IsOk() || !made->Start().IsOk()) return false;
  // Published started: a block sees either none or a running recorder.
  recorder.Store(std::move(made));
  return true;
}

void RtpAudioClient::StopRecorder(SharedSlot<media::AudioLogger>& recorder, bool wait) {
  // The slot is emptied first, so later blocks find no recorder, and a block already using it
  // holds its own reference while Stop runs.
  if (const auto held = recorder.Exchange(nullptr); held && held->IsStarted()) held->Stop(wait);
}

// Keeps the text of the last outcome so that a repeated failure is not written again. Success is
// stored as an empty text and so ends the repetition: the same error after a success counts as
// new.
void RtpAudioClient::NoteReconfigure(ErrInfo result) {
  const std::wstring text = result.IsOk() ? std::wstring() : result.GetText();
  const bool repeated = lastReconfigure_ == text;
  lastReconfigure_ = text;
  if (result.IsOk()) return;
  // The server's every "setup" resets the parameters: the same outcome is written once.
  if (repeated) {
    result.SetChecked();
    return;
  }
  // Without its own address (or the server's) the transceiver waits, as it does for the parameters.
  if (text == kSenderInvalid || text == kReceiverInvalid) {
    if (log_) log_->Write(1, L"RtpAudioClient: RTP waits for its addresses: " + text);
    result.SetChecked();
  }
}

// Rebuilds the transceiver from the stored parameters: stop, check, complete an edited copy, Init,
// Start. The first two checks come before the stop and leave it running; a failure after that
// leaves it stopped.
ErrInfo RtpAudioClient::ReconfigureRtp() {
  if (!rtpParams_)
    return ENGINE_ERROR("Media::RtpAudioClient::ReconfigureRtp", L"RTP params are not initialized");
  if (!rtpParams_->RtpFormat.IsValid())
    return ENGINE_ERROR("Media::RtpAudioClient::ReconfigureRtp", L"RTP Audio format is not initialized");
  rtpIo_->Stop();
  rtpIo_->Deinit();
  // A scheme the client has no parts for would run half (one direction, or none): refused whole.
  const int32_t scheme = rtpParams_->RtpIoSyncParams.Scheme;
  if (std::none_of(std::begin(Corvane::Core::kRtpSyncSchemeNames), std::end(Corvane::Core::kRtpSyncSchemeNames),
                   [scheme](const Corvane::Core::RtpIoSyncName& known) { return known.number == scheme; })) {
    const std::wstring text = StringFormat(L"RTP sync scheme %d is not supported: no RTP input or output", scheme);
    if (log_) log_->Write(0, L"RtpAudioClient: " + text);
    return ENGINE_ERROR("Media::RtpAudioClient::ReconfigureRtp", text).SetChecked();
  }
  // Edits go to a copy because ResetRtp compares the stored parameters with the next ones from the
  // server.
  Network::RtpIoInfo info = *rtpParams_;
  // The pipes are attached before the IsValid checks, so those judge the transports as they will
  // be used.
  if (info.UseTcp) {
    info.SendTransport.SetPipe(pipes_.get(), info.SendTransport.PipeId);
    info.RecvTransport.SetPipe(pipes_.get(), info.RecvTransport.PipeId);
  }
  if (!info.SendTransport.IsValid())
    return ENGINE_ERROR("Media::RtpAudioClient::ReconfigureRtp", kSenderInvalid);
  if (!info.RecvTransport.IsValid())
    return ENGINE_ERROR("Media::RtpAudioClient::ReconfigureRtp", kReceiverInvalid);
  // The packet length it gives a stream that names none holds on every path: the senders, the
  // channels renderer, the packet pipe.
  CompleteEngineStream(info);
  info.AltStretchMapping = false;
  info.InitReceiver = true;
  info.InitSender = true;
  info.AutoReopenSockets = true;
  // Set before Init and Start, so events from the first packets on find the callback.
  rtpIo_->SetInputEventCallback(inputEventCallback_);
  ErrInfo result = rtpIo_->Init(info);
  if (!result.IsOk()) return result;
  return rtpIo_->Start();
}

// ---- devices ----

uint32_t RtpAudioClient::BlockFrames() const { return std::max(1u, rtpParams_->GetPacketSamplesOrTenMs()); }

// Sets the block and buffer lengths from the chosen device format, so settings.Format must be
// filled in first. For ASIO queueMs is not used and the total length is not set here.
void RtpAudioClient::FillBufferLengths(media::AudioDeviceInitSettings& settings, bool asio,
                                       uint32_t queueMs) const {
  if (asio) {
    settings.Format.SetNumChans(rtpParams_->RtpFormat.GetNumChans());
    settings.ChunkFrames = 0;
    // Empty: every channel of the format.
    if (auto* extra = settings.As<media::AudioDeviceInitSettingsASIO>()) extra->Channels.clear();
    return;
  }
  // A block is one packet's time at the device's rate.
  const uint32_t rate = settings.Format.GetSampleFreq();
  // A packet of 320 frames at 16000 Hz makes a block of 960 on a 48000 Hz device. The product is
  // 64-bit so that it cannot overflow.
  settings.ChunkFrames = uint32_t(uint64_t{BlockFrames()} * rate / rtpParams_->RtpFormat.GetSampleFreq());
  // The division comes first, so 100 ms at 44100 Hz is 44 * 100 = 4400 frames, not 4410. The
  // buffer is never shorter than one block.
  settings.TotalFrames = std::max(rate / 1000 * queueMs, settings.ChunkFrames);
}

// Prepares one direction's buffers and, if the rates differ, its converter. Returns the capacity
// in frames, which the meters are reserved by, or 0 if the converter cannot be set up. The members
// changed here are read without a lock by the device thread, so the device must not be running.
uint32_t RtpAudioClient::SetUpDirection(Direction& direction, const media::AudioFormat& device, bool capture,
                                        uint32_t totalFrames) {
  const media::AudioFormat processing = ProcessingFormat(rtpParams_->RtpFormat);
  direction.deviceFormat = device;
  // The candidates are float or 16-bit, so this flag alone tells the block functions which sample
  // type the device uses.
  direction.convert = device.GetCodecType() == media::PCM16Fixed;
  direction.blockFrames = BlockFrames();
  // A converter and a pacing fraction from the previous device must not carry over into the new
  // one.
  direction.resampler.reset();
  direction.paceRemainder = 0;
  uint64_t streamFrames = totalFrames;
  if (device.GetSampleFreq() != processing.GetSampleFreq()) {
    // The device runs at another rate than the stream: the engine converts with soxr, at a
    // variable ratio held fixed, whose output follows each input block at once (the fixed-ratio
    // converter hands out tens of milliseconds at a time, which a small receive queue cannot cover).
    auto resampler = dsp::AudioResamplerSoX::Create();
    // The channel count stays the same on both sides; the converter changes the rate and, for a
    // 16-bit device, the sample type as well. The stream side is float in both directions.
    const unsigned channels = processing.GetNumChans();
    const unsigned bits = direction.convert ? 16 : 32;
    const bool isFloat = !direction.convert;
    const unsigned deviceRate = device.GetSampleFreq(), streamRate = processing.GetSampleFreq();
    const bool set = capture ? resampler->SetInputFormat(deviceRate, channels, bits, isFloat, false) &&
                                   resampler->SetOutputFormat(streamRate, channels, 32, true, false)
                             : resampler->SetInputFormat(streamRate, channels, 32, true, false) &&
                                   resampler->SetOutputFormat(deviceRate, channels, bits, isFloat, false);
    if (!set) return 0;
    // The ratio is input rate over output rate: capture from 48000 to 16000 Hz gives 3, playback
    // from 16000 to 48000 Hz gives one third.
    resampler->SetRatio(capture ? double(deviceRate) / streamRate : double(streamRate) / deviceRate, 0);
    if (!resampler->Init(0, true, 1.0)) return 0;
    direction.resampler = std::move(resampler);
    // A device block paced at the stream's rate, with a frame of the carried fraction.
    streamFrames = uint64_t{totalFrames} * streamRate / deviceRate + 1;
    if (log_)
      log_->Write(2, StringFormat(L"RtpAudioClient: %ls device runs at %u Hz, the stream at %u Hz: resampling",
                                  capture ? L"Capture" : L"Playback", deviceRate, streamRate));
  }
  // Takes the larger of the lengths at the two rates: 4410 device frames at 44100 Hz become 4801
  // at 48000 Hz, including the spare frame for the carried fraction. The sum is capped before it
  // is narrowed to 32 bits.
  const uint32_t capacity = std::max({uint32_t(std::min<uint64_t>(streamFrames, UINT32_MAX)), totalFrames,
                                      direction.blockFrames, 1u});
  direction.buffer = media::AudioBuffer::CreateWithFrames(processing, capacity);
  // Only capture needs a second buffer: CancelEcho copies the reference out of the ring into it.
  if (capture) direction.farEnd = media::AudioBuffer::CreateWithFrames(processing, capacity);
  return capacity;
}

// Closes the old capture device and opens the chosen one without starting it; CheckStartCapture
// does that. Most exits go through CaptureInitDone, which records whether a start is allowed and
// reports the state.
ErrInfo RtpAudioClient::InitCapture() {
  constexpr const char* kMethod = "Media::RtpAudioClient::InitCapture";
  if (!rtpParams_ || !rtpParams_->RtpFormat.IsValid())
    return ENGINE_ERROR(kMethod, L"InitCapture error: rtp audio format is not specified yet");
  if (recordQueueMs_ == 0)
    return CaptureInitDone(ENGINE_ERROR(kMethod, L"InitCapture error: capture buffer size not specified"));
  // The old device's thread ends before the buffers it used change.
  if (captureDevice_) {
    captureDevice_->Stop();
    captureDevice_.reset();
  }
  // Comes after the old device is gone, so that the next thread to push capture can take over from
  // its thread.
  rtpIo_->HandOverCapture();
  FeedStream(captureRunning_, false, L"Capture");
  // No capture device is made in loop-back mode, as ProcessLoopBackBlock sends the captured side
  // from the playback callback.
  if (loopBack_.load()) return CaptureInitDone(ErrInfo());

  media::IAudioSystemInternal* system = media::GetAudioSystem();
  captureDevice_ = system->CreateCaptureDevice(captureRef_.DriverType);
  captureSettings_ = system->CreateInitSettings(captureRef_.DriverType);
  if (!captureDevice_ || !captureSettings_) {
    captureDevice_.reset();
    return CaptureInitDone(ENGINE_ERROR(kMethod, L"InitCapture error: capture device object not created"));
  }
  captureSettings_->Name = captureRef_.Name;
  // The callbacks hold a bare pointer to this object, so the device has to be gone before the
  // object is; the destructor sees to that.
  captureDevice_->SetStateCallback(
      [this](media::AudioDeviceState, const ErrInfo& result) { ReportState(captureReport_, result); });
  captureDevice_->SetDataCallback(
      [this](const uint8_t* data, uint32_t bytes) { OnCaptureData(data, bytes); });

  const bool asio = captureRef_.DriverType == media::AudioDeviceDriverType::ASIO;
  // An ASIO host converts rates itself; another device that cannot run at the stream's rate runs at
  // its own, and the engine converts.
  const std::vector<media::AudioFormat> candidates = DeviceCandidates(rtpParams_->RtpFormat, !asio);
  // An index past the end of the list means that no candidate fits.
  const uint32_t index = system->CheckFormat(candidates, captureRef_);
  if (index >= candidates.size())
    return CaptureInitDone(
        ENGINE_ERROR(kMethod,
                     L"InitCapture error: capture device does not support any of the requested formats. "
                     L"Try using custom format in the config file."));
  captureSettings_->Format = candidates[index];
  // Must come before SetUpDirection, which sizes its buffers by the TotalFrames computed here.
  FillBufferLengths(*captureSettings_, asio, recordQueueMs_);
  captureSettings_->Configured = true;
  const uint32_t capacity = SetUpDirection(capture_, candidates[index], true, captureSettings_->TotalFrames);
  if (capacity == 0)
    return CaptureInitDone(ENGINE_ERROR(kMethod, L"InitCapture error: cannot convert the device's rate"));
  captureMeter_.Reserve(capacity);

  // Called after buffers, converter and meter are ready, as blocks use them once the device runs.
  // If it fails the device object stays, but captureMayStart_ keeps it from being started.
  ErrInfo result = captureDevice_->Init(*captureSettings_);
  if (!result.IsOk()) return CaptureInitDone(std::move(result));
  // No converter was set up for ASIO, so a driver that runs at another rate than the stream is
  // refused here.
  if (asio && captureDevice_->GetSampleRate() != captureSettings_->Format.GetSampleFreq())
    return CaptureInitDone(ENGINE_ERROR(
        kMethod, StringFormat(L"ASIO driver doesn't support sample rate %d kHz. You should either set "
                              L"server rate to %d kHz or use resampler at server side",
                              int(captureSettings_->Format.GetSampleFreq() / 1000),
                              int(captureDevice_->GetSampleRate() / 1000))));
  return CaptureInitDone(ErrInfo());
}

// Mirrors InitCapture for playback, and in loop-back mode sets up the one device that drives both
// directions.
ErrInfo RtpAudioClient::InitPlayback() {
  constexpr const char* kMethod = "Media::RtpAudioClient::InitPlayback";
  if (!rtpParams_ || !rtpParams_->RtpFormat.IsValid())
    return ENGINE_ERROR(kMethod, L"InitPlayback error: rtp audio format is not specified yet");
  if (playbackQueueMs_ == 0)
    return PlaybackInitDone(ENGINE_ERROR(kMethod, L"InitPlayback error: playback buffer size not specified"));
  if (playbackDevice_) {
    playbackDevice_->Stop();
    playbackDevice_.reset();
  }
  rtpIo_->HandOverCapture();  // in loop-back mode the playback device captures
  FeedStream(playbackRunning_, false, L"Playback");

  media::IAudioSystemInternal* system = media::GetAudioSystem();
  // Loop-back mode plays into the emulated device, whose clock then drives the loop.
  const bool loopBack = loopBack_.load();
  playbackDevice_ = system->CreatePlaybackDevice(loopBack ? media::AudioDeviceDriverType::Emulation
                                                          : playbackRef_.DriverType);
  playbackSettings_ = system->CreateInitSettings(playbackRef_.DriverType);
  if (!playbackDevice_ || !playbackSettings_) {
    playbackDevice_.reset();
    return PlaybackInitDone(ENGINE_ERROR(kMethod, L"InitPlayback error: playback device object not created"));
  }
  playbackSettings_->Name = playbackRef_.Name;
  playbackDevice_->SetStateCallback(
      [this](media::AudioDeviceState, const ErrInfo& result) { ReportState(playbackReport_, result); });
  // The loop-back callback goes straight to its block function, so these blocks do not enter the
  // playback timing statistics.
  if (loopBack)
    playbackDevice_->SetDataCallback(
        [this](uint8_t* data, uint32_t bytes) { return ProcessLoopBackBlock(data, bytes); });
  else
    playbackDevice_->SetDataCallback(
        [this](uint8_t* data, uint32_t bytes) { return OnPlaybackData(data, bytes); });

  const bool asio = playbackRef_.DriverType == media::AudioDeviceDriverType::ASIO;
  const std::vector<media::AudioFormat> candidates = DeviceCandidates(rtpParams_->RtpFormat, !asio && !loopBack);
  // ASIO and loop-back take the first candidate without asking: float at the stream's rate.
  // ProcessLoopBackBlock relies on this, since it writes 32-bit float and has no converter.
  const uint32_t index = asio || loopBack ? 0 : system->CheckFormat(candidates, playbackRef_);
  if (index >= candidates.size())
    return PlaybackInitDone(
        ENGINE_ERROR(kMethod,
                     L"InitPlayback error: playback device does not support any of the requested formats. "
                     L"Try custom format in the device config file"));
  playbackSettings_->Format = candidates[index];
  FillBufferLengths(*playbackSettings_, asio, playbackQueueMs_);
  playbackSettings_->Configured = true;
  const uint32_t capacity = SetUpDirection(playback_, candidates[index], false, playbackSettings_->TotalFrames);
  if (capacity == 0)
    return PlaybackInitDone(ENGINE_ERROR(kMethod, L"InitPlayback error: cannot convert the device's rate"));
  playbackMeter_.Reserve(capacity);

  ErrInfo result = playbackDevice_->Init(*playbackSettings_);
  return PlaybackInitDone(std::move(result));
}

// An opened device does not run yet: success reads as waiting, a failure as itself.
ErrInfo RtpAudioClient::CaptureInitDone(ErrInfo result) {
  // CheckStart reads this flag, so a device object left over from a failed Init is not started.
  captureMayStart_ = result.IsOk();
  PostReport(captureReport_, false, result.IsOk() ? std::wstring() : result.GetText(), false);
  return result;
}

ErrInfo RtpAudioClient::PlaybackInitDone(ErrInfo result) {
  playbackMayStart_ = result.IsOk();
  PostReport(playbackReport_, false, result.IsOk() ? std::wstring() : result.GetText(), false);
  return result;
}

ErrInfo RtpAudioClient::CheckStartCapture() {
  return CheckStart(captureDevice_.get(), captureMayStart_, captureReport_,
                    "Media::RtpAudioClient::CheckStartCapture",
                    L"CheckStartCapture error: capture device object not created");
}

ErrInfo RtpAudioClient::CheckStartPlayback() {
  return CheckStart(playbackDevice_.get(), playbackMayStart_, playbackReport_,
                    "Media::RtpAudioClient::CheckStartPlayback",
                    L"CheckStartPlayback error: playback device object not created");
}

// Starts a device that is open but not running. One that already runs counts as success and is
// left alone; the repeated report is filtered out in PostReport.
ErrInfo RtpAudioClient::CheckStart(media::IAudioDevice* device, bool mayStart, Report& report,
                                   const char* method, const wchar_t* noDevice) {
  ErrInfo result;
  if (!device)
    result = ENGINE_ERROR(method, noDevice);
  else if (!mayStart)
    return result;  // its init failed: that report stands
  else if (!device->IsRunning())
    result = device->Start();
  ReportState(report, result);
  return result;
}

// Stops the devices but keeps them open, so CheckStartCapture and CheckStartPlayback can resume
// them without a new Init.
void RtpAudioClient::StopAudio() {
  if (log_) log_->Write(2, L"RtpAudioClient::StopAudio()");
  if (captureDevice_) {
    // The device stops before the flag is cleared; a last block would otherwise set it to running
    // again.
    captureDevice_->Stop();
    FeedStream(captureRunning_, false, L"Capture");
    ReportIdle(captureReport_);
  }
  if (playbackDevice_) {
    playbackDevice_->Stop();
    FeedStream(playbackRunning_, false, L"Playback");
    ReportIdle(playbackReport_);
  }
  // The devices' threads have ended; the ones that start next push the capture.
  rtpIo_->HandOverCapture();
}

// Stops the transceiver, devices, recorders and processor but keeps the objects. logItems also
// decides whether the recorders are waited for, so passing false both silences the notes and
// returns without that wait.
void RtpAudioClient::Stop(bool logItems) {
  DCHECK_RUN_ON(&control_);
  auto note = [&](const wchar_t* text) {
    if (logItems && log_) log_->Write(2, text);
  };
  // The recorders go once no block can use them (below); at shutdown their last files are
  // written out before the worker ends.
  rtpIo_->Stop();
  note(L"_rtpIo has stopped");
  if (captureDevice_) {
    captureDevice_->Stop();
    note(L"_captureDevice has stopped");
    ReportIdle(captureReport_);
  }
  if (playbackDevice_) {
    playbackDevice_->Stop();
    note(L"_playbackDevice has stopped");
    ReportIdle(playbackReport_);
  }
  rtpIo_->HandOverCapture();
  StopRecorder(captureRecorder_, logItems);
  StopRecorder(playbackRecorder_, logItems);
  // Comes after the capture device has stopped, so no block is inside the processor.
  if (auto processor = processor_.Load(); processor && echoEnabled_.load()) {
    processor->Stop();
    note(L"_audioprocessor has stopped");
  }
  FeedStream(captureRunning_, false, L"Capture");
  FeedStream(playbackRunning_, false, L"Playback");
}

// Releases what the devices and the transceiver hold but keeps the device objects. It stops
// nothing explicitly; that is the work of Stop.
void RtpAudioClient::Deinit(bool logItems) {
  DCHECK_RUN_ON(&control_);
  auto note = [&](const wchar_t* text) {
    if (logItems && log_) log_->Write(2, text);
  };
  if (captureDevice_) {
    captureDevice_->Deinit();
    note(L"_captureDevice has Deinited");
  }
  if (playbackDevice_) {
    playbackDevice_->Deinit();
    note(L"_playbackDevice has Deinited");
  }
  rtpIo_->Deinit();
  note(L"_rtpIo has Deinited");
}

// Turns a result into the pair the owner receives: true with no text for success, false with the
// error text for a failure.
void RtpAudioClient::ReportState(Report& report, const ErrInfo& info) {
  PostReport(report, info.IsOk(), info.IsOk() ? std::wstring() : info.GetText(), false);
}

// Not running and no text means stopped without an error. An earlier failure is kept, so the owner
// does not lose its reason.
void RtpAudioClient::ReportIdle(Report& report) { PostReport(report, false, std::wstring(), true); }

// Stores a direction's latest state and passes on changes only. Device threads and the control
// sequence both call it, hence the lock.
void RtpAudioClient::PostReport(Report& report, bool ok, const std::wstring& text, bool keepFailure) {
  os::MutexLock lock(report.mutex);
  // After a failed Init, a later StopAudio reports idle; this line leaves the Init error standing.
  if (keepFailure && !report.ok && !report.text.empty()) return;
  if (ok == report.ok && text == report.text) return;
  // Stored even when no callback is set, so a callback added later hears of the next change and
  // not of the current state.
  report.ok = ok;
  report.text = text;
  if (!report.callback) return;
  // Posted under the lock, so the owner hears the changes in their order; called outside it.
  worker_->Post(&report, [callback = report.callback, ok, text] { callback(ok, text); });
}

void RtpAudioClient::FeedStream(std::atomic<bool>& running, bool now, const wchar_t* direction) {
  // The exchange makes the log line appear only on a change, though the block functions call this
  // for each block they pass on.
  if (running.exchange(now) == now || !log_) return;
  log_->Write(2, std::wstring(L"RtpAudioClient ") + direction + (now ? L" Stream RUN" : L" Stream STOP"));
}

// ---- gains and statistics ----

void RtpAudioClient::SetCaptureChannelGains(const std::vector<float>& gains, bool linear) {
  DCHECK_RUN_ON(&control_);
  SetGains(captureGains_, gains, linear);
}
void RtpAudioClient::SetPlaybackChannelGains(const std::vector<float>& gains, bool linear) {
  DCHECK_RUN_ON(&control_);
  SetGains(playbackGains_, gains, linear);
}

void RtpAudioClient::SetGains(SharedSlot<const std::vector<float>>& gains, const std::vector<float>& values,
                              bool linear) {
  // Blocks may be reading the held vector, so it is never edited: a copy is changed and published
  // whole. The two callers run on the control sequence, so no update can be lost between the load
  // and the store.
  const Gains held = gains.Load();
  if (!held) return;
  std::vector<float> next = *held;
  bool changed = false;
  // Surplus values are ignored and channels without a value keep their gain.
  for (size_t i = 0; i < next.size() && i < values.size(); ++i) {
    // Decibels become a factor: with unity held for two channels, a single value of -20 gives 0.1
    // and 1.
    const float v = linear ? values[i] : float(std::pow(10.0, double(values[i]) / 20.0));
    if (!GainDiffers(v, next[i])) continue;
    next[i] = v;
    changed = true;
  }
  if (changed) gains.Store(std::make_shared<const std::vector<float>>(std::move(next)));
}

// Returns a copy in linear factors, whichever form was used to set them; it is empty until the
// first valid ResetRtp.
std::vector<float> RtpAudioClient::GetCaptureGains() const {
  const Gains g = captureGains_.Load();
  return g ? *g : std::vector<float>();
}
std::vector<float> RtpAudioClient::GetPlaybackGains() const {
  const Gains g = playbackGains_.Load();
  return g ? *g : std::vector<float>();
}

void RtpAudioClient::LogIoErrorStatistics() {
  DCHECK_RUN_ON(&control_);
  std::wostringstream out;
  out << L"STATISTICS: RtpAudioClient: RtpIoErrors:";
  // WriteStats also decides whether there is anything to log; on false the text is dropped.
  if (rtpIo_->WriteStats(out) && log_) log_->Write(0, out.str());
}

// ---- device blocks ----

template <class Block>
void RtpAudioClient::Timed(BlockTiming& timing, Block&& block) {
  // Measures the block itself as work and the time since the previous block's end as wait. The
  // first block has no previous end and so adds no wait.
  const uint64_t t0 = cmn::GetPerfCounter();
  if (timing.lastEnd != 0) timing.wait.AddInterval(int64_t(timing.lastEnd), int64_t(t0));
  block();
  const uint64_t t1 = cmn::GetPerfCounter();
  timing.work.AddInterval(int64_t(t0), int64_t(t1));
  // Taken before the statistics are printed, so the time spent on printing counts towards the next
  // wait and not towards the work.
  timing.lastEnd = t1;
  if (!timing.gate.IsNewPeriod() || !log_) return;
  std::wostringstream out;
  timing.work.PrintAndReset(out);
  out << log_->GetContinuationSeparator();
  timing.wait.PrintAndReset(out);
  log_->WriteAlways(out.str());
}

void RtpAudioClient::OnCaptureData(const uint8_t* data, uint32_t bytes) {
  Timed(captureTiming_, [&] { ProcessCaptureBlock(data, bytes); });
}

uint32_t RtpAudioClient::OnPlaybackData(uint8_t* data, uint32_t bytes) {
  Timed(playbackTiming_, [&] { ProcessPlaybackBlock(data, bytes); });
  // The block is reported as full in every case, including when it was muted.
  return bytes;
}

// Samples are interleaved, so the gains repeat in channel order: with gains 0.5 and 1, samples 0,
// 2 and 4 are halved and 1, 3 and 5 stay. No gains means no change.
void RtpAudioClient::ApplyGains(const Gains& gains, float* samples, size_t count) {
  if (!gains || gains->empty()) return;
  const float* g = gains->data();
  const size_t n = gains->size();
  for (size_t k = 0, i = 0; k < count; ++k) {
    samples[k] *= g[i];
    if (++i == n) i = 0;
  }
}

// Gives the stream frames due for a device block and carries the fraction, so the pace does not
// drift. For 512 frames at 48000 Hz and a 44100 Hz stream, exact pacing is 470.4: the calls return
// 470, 470, then 471, leaving remainders of 19200, 38400 and 9600.
uint32_t RtpAudioClient::PacedFrames(Direction& direction, uint32_t deviceFrames) {
  const uint64_t deviceRate = direction.deviceFormat.GetSampleFreq();
  if (deviceRate == 0 || !direction.buffer) return 0;
  const uint64_t due = uint64_t{deviceFrames} * direction.buffer->GetSampleRate() + direction.paceRemainder;
  direction.paceRemainder = due % deviceRate;
  return uint32_t(due / deviceRate);
}

// Brings a device block to the stream's rate in float and hands it to ProcessCapturedBlock. An
// empty block, or one before the direction is set up, is ignored.
void RtpAudioClient::ProcessCaptureBlock(const uint8_t* data, uint32_t bytes) {
  const media::AudioFormat& device = capture_.deviceFormat;
  if (bytes == 0 || !device.IsValid() || !capture_.buffer) return;
  const uint32_t channels = device.GetNumChans();
  const uint32_t frames = bytes / device.GetFrameBytes();
  media::AudioBuffer& buffer = *capture_.buffer;
  if (capture_.resampler) {
    // The device's rate becomes the stream's: each block sends the stream's frames of its time.
    dsp::AudioResamplerSoX& resampler = *capture_.resampler;
    if (!resampler.Process(data, frames)) return;
    const uint32_t owed = PacedFrames(capture_, frames);
    // The input is already in the converter and the fraction is carried, so a very short block
    // only waits for the next one.
    if (owed == 0) return;
    TopUp(resampler, owed, device.GetSampleFreq(), buffer.GetSampleRate());
    buffer.ResizeFrames(owed);
    // A failed read sends silence, so the stream still gets its frames for this stretch of time.
    if (!resampler.Read(buffer.GetData(), owed)) buffer.SilenceChannels(~0u);
    ProcessCapturedBlock(owed, channels);
    return;
  }
  // The device's bytes are read only: the block is copied (and converted) into the owned buffer.
  if (inputMuted_.load(std::memory_order_relaxed))
    buffer.ResizeFrames(frames);
  else
    buffer.Write(data, capture_.convert ? 16 : 32, !capture_.convert, frames, channels, false);
  ProcessCapturedBlock(frames, channels);
}

// The order matters: echo is removed from the samples as captured, then the gains apply, and the
// meter, the stream and the recording all get the result.
void RtpAudioClient::ProcessCapturedBlock(uint32_t frames, uint32_t channels) {
  media::AudioBuffer& buffer = *capture_.buffer;
  // Mute replaces the samples and does not stop the sending: silent blocks still go to the
  // transceiver, the meter and the recorder.
  if (inputMuted_.load(std::memory_order_relaxed))
    buffer.SilenceChannels(~0u);
  else if (echoEnabled_.load(std::memory_order_relaxed))
    CancelEcho(frames, channels);
  ApplyGains(captureGains_.Load(), reinterpret_cast<float*>(buffer.GetData()), size_t(frames) * channels);
  captureMeter_.Process(buffer);
  if (buffer.IsValid() && buffer.IsPcm()) {
    rtpIo_->PushCapture(buffer);
    FeedStream(captureRunning_, true, L"Capture");
  }
  if (logAudioInput_.load(std::memory_order_relaxed))
    if (const auto recorder = captureRecorder_.Load())
      recorder->Log(capture_.buffer);  // an error logs itself
}

void RtpAudioClient::CancelEcho(uint32_t frames, uint32_t channels) {
  // Local references keep the processor and the ring alive for this block even if
  // RecreateAudioProcessor clears the slots meanwhile.
  const std::shared_ptr<AudioProcessing::IAudioProcessor> processor = processor_.Load();
  const std::shared_ptr<FarEnd> farEnd = farEnd_.Load();
  if (!processor || !farEnd) return;
  const size_t samples = size_t(frames) * channels;
  os::SpscRing<float>& ring = farEnd->ring;
  // This thread is the ring's only reader, so the count can grow but not shrink while the block is
  // handled. That is why the copy loop below uses BeginRead without a null check.
  const size_t held = ring.Size();
  if (held < samples) {
    // Too little reference for this block: skipped, and the partial reference dropped.
    for (size_t i = 0; i < held && ring.BeginRead(); ++i) ring.EndRead();
    return;
  }
  media::AudioBuffer& reference = *capture_.farEnd;
  reference.ResizeFrames(frames);
  float* dst = reinterpret_cast<float*>(reference.GetData());
  for (size_t i = 0; i < samples; ++i) {
    dst[i] = *ring.BeginRead();
    ring.EndRead();
  }
  reference.SetPts(0);
  capture_.buffer->SetPts(0);
  const uint32_t rate = capture_.buffer->GetSampleRate();
  // Rounded up to whole milliseconds: 160 frames at 16000 Hz are 10, and 512 frames at 48000 Hz,
  // 10.67 ms, are 11.
  const int ms = int((uint64_t(frames) * 1000 + rate - 1) / rate);
  // The reference is wrapped once, so its position advances across the calls.
  for (int done = 0; done < ms;) {
    // Near end and output are the same buffer, so the block is processed in place. The processor
    // may take less than was asked for; a result of zero or below ends the loop and avoids
    // spinning.
    const int n = processor->ProcessBuffers(capture_.buffer, capture_.farEnd, capture_.buffer, ms - done);
    if (n <= 0) break;
    done += n;
  }
  // Puts the position back to zero, as it was before the calls, for the steps that follow.
  capture_.buffer->SetPts(0);
}

void RtpAudioClient::ProcessPlaybackBlock(uint8_t* data, uint32_t bytes) {
  const media::AudioFormat& device = playback_.deviceFormat;
  if (bytes == 0 || !device.IsValid() || !playback_.buffer) return;
  const uint32_t channels = device.GetNumChans();
  const uint32_t frames = bytes / device.GetFrameBytes();
  // Mute returns before anything is pulled, so a muted block feeds neither the echo reference, the
  // meter nor the recorder.
  if (outputMuted_.load(std::memory_order_relaxed)) {
    std::memset(data, 0, bytes);
    return;
  }
  media::AudioBuffer& buffer = *playback_.buffer;
  if (playback_.resampler) {
    // The receive side gives the stream's frames of this block's time, never more: pulled ahead,
    // its short queue would run dry and the stream would play with holes.
    dsp::AudioResamplerSoX& resampler = *playback_.resampler;
    // With nothing owed, the device block is still filled below from what the converter holds.
    if (const uint32_t owed = PacedFrames(playback_, frames); owed != 0) {
      buffer.ResizeFrames(owed);
      PlayBlock(owed, channels);
      resampler.Process(buffer.GetData(), owed);
    }
    TopUp(resampler, frames, buffer.GetSampleRate(), device.GetSampleFreq());
    // The device's memory must not go out unfilled, so a failed read becomes silence.
    if (!resampler.Read(data, frames)) std::memset(data, 0, bytes);
    return;
  }
  buffer.ResizeFrames(frames);
  PlayBlock(frames, channels);
  // Reads after PlayBlock, so the device gets the samples with the gains applied, converted to
  // 16-bit where needed.
  buffer.Read(data, playback_.convert ? 16 : 32, !playback_.convert, channels, false);
}

// Pulls one block at the stream's rate and passes it on in a fixed order: recorder and echo
// reference first, then gains and meter. The recording therefore does not follow the playback
// gains.
void RtpAudioClient::PlayBlock(uint32_t frames, uint32_t channels) {
  media::AudioBuffer& buffer = *playback_.buffer;
  // Whatever PullPlayback leaves untouched is heard as silence and not as the previous block.
  buffer.SilenceChannels(~0u);
  if (buffer.IsValid() && buffer.IsPcm()) {
    rtpIo_->PullPlayback(buffer);
    FeedStream(playbackRunning_, true, L"Playback");
  }
  if (logAudioOutput_.load(std::memory_order_relaxed))
    if (const auto recorder = playbackRecorder_.Load())
      recorder->Log(playback_.buffer);  // an error logs itself
  float* samples = reinterpret_cast<float*>(buffer.GetData());
  const size_t count = size_t(frames) * channels;
  // The reference is taken before the gains; what does not fit is dropped, whole frames only.
  if (const std::shared_ptr<FarEnd> farEnd = farEnd_.Load()) {
    os::SpscRing<float>& ring = farEnd->ring;
    // This side is the only writer, so the free space can only grow after it is read. With 5 free
    // samples in stereo, 4 are written: half a frame would swap the channels of everything after
    // it.
    const size_t free = ring.Capacity() - ring.Size();
    const size_t k = std::min(count, free - free % channels);
    for (size_t i = 0; i < k; ++i) {
      float* slot = ring.BeginWrite();
      if (!slot) break;
      *slot = samples[i];
      ring.EndWrite();
    }
  }
  ApplyGains(playbackGains_.Load(), samples, count);
  playbackMeter_.Process(buffer);
}

// Plays and sends the same block on one thread: what is pulled from the receive side is pushed
// back as capture. Gains, mute, echo processing, meters and recorders take no part.
uint32_t RtpAudioClient::ProcessLoopBackBlock(uint8_t* data, uint32_t bytes) {
  const media::AudioFormat& device = playback_.deviceFormat;
  if (bytes == 0 || !device.IsValid() || !playback_.buffer) return 0;
  media::AudioBuffer& buffer = *playback_.buffer;
  buffer.ResizeFrames(bytes / device.GetFrameBytes());
  buffer.SilenceChannels(~0u);
  rtpIo_->PullPlayback(buffer);
  rtpIo_->PushCapture(buffer);
  buffer.Read(data, 32, true, device.GetNumChans(), false);
  return bytes;
}

}  // namespace Media
