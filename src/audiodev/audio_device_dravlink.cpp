/*
 * Runs one session with a Dravlink unit on behalf of at most one capture and one playback object.
 * The first Init creates the session and the last Deinit releases it; likewise the first Start
 * starts it and the last Stop stops it. control_ is held through each life-cycle call and is taken
 * before lock_, which guards what the session's tick shares with those calls. Audio arrives
 * through the process callback at OnDeviceData, which hands each packet to the objects that are
 * running.
 */
#include "audio_device_dravlink.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "audio_device_dravlink_client.h"
#include "base/time_utils.h"
#include "net/net_manager.h"
#include "rtp/sync_source.h"

namespace media {

// Returns the index of the first candidate that fits, so the caller's order is the order of
// preference, or -1 if none does. The record counts stereo pairs: 3 inputs admit up to 6 channels.
// A record rate of 0 matches any rate.
int32_t FindDravlinkFormat(const std::vector<AudioFormat>& candidates, const Dravlink::DeviceInfoEx& record,
                           AudioDeviceType type) {
  int64_t pairs;
  if (type == AudioDeviceType::Capture)
    pairs = record.Inputs;
  else if (type == AudioDeviceType::Playback)
    pairs = record.Outputs;
  else
    return -1;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const AudioFormat& format = candidates[i];
    if (!format.IsPcm()) continue;
    if (record.SampleRate != 0 && format.GetSampleFreq() != record.SampleRate) continue;
    if (int64_t{format.GetNumChans()} > 2 * pairs) continue;
    return static_cast<int32_t>(i);
  }
  return -1;
}

// Turns the wanted channels into a bit mask. Without ranges the first ones are taken: 3 channels
// give 7. Ranges {1,1} and {3,4} set bits 1, 3 and 4, which is 26, and need channels to be 3. The
// mask stays 0 whenever the result is false.
bool SelectDravlinkChannels(uint32_t deviceChannels, uint32_t channels, const std::vector<AudioChannelRange>& ranges,
                            uint32_t& mask) {
  mask = 0;
  if (channels == 0 || channels > deviceChannels || channels > 32) return false;
  if (ranges.empty()) {
    // Shifting a 32-bit value by 32 is undefined, so the full mask is written out.
    mask = channels == 32 ? 0xFFFFFFFFu : (1u << channels) - 1;
    return true;
  }
  uint32_t selected = 0, count = 0;
  for (const AudioChannelRange& range : ranges) {
    for (uint64_t i = range.First; i <= range.Last; ++i) {
      // Leaves at the first channel that the device or the mask does not have, so an oversized
      // range ends early.
      if (i >= deviceChannels || i >= 32) return false;
      const uint32_t bit = 1u << i;
      // A channel named twice counts once: {0,1} and {1,2} select 3 channels, not 4.
      if (!(selected & bit)) ++count;
      selected |= bit;
    }
  }
  if (count != channels) return false;
  mask = selected;
  return true;
}

AudioDeviceDravlink::AudioDeviceDravlink(std::shared_ptr<Network::INetManager> jsonNet,
                                         std::shared_ptr<Network::INetManager> rtpNet, cmn::Clock& clock,
                                         uint16_t controlPort)
    : jsonNet_(std::move(jsonNet)), rtpNet_(std::move(rtpNet)), clock_(clock), controlPort_(controlPort) {}

AudioDeviceDravlink::~AudioDeviceDravlink() {
  os::MutexLock control(control_);
  {
    os::MutexLock lock(lock_);
    // Objects deinitialize before they go; one that did not stays registered until here.
    if (playback_) {
      ErrInfo err = ERR_INFO_HERE("media::AudioDeviceDravlink::~AudioDeviceDravlink");
      err.SetErrorText(L"Destruct 'AudioDeviceDravlink' object with opened playback device");
    }
    if (capture_) {
      ErrInfo err = ERR_INFO_HERE("media::AudioDeviceDravlink::~AudioDeviceDravlink");
      err.SetErrorText(L"Destruct 'AudioDeviceDravlink' object with opened capture device");
    }
    // Cleared under lock_ before the session goes, so a tick that still comes in finds no object
    // to call.
    capture_ = playback_ = nullptr;
  }
  if (session_) ReleaseSession();
}

ErrInfo AudioDeviceDravlink::InitCapture(const AudioDeviceInitSettings& settings, const Dravlink::DeviceInfoEx& record,
                                         AudioDeviceDravlinkClient* object) {
  return InitDirection(true, "media::AudioDeviceDravlink::InitCapture", settings, record, object);
}

ErrInfo AudioDeviceDravlink::InitPlayback(const AudioDeviceInitSettings& settings,
                                          const Dravlink::DeviceInfoEx& record, AudioDeviceDravlinkClient* object) {
  return InitDirection(false, "media::AudioDeviceDravlink::InitPlayback", settings, record, object);
}

// Holding control_ throughout keeps the first check valid although lock_ is released in between.
// The object is registered as the last step, so a failed Init leaves its direction free.
ErrInfo AudioDeviceDravlink::InitDirection(bool capture, const char* method, const AudioDeviceInitSettings& settings,
                                           const Dravlink::DeviceInfoEx& record, AudioDeviceDravlinkClient* object) {
  ErrInfo result = ERR_INFO_HERE(method);
  os::MutexLock control(control_);
  {
    os::MutexLock lock(lock_);
    if (object->State() != AudioDeviceState::Created || RegisteredLocked(capture))
      return result.SetErrorText(L"Dravlink device already initialized");
  }
  if (session_) {
    // The other direction's session: the ports and sizes of this one are not used.
    if (session_->GetUnitId() != settings.Name) {
      ErrInfo mismatch = ERR_INFO_HERE("media::AudioDeviceDravlink::_InitDevice");
      return mismatch.SetErrorText(L"Init parameters playback/capture mismatch for Dravlink device");
    }
  } else {
    ErrInfo step = InitSession(settings, record);
    if (!step.IsOk()) return step;
  }
  os::MutexLock lock(lock_);
  RegisteredLocked(capture) = object;
  return result;
}

// Works on locals until everything has succeeded; session_ and the other members are set only at
// the end, so an error leaves the device without a session. The caller holds control_ but not
// lock_.
ErrInfo AudioDeviceDravlink::InitSession(const AudioDeviceInitSettings& settings,
                                         const Dravlink::DeviceInfoEx& record) {
  ErrInfo result = ERR_INFO_HERE("media::AudioDeviceDravlink::_InitDevice");
  const AudioDeviceInitSettingsDravlink* extra = settings.As<AudioDeviceInitSettingsDravlink>();
  const AudioDeviceInitSettingsDravlink defaults;
  if (!extra) extra = &defaults;

  Dravlink::DeviceInitParams params;
  params.RemoteAddress = record.DeviceAddress.AddrToString();
  params.RemotePort = controlPort_ ? controlPort_ : (record.Type == Dravlink::DeviceTypeVq4 ? 8000 : 5000);
  params.LocalAddress = record.InterfaceAddress.AddrToString();
  // 30000 .. 37998: a bound port of its own (a socket bound to port 0 would never be read).
  params.LocalPort = extra->LocalPort ? extra->LocalPort
                                      : static_cast<uint16_t>(30000 + (uint32_t{cmn::MakeSeed16FromPerfCounter()} * 7999) / 65536);
  // Unit input i arrives at BasePort + 2i + 2: the last of them must still be a port.
  const uint32_t basePort = extra->RtpPort ? uint32_t{extra->RtpPort} : uint32_t{params.LocalPort} + 2;
  // With base port 30002 and 4 inputs the last one arrives at 30010. The clamp bounds a count
  // taken from the record, so the sum stays below 131072 and cannot wrap past the check.
  const uint32_t lastPort = basePort + 2 * static_cast<uint32_t>(std::clamp<int32_t>(record.Inputs, 1, 32768));
  if (lastPort > 65535)
    return result.SetErrorText(L"Invalid Dravlink RTP base port: " + std::to_wstring(basePort) +
                               L" (receive ports up to " + std::to_wstring(lastPort) + L", at most 65535)");

  std::unique_ptr<Dravlink::IDevice> session = Dravlink::CreateDevice(record.Type, *jsonNet_, rtpNet_, clock_);
  if (!session) return result.SetErrorText(L"Cannot create Dravlink device");
  ErrInfo step = session->Init(params);
  if (!step.IsOk()) return step;

  const uint32_t packet = session->GetChunkFrames();
  const uint64_t maxPackets = std::numeric_limits<int32_t>::max() - 2;  // RecvWindow goes up to RecvDelay + 2
  // Rounds up to whole packets: 480 frames in packets of 64 need 8. A packet size of 0 gives 0
  // instead of a division by zero.
  auto packets = [packet](uint32_t frames) { return packet ? (uint64_t{frames} + packet - 1) / packet : 0; };
  if (packets(settings.ChunkFrames) > maxPackets || packets(settings.TotalFrames) > maxPackets) {
    // The session's Init has succeeded by now, so it is undone before the local pointer destroys
    // the session.
    session->Deinit();
    return result.SetErrorText(L"Invalid Dravlink buffer size: ChunkFrames " + std::to_wstring(settings.ChunkFrames) +
                               L", TotalFrames " + std::to_wstring(settings.TotalFrames) + L" (at most " +
                               std::to_wstring(maxPackets) + L" packets of " + std::to_wstring(packet) +
                               L" frames)");
  }
  Dravlink::DeviceStartParams start;
  start.BasePort = static_cast<int32_t>(basePort);
  // The delay is at least 2 packets and the window at least 2 more than the delay. With packets of
  // 64, ChunkFrames 480 and TotalFrames 512 both round to 8, so the window is raised to 10;
  // TotalFrames 1024 gives 16, which stays.
  start.RecvDelay = std::max(static_cast<int32_t>(packets(settings.ChunkFrames)), 2);
  start.RecvWindow = static_cast<int32_t>(packets(settings.TotalFrames));
  if (start.RecvWindow <= start.RecvDelay + 1) start.RecvWindow = start.RecvDelay + 2;
  // The callback keeps a plain pointer to this device, so the session must not outlive it; the
  // destructor releases a session that is left.
  start.ProcessCallback = [this](Dravlink::BufferList& capture, Dravlink::BufferList& playback, uint32_t frames) {
    OnDeviceData(capture, playback, frames);
  };
  start.OwnPlaybackBuffers = false;  // the playback object hands its planes over on every tick

  session_ = std::move(session);
  startParams_ = std::move(start);
  localAddress_ = params.LocalAddress;
  localPort_ = params.LocalPort;
  os::MutexLock lock(lock_);
  sampleRate_.store(session_->GetSampleRate());
  packetFrames_.store(packet);
  // The session counts stereo pairs. A negative count becomes 0 before the conversion to unsigned,
  // where it would turn huge.
  playbackChannels_.store(2 * static_cast<uint32_t>(std::max(session_->GetOutputCount(), 0)));
  captureChannels_.store(2 * static_cast<uint32_t>(std::max(session_->GetInputCount(), 0)));
  return result;
}

// Needs control_ held and lock_ free, since it takes lock_ itself once the session is gone.
void AudioDeviceDravlink::ReleaseSession() {
  session_->Deinit();
  session_.reset();
  startParams_ = Dravlink::DeviceStartParams{};
  startParams_.BasePort = startParams_.RecvWindow = startParams_.RecvDelay = 0;
  localAddress_.clear();
  localPort_ = 0;
  os::MutexLock lock(lock_);
  // With the session destroyed nothing can read the retired buffers any more, so their tick no
  // longer matters.
  FreeRetiredLocked(true);
  sampleRate_.store(0);
  packetFrames_.store(0);
  playbackChannels_.store(0);
  captureChannels_.store(0);
}

// Frees buffers whose last possible user has finished. One retired at tick 10 is kept while the
// count is 10 and goes at 11, because a new tick means the one that was handed its planes is over.
void AudioDeviceDravlink::FreeRetiredLocked(bool all) {
  const uint64_t ticks = ticks_;
  std::erase_if(retired_, [&](const auto& entry) { return all || ticks > entry.second; });
}

// Draining counts as running, because the object still needs ticks to play out what it holds.
bool AudioDeviceDravlink::RunningLocked(AudioDeviceDravlinkClient* object) const {
  if (!object) return false;
  const AudioDeviceState state = object->State();
  return state == AudioDeviceState::Started || state == AudioDeviceState::Draining;
}

ErrInfo AudioDeviceDravlink::StartCapture(AudioDeviceDravlinkClient* object, ErrInfo checks) {
  return StartDirection(true, std::move(checks), object);
}

ErrInfo AudioDeviceDravlink::StartPlayback(AudioDeviceDravlinkClient* object, ErrInfo checks) {
  return StartDirection(false, std::move(checks), object);
}

// Checks under lock_, starts the session without it, then takes it again to switch the object on.
// control_ is held across the gap, so no other Start, Stop or Deinit can slip in. The caller's
// checks object is returned as the result when the start succeeds.
ErrInfo AudioDeviceDravlink::StartDirection(bool capture, ErrInfo checks, AudioDeviceDravlinkClient* object) {
  os::MutexLock control(control_);
  bool startSession;
  {
    os::MutexLock lock(lock_);
    object->AssertStreamLockIs(lock_);
    const AudioDeviceDravlinkClient::Texts& texts = object->GetTexts();
    if (object->State() != AudioDeviceState::Initialized) return checks.SetErrorText(texts.notInitialized);
    // The session has one rate for both directions, so an object asking for another rate is
    // refused here.
    if (object->ClientRate() != sampleRate_.load())
      return checks.SetErrorText(L"Dravlink device does not support requested sample frequency");
    if (object->Mask() == 0) return checks.SetErrorText(texts.mismatch);
    if (!session_ || RegisteredLocked(capture) != object) {
      ErrInfo result = capture ? ERR_INFO_HERE("media::AudioDeviceDravlink::StartCapture")
                               : ERR_INFO_HERE("media::AudioDeviceDravlink::StartPlayback");
      return result.SetErrorText(capture ? L"Dravlink capture device must be initialized first"
                                         : L"Dravlink playback device must be initialized first");
    }
    // The other direction running means the RTP side runs already.
    startSession = !RunningLocked(RegisteredLocked(!capture));
    // If the session is not running, no tick can be using the old buffers and all of them go;
    // otherwise only those old enough.
    FreeRetiredLocked(startSession);
  }
  if (startSession) {
    // A failure returns with the object still Initialized, so Start can be called again.
    ErrInfo started = session_->Start(startParams_);
    if (!started.IsOk()) return started;
  }
  os::MutexLock lock(lock_);
  object->AssertStreamLockIs(lock_);
  // Buffers and position are set in the same locked section as the state, so the first tick that
  // sees Started finds the object ready.
  object->PrepareLocked(packetFrames_.load());
  object->SetPositionLocked(0);
  object->SetStateLocked(AudioDeviceState::Started);
  return checks;
}

void AudioDeviceDravlink::StopCapture(AudioDeviceDravlinkClient* object) { StopDirection(true, object); }

void AudioDeviceDravlink::StopPlayback(AudioDeviceDravlinkClient* object) { StopDirection(false, object); }

// Switches the object off under lock_ and then, if the other direction is not running either,
// stops the session.
void AudioDeviceDravlink::StopDirection(bool capture, AudioDeviceDravlinkClient* object) {
  os::MutexLock control(control_);
  bool stopSession = false;
  {
    // Marked stopped first: from here on the tick passes this direction by.
    os::MutexLock lock(lock_);
    object->AssertStreamLockIs(lock_);
    if (RegisteredLocked(capture) == object && RunningLocked(object)) {
      // Worked out before the state changes below, while this object still counts as running.
      stopSession = !RunningLocked(RegisteredLocked(!capture));
    } else {
      ErrInfo err = capture ? ERR_INFO_HERE("media::AudioDeviceDravlink::StopCapture")
                            : ERR_INFO_HERE("media::AudioDeviceDravlink::StopPlayback");
      err.SetErrorText(capture ? L"Dravlink device not started" : L"Dravlink playback device not started");
    }
    if (object->State() != AudioDeviceState::Created) object->SetStateLocked(AudioDeviceState::Initialized);
    // The session may still hold plane pointers into this buffer from the latest tick, so it is
    // parked with the tick count instead of being freed.
    if (AudioBufferHandle buffer = object->DropLocked()) retired_.emplace_back(std::move(buffer), ticks_);
  }
  // Without lock_: the session's Stop waits for the unit, and for a tick that may want lock_.
  if (!stopSession || !session_) return;
  session_->Stop();
  os::MutexLock lock(lock_);
  // The session has stopped and no tick remains, so buffers are freed without waiting for a later
  // one.
  FreeRetiredLocked(true);
}

void AudioDeviceDravlink::DeinitCapture(AudioDeviceDravlinkClient* object) { DeinitDirection(true, object); }

void AudioDeviceDravlink::DeinitPlayback(AudioDeviceDravlinkClient* object) { DeinitDirection(false, object); }

// Accepts only the registered object in state Initialized, so a running one has to be stopped
// first. The session goes with the last direction to leave.
void AudioDeviceDravlink::DeinitDirection(bool capture, AudioDeviceDravlinkClient* object) {
  os::MutexLock control(control_);
  bool release = false;
  {
    os::MutexLock lock(lock_);
    if (RegisteredLocked(capture) == object && object->State() == AudioDeviceState::Initialized) {
      release = RegisteredLocked(!capture) == nullptr;
      RegisteredLocked(capture) = nullptr;
    } else {
      ErrInfo err = capture ? ERR_INFO_HERE("media::AudioDeviceDravlink::DeinitCapture")
                            : ERR_INFO_HERE("media::AudioDeviceDravlink::DeinitPlayback");
      err.SetErrorText(L"Dravlink device not initialized");
    }
  }
  // Done after the block above has released lock_, which ReleaseSession takes again.
  if (release && session_) ReleaseSession();
}

Dravlink::DeviceStartParams AudioDeviceDravlink::GetStartParams() const {
  os::MutexLock control(control_);
  Dravlink::DeviceStartParams params = startParams_;
  // The stored callback points at this device, so the copy handed out goes without it.
  params.ProcessCallback = nullptr;
  params.CaptureCallback = nullptr;
  return params;
}

Network::ISyncTarget* AudioDeviceDravlink::SessionTickForTesting() {
  os::MutexLock control(control_);
  // Gives null when there is no session, or when the session is not a sync target.
  return dynamic_cast<Network::ISyncTarget*>(session_.get());
}

uint16_t AudioDeviceDravlink::GetLocalPort() const {
  os::MutexLock control(control_);
  return localPort_;
}

// Called by the session once per packet. lock_ is held for the whole delivery, so Stop cannot take
// a buffer away from an object in the middle of a packet.
void AudioDeviceDravlink::OnDeviceData(Dravlink::BufferList& capture, Dravlink::BufferList& playback,
                                       uint32_t frames) {
  os::MutexLock lock(lock_);
  // Counted before the size check, so that retired buffers also age on ticks whose audio is
  // dropped.
  ++ticks_;
  if (frames != packetFrames_.load()) return;
  // A running object holds this device (a registered one may not yet, during its Init).
  if (RunningLocked(capture_) && capture.size() == captureChannels_.load()) {
    capture_->AssertStreamLockIs(lock_);
    capture_->OnPacketLocked(capture, frames);
  }
  if (RunningLocked(playback_) && playback.size() == playbackChannels_.load()) {
    playback_->AssertStreamLockIs(lock_);
    playback_->OnPacketLocked(playback, frames);
  }
}

}  // namespace media
