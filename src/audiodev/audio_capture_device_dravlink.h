#pragma once
// A capture device of the driver type Dravlink: the chosen channels of a network unit's inputs,
// one RTP packet per tick, converted to the client's format.
#include <vector>

#include "audio_device_dravlink_client.h"
#include "audiodev/audio_device.h"

namespace media {

class AudioCaptureDeviceDravlink final
    : public AudioDeviceDravlinkDirection<IAudioCaptureDevice, AudioCaptureDataCallback> {
 public:
  explicit AudioCaptureDeviceDravlink(IAudioSystemInternal* system);
  ~AudioCaptureDeviceDravlink() override;

  uint64_t GetCapturedFrames() const override { return Position(); }

 private:
  void PrepareLocked(uint32_t packetFrames) REQUIRES(StreamLock()) override;
  AudioBufferHandle DropLocked() REQUIRES(StreamLock()) override;
  void OnPacketLocked(Dravlink::BufferList& slots, uint32_t frames) REQUIRES(StreamLock()) override;

  // Client format, one packet; the selected device channels, one entry per client channel.
  AudioBufferHandle packet_ GUARDED_BY(StreamLock());
  std::vector<const void*> channels_ GUARDED_BY(StreamLock());
};

}  // namespace media
