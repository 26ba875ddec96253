/*
 * Turns each network packet into a buffer of the client's format and hands it to the callback.
 * PrepareLocked creates the packet buffer and one pointer per client channel, OnPacketLocked fills
 * both for a packet, and DropLocked lets them go. The stream lock is held throughout, the callback
 * included.
 */
#include "audio_capture_device_dravlink.h"

namespace media {

AudioCaptureDeviceDravlink::AudioCaptureDeviceDravlink(IAudioSystemInternal* system)
    : AudioDeviceDravlinkDirection(
          system, true,
          Texts{"media::AudioCaptureDeviceDravlink::Init", "media::AudioCaptureDeviceDravlink::Start",
                L"Dravlink capture device not initialized", L"This Dravlink device cannot record",
                L"Number of channels mismatch for capture on Dravlink device"}) {}

AudioCaptureDeviceDravlink::~AudioCaptureDeviceDravlink() { DeinitClient(); }

void AudioCaptureDeviceDravlink::PrepareLocked(uint32_t packetFrames) {
  packet_ = AudioBuffer::CreateWithFrames(format_, packetFrames);
  channels_.assign(format_.GetNumChans(), nullptr);
  TakeCallbacksLocked();
}

AudioBufferHandle AudioCaptureDeviceDravlink::DropLocked() {
  // Written and handed over within the tick's call only.
  packet_ = AudioBufferHandle();
  channels_.clear();
  DropCallbacksLocked();
  return {};
}

void AudioCaptureDeviceDravlink::OnPacketLocked(Dravlink::BufferList& slots, uint32_t frames) {
  if (state_.load() != AudioDeviceState::Started || (!streamBufferCallback_ && !streamDataCallback_) || !packet_) return;
  size_t next = 0;
  // Bit k of mask_ selects device channel k. With bits 0 and 2 set, slots 0 and 2 become client
  // channels 0 and 1.
  for (uint32_t k = 0; k < slots.size() && k < 32 && next < channels_.size(); ++k)
    if (mask_ & (1u << k)) channels_[next++] = slots[k];
  // A packet with too few slots or a null one is dropped whole, and the position does not move.
  if (next != channels_.size()) return;
  for (const void* channel : channels_)
    if (!channel) return;
  packet_->WriteChannels(channels_.data(), 32, true, frames, static_cast<uint32_t>(channels_.size()));
  const int64_t position = position_.load();
  if (streamBufferCallback_) {
    // The time stamp is the position of the packet's first frame, so the position advances after
    // the callback.
    packet_->SetPts(position);
    streamBufferCallback_(packet_);
  } else {
    streamDataCallback_(packet_->GetData(), static_cast<uint32_t>(packet_->GetDataSize()));
  }
  position_.store(position + frames);
}

}  // namespace media
