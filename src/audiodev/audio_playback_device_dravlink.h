#pragma once
// A playback device of the driver type Dravlink: the client fills one RTP packet per tick, whose
// channels go out on the chosen channels of a network unit's outputs.
#include "audio_device_dravlink_client.h"
#include "audiodev/audio_device.h"

namespace media {

class AudioPlaybackDeviceDravlink final
    : public AudioDeviceDravlinkDirection<IAudioPlaybackDevice, AudioPlaybackDataCallback> {
 public:
  explicit AudioPlaybackDeviceDravlink(IAudioSystemInternal* system);
  ~AudioPlaybackDeviceDravlink() override;

  // A short delivery leaves the object Draining until Stop; nothing is reported.
  void SetDrainedCallback(AudioDrainedCallback) override {}
  uint64_t GetPlayedFrames() const override { return Position(); }

 private:
  void PrepareLocked(uint32_t packetFrames) REQUIRES(StreamLock()) override;
  AudioBufferHandle DropLocked() REQUIRES(StreamLock()) override;
  void OnPacketLocked(Dravlink::BufferList& slots, uint32_t frames) REQUIRES(StreamLock()) override;

  // Planar float, one packet: its planes are handed to the session.
  AudioBufferHandle packet_ GUARDED_BY(StreamLock());
  // The client's format when it is not planar float.
  AudioBufferHandle client_ GUARDED_BY(StreamLock());
};

}  // namespace media
