#include "audio_playback_device_asio.h"

#include <algorithm>
#include <cstring>

namespace media {

AudioPlaybackDeviceAsio::AudioPlaybackDeviceAsio()
    : AudioDeviceAsioClient(Texts{"media::AudioPlaybackDeviceAsio::Init", "media::AudioPlaybackDeviceAsio::Start",
                                  L"Cannot start: no source callback"}) {}

AudioPlaybackDeviceAsio::~AudioPlaybackDeviceAsio() { DeinitClient(); }

ErrInfo AudioPlaybackDeviceAsio::Start() {
  return StartClient(bufferCallback_ || dataCallback_, static_cast<bool>(bufferCallback_));
}

int32_t AudioPlaybackDeviceAsio::Register(IAudioDeviceAsio& host, int32_t id) {
  return host.SetPlaybackSource([this](uint8_t* data, size_t bytes) { return OnFill(data, bytes); }, id);
}

size_t AudioPlaybackDeviceAsio::OnFill(uint8_t* data, size_t bytes) {
  size_t supplied = 0;
  if (state_.load() == AudioDeviceState::Started) {
    if (bufferCallback_) {
      buffer_->GetMemory()->AttachExternal(data, bytes, bytes);
      bufferCallback_(buffer_);
      // A buffer grown past the area no longer views it: nothing of it reached the mix.
      supplied = buffer_->GetData() == data ? std::min<size_t>(buffer_->GetDataSize(), bytes) : 0;
    } else if (dataCallback_) {
      supplied = std::min<size_t>(dataCallback_(data, static_cast<uint32_t>(bytes)), bytes);
    }
    if (frameBytes_) frames_.fetch_add(supplied / frameBytes_);
    // Only from Started: a Stop meanwhile keeps its Initialized.
    auto started = AudioDeviceState::Started;
    if (supplied < bytes) state_.compare_exchange_strong(started, AudioDeviceState::Draining);
  }
  // The host mixes the whole area whatever was supplied: what was not is silence, not last cycle's.
  if (supplied < bytes) std::memset(data + supplied, 0, bytes - supplied);
  return supplied;
}

}  // namespace media
