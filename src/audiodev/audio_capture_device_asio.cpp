/*
 * Passes audio from the shared ASIO host to the user's callback. Start tells the base whether a
 * callback is set, Register installs the sink, and each chunk then reaches OnCaptured, which
 * delivers it and adds to the frame count.
 */
#include "audio_capture_device_asio.h"

namespace media {

AudioCaptureDeviceAsio::AudioCaptureDeviceAsio()
    : AudioDeviceAsioClient(Texts{"media::AudioCaptureDeviceAsio::Init", "media::AudioCaptureDeviceAsio::Start",
                                  L"Cannot init: no source callback"}) {}

AudioCaptureDeviceAsio::~AudioCaptureDeviceAsio() { DeinitClient(); }

ErrInfo AudioCaptureDeviceAsio::Start() {
  return StartClient(bufferCallback_ || dataCallback_, static_cast<bool>(bufferCallback_));
}

int32_t AudioCaptureDeviceAsio::Register(IAudioDeviceAsio& host, int32_t id) {
  return host.SetCaptureSink([this](uint8_t* data, size_t bytes) { OnCaptured(data, bytes); }, id);
}

void AudioCaptureDeviceAsio::OnCaptured(uint8_t* data, size_t bytes) {
  if (state_.load() != AudioDeviceState::Started) return;
  if (!bufferCallback_) {
    if (dataCallback_) dataCallback_(data, static_cast<uint32_t>(bytes));
    // The check avoids a division by zero; with two float channels, 1024 bytes count as 128
    // frames.
    if (frameBytes_) frames_.fetch_add(bytes / frameBytes_);
    return;
  }
  buffer_->GetMemory()->AttachExternal(data, bytes, bytes);
  bufferCallback_(buffer_);
  frames_.fetch_add(buffer_->GetFrameCount());
}

}  // namespace media
