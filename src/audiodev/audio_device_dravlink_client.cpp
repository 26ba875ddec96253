/*
 * Ties a capture or playback object to the unit's shared device. InitClient acquires the device by
 * name, registers the object with it and then copies format, mask and rates under the stream lock.
 * StartClient and StopClient forward to the device for the object's direction. DeinitClient undoes
 * all of it in reverse. A non-null device_ is what marks the object as initialized in each of
 * these calls.
 */
#include "audio_device_dravlink_client.h"

#include <cassert>

#include "audio_device_dravlink.h"

namespace media {

AudioDeviceDravlinkClient::AudioDeviceDravlinkClient(IAudioSystemInternal* system, bool capture, const Texts& texts)
    : system_(system), capture_(capture), texts_(texts) {}

AudioDeviceDravlinkClient::~AudioDeviceDravlinkClient() = default;

void AudioDeviceDravlinkClient::AssertStreamLockIs(const os::Mutex& held) const {
  assert(device_ && &device_->Lock() == &held);
  (void)held;
}

ErrInfo AudioDeviceDravlinkClient::InitClient(const AudioDeviceInitSettings& settings) {
  ErrInfo result = ERR_INFO_HERE(texts_.initMethod);
  const auto* extra = settings.As<AudioDeviceInitSettingsDravlink>();
  if (!extra) return result.SetErrorText(L"Invalid init settings struct, must be AudioDeviceInitSettingsDravlink");
  if (device_) return result.SetErrorText(L"Dravlink device already initialized");
  auto [device, record] = system_->AcquireDravlinkDevice(settings.Name);
  if (!device || !record)
    return result.SetErrorText(L"Invalid Dravlink device Name: " + settings.Name + L" (cannot find device info)");

  ErrInfo step = result;
  if ((capture_ ? record->Inputs : record->Outputs) == 0)
    step.SetErrorText(texts_.cannot);
  else
    step = capture_ ? device->InitCapture(settings, *record, this) : device->InitPlayback(settings, *record, this);
  // device_ is still null here, so a later DeinitClient would return before its release; the use
  // has to be given back now.
  if (!step.IsOk()) {
    system_->ReleaseDravlinkDevice(settings.Name);
    return step;
  }

  {
    // The tick may read device_ once the object is registered.
    os::MutexLock lock(device->Lock());
    device_ = std::move(device);
  }
  // StreamLock goes through device_, so it can be taken only after the move above.
  os::MutexLock lock(StreamLock());
  name_ = settings.Name;
  format_ = settings.Format;
  // A failed selection leaves the mask 0: Init succeeds and Start refuses.
  SelectDravlinkChannels(capture_ ? device_->GetCaptureChannels() : device_->GetPlaybackChannels(),
                         format_.GetNumChans(), extra->Channels, mask_);
  chunkFrames_.store(device_->GetPacketFrames());
  sampleRate_.store(device_->GetSampleRate());
  position_.store(0);
  state_.store(AudioDeviceState::Initialized);
  return result;
}

ErrInfo AudioDeviceDravlinkClient::StartClient() {
  ErrInfo result = ERR_INFO_HERE(texts_.startMethod);
  if (!device_) return result.SetErrorText(texts_.notInitialized);
  return capture_ ? device_->StartCapture(this, std::move(result)) : device_->StartPlayback(this, std::move(result));
}

void AudioDeviceDravlinkClient::StopClient() {
  if (!device_) {
    ErrInfo err = ERR_INFO_HERE("media::AudioDeviceDravlink::Stop");
    err.SetErrorText(texts_.notInitialized);  // dropped unchecked: logged
    return;
  }
  capture_ ? device_->StopCapture(this) : device_->StopPlayback(this);
}

void AudioDeviceDravlinkClient::DeinitClient() {
  if (!device_) {
    // Deinit in Created is a silent no-op, so the derived destructor may run it after an explicit
    // Deinit.
    if (state_.load() != AudioDeviceState::Created) {
      ErrInfo err = ERR_INFO_HERE("media::AudioDeviceDravlink::Deinit");
      err.SetErrorText(L"Dravlink device not initialized");
    }
    return;
  }
  const AudioDeviceState state = state_.load();
  // Draining counts as running too: the RTP side still runs for this object and has to be stopped
  // before it is unregistered.
  if (state == AudioDeviceState::Started || state == AudioDeviceState::Draining) StopClient();
  capture_ ? device_->DeinitCapture(this) : device_->DeinitPlayback(this);
  system_->ReleaseDravlinkDevice(name_);
  {
    // This lock lives inside the device, so device_ is reset only after the block has let it go.
    // name_ is cleared here because the release above still needed it.
    os::MutexLock lock(StreamLock());
    name_.clear();
    format_ = AudioFormat();
    mask_ = 0;
    state_.store(AudioDeviceState::Created);
    position_.store(0);
    ClearCallbacks();
  }
  chunkFrames_.store(0);
  sampleRate_.store(0);
  device_.reset();
}

}  // namespace media
