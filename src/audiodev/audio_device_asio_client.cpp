/*
 * Carries a capture or playback device through its life as a client of the shared ASIO host. The
 * constructor acquires that host and the destructor releases it. In between, state_ gates each
 * step: Init needs Created, Start needs Initialized, and Stop acts only on a started or draining
 * device. What differs between the directions goes through the virtuals Register, Unregister and
 * SetChannels, so the order of steps is kept here for both.
 */
#include "audio_device_asio_client.h"

namespace media {

AudioDeviceAsioClient::AudioDeviceAsioClient(const Texts& texts) : texts_(texts) {
  AcquireSharedAudioDeviceAsio();
}

AudioDeviceAsioClient::~AudioDeviceAsioClient() { ReleaseSharedAudioDeviceAsio(); }

IAudioDeviceAsio& AudioDeviceAsioClient::Host() const { return *GetSharedAudioDeviceAsio(); }

ErrInfo AudioDeviceAsioClient::InitClient(const AudioDeviceInitSettings& settings) {
  ErrInfo result = ErrInfo(texts_.initMethod, __FILE__, __LINE__);
  if (state_.load() != AudioDeviceState::Created) {
    result.SetErrorText(L"Cannot init: state is not Created");
    return result;
  }
  const AudioDeviceInitSettingsASIO* asio = settings.As<AudioDeviceInitSettingsASIO>();
  if (!asio) {
    result.SetErrorText(L"Cannot init: invalid parameter structure type");
    return result;
  }
  if (settings.Format.GetCodecType() != PCM32Float) {
    result.SetErrorText(L"Cannot init: asio driver requires 32-bit float interleaved sample format");
    return result;
  }
  // An empty list takes every channel of the format (the host's rule); a list must cover them.
  uint64_t channels = 0;
  // Both ends are inclusive, so {1,1} and {3,5} count 1 + 3 = 4 channels. The sum is 64 bits wide
  // because a range 0..0xFFFFFFFF would wrap to 0 in 32.
  for (const AudioChannelRange& r : asio->Channels) channels += uint64_t{r.Last} - r.First + 1;
  if (!asio->Channels.empty() && channels != settings.Format.GetNumChans()) {
    result.SetErrorText(L"Cannot init: total number of chans for asio driver does not match audioformat");
    return result;
  }
  IAudioDeviceAsio& host = Host();
  if (!host.Init(settings.Name, settings.Format, settings.ChunkFrames)) {
    result.SetErrorText(L"Cannot init: asio driver is not Init");
    return result;
  }
  SetChannels(host, asio->Channels);
  format_ = settings.Format;
  // Stored last: a return on an error above leaves the object Created, and Init can be tried
  // again.
  state_.store(AudioDeviceState::Initialized);
  return result;
}

ErrInfo AudioDeviceAsioClient::StartClient(bool callbackSet, bool bufferCallbackSet) {
  ErrInfo result = ErrInfo(texts_.startMethod, __FILE__, __LINE__);
  if (state_.load() != AudioDeviceState::Initialized) {
    result.SetErrorText(L"Cannot start: not initialized");
    return result;
  }
  if (!callbackSet) {
    result.SetErrorText(L"Cannot start: no data/buffer callback set");
    return result;
  }
  if (!IsInterleavedAudioCodecType(format_.GetCodecType())) {
    result.SetErrorText(L"Cannot start: wrong audio format");
    return result;
  }
  IAudioDeviceAsio& host = Host();
  if (!host.Start()) {
    result.SetErrorText(L"ASIO driver not started");
    return result;
  }
  // What a handler call may need is ready before Register: frame size, a position of zero and the
  // buffer, which stays an empty handle without a buffer callback.
  frameBytes_ = format_.GetFrameBytes();
  frames_.store(0);
  buffer_ = bufferCallbackSet ? AudioBuffer::Create(format_) : AudioBufferHandle();
  // Started before the handler can run: its first call already delivers.
  state_.store(AudioDeviceState::Started);
  const int32_t id = Register(host, registration_);
  if (id == -1) {
    state_.store(AudioDeviceState::Initialized);
    buffer_ = AudioBufferHandle();
    host.Stop();  // the host start this Start counted
    registration_ = -1;
    result.SetErrorText(texts_.registrationFailed);
    return result;
  }
  registration_ = id;
  return result;
}

void AudioDeviceAsioClient::StopClient() {
  // Returning here in other states keeps host.Stop paired with one successful Start, so a repeated
  // Stop cannot take away another client's start.
  if (!StartedOrDraining()) return;
  state_.store(AudioDeviceState::Initialized);
  IAudioDeviceAsio& host = Host();
  host.Stop();
  if (registration_ != -1) {
    Unregister(host, registration_);
    registration_ = -1;
  }
  // Dropped only after Unregister, because a handler still in the host's table could be using it.
  buffer_ = AudioBufferHandle();
}

void AudioDeviceAsioClient::DeinitClient() {
  if (StartedOrDraining()) StopClient();
  // A device still Created holds no host Init, so it must not give one back.
  if (state_.load() != AudioDeviceState::Initialized) return;
  Host().Deinit();
  state_.store(AudioDeviceState::Created);
}

uint32_t AudioDeviceAsioClient::ChunkFrames() const { return Host().GetBufferFrames(); }

// The rate of the audio the device hands over, which the host converts the driver's to: a host
// shared at another format's rate answers that rate, not the one this device asked for.
uint32_t AudioDeviceAsioClient::SampleRate() const { return Host().GetFormatRate(); }

}  // namespace media
