/*
 * Fills one network packet per tick from the client's callback and points the session's channel
 * slots at the packet's planes. PrepareLocked allocates the buffers and takes the callbacks before
 * the first packet; DropLocked gives both up. The client writes straight into the packet if its
 * format is planar float, otherwise into a buffer that is converted afterwards. A short delivery
 * is padded with silence and ends delivery until the device is started again.
 */
#include "audio_playback_device_dravlink.h"

#include <algorithm>
#include <memory>

namespace media {

AudioPlaybackDeviceDravlink::AudioPlaybackDeviceDravlink(IAudioSystemInternal* system)
    : AudioDeviceDravlinkDirection(
          system, false,
          Texts{"media::AudioPlaybackDeviceDravlink::Init", "media::AudioPlaybackDeviceDravlink::Start",
                L"Dravlink playback device not initialized", L"This Dravlink device cannot play",
                L"Number of channels mismatch for playback on Dravlink device"}) {}

// Called here rather than left to the base, since virtual calls made from a base destructor no
// longer reach this class's overrides.
AudioPlaybackDeviceDravlink::~AudioPlaybackDeviceDravlink() { DeinitClient(); }

void AudioPlaybackDeviceDravlink::PrepareLocked(uint32_t packetFrames) {
  // Cleared first, because an empty client_ is what tells OnPacketLocked to let the client write
  // directly into packet_.
  client_ = AudioBufferHandle();
  if (format_.GetCodecType() != PCM32FloatP) client_ = AudioBuffer::CreateWithFrames(format_, packetFrames);
  packet_ = AudioBuffer::CreateWithFrames(AudioFormat(PCM32FloatP, format_.GetSampleFreq(), format_.GetNumChans()),
                                          packetFrames);
  TakeCallbacksLocked();
}

// Ownership of the packet passes to the caller, which must keep it until the session has finished
// with the planes.
AudioBufferHandle AudioPlaybackDeviceDravlink::DropLocked() {
  client_ = AudioBufferHandle();
  DropCallbacksLocked();
  // The session sends from its planes after the tick's call.
  return std::move(packet_);
}

void AudioPlaybackDeviceDravlink::OnPacketLocked(Dravlink::BufferList& slots, uint32_t frames) {
  // Returning early leaves the slots as they were. This is also the path of each tick after a
  // short delivery, as the state is then Draining.
  if (state_.load() != AudioDeviceState::Started || (!streamBufferCallback_ && !streamDataCallback_) || !packet_) return;
  const AudioBufferHandle& target = client_ ? client_ : packet_;
  target->ResizeFrames(frames);
  const int64_t position = position_.load();
  int64_t delivered;
  if (streamBufferCallback_) {
    // Both the pointer and a copy of the contents are kept, because the client may install another
    // format object or alter this one in place.
    const std::shared_ptr<AudioFormat> given = target->GetFormat();
    const AudioFormat layout = *given;
    target->SetPts(position);
    streamBufferCallback_(target);
    delivered = target->GetFrameCount();
    // Another format (or the given one changed in place) fits no plane: nothing of it is played.
    if (target->GetFormat() != given || !(*given == layout)) {
      target->SetFormat(std::make_shared<AudioFormat>(layout));
      delivered = 0;
    }
  } else {
    const uint32_t frameSize = target->GetFrameSize();
    const uint32_t bytes = streamDataCallback_(target->GetData(), static_cast<uint32_t>(target->GetDataSize()));
    delivered = frameSize ? bytes / frameSize : 0;
  }
  // The client's count may be too large or negative. With 48 frames wanted and 30 delivered,
  // frames 30 to 47 become silence, the state turns to Draining and the position grows by 30.
  delivered = std::clamp<int64_t>(delivered, 0, frames);
  // One packet per plane whatever the client did with the buffer's length.
  target->ResizeFrames(frames);
  if (delivered < frames) {
    target->SilenceRange(delivered, frames - delivered);
    state_.store(AudioDeviceState::Draining);
  }
  // Converted after the padding, so the silence reaches the planes too.
  if (client_) packet_->ConvertFrom(*client_, 0, 0, frames);

  std::fill(slots.begin(), slots.end(), nullptr);
  auto* planes = reinterpret_cast<float*>(packet_->GetData());
  uint32_t plane = 0;
  // Set bits of mask_ take the planes in order: with mask 5 and two channels, slot 0 gets the
  // first plane and slot 2 the second, starting at planes + frames. The other slots stay null. The
  // limit of 32 keeps the shift within the mask's width.
  for (uint32_t k = 0; k < slots.size() && k < 32 && plane < format_.GetNumChans(); ++k)
    if (mask_ & (1u << k)) slots[k] = planes + size_t{plane++} * frames;
  position_.store(position + delivered);
}

}  // namespace media
