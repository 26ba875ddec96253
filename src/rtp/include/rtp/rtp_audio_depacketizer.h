#pragma once
// Reads the audio of one received packet: its channel and frame count, and its samples into
// per-channel float arrays, an audio buffer or one channel. A view made per packet on the
// receiver's packet thread; it neither owns the packet nor copies the payload.
#include <cstdint>

#include "media/audio_buffer.h"
#include "media/sample_time.h"
#include "rtp/rtp_io_info.h"

namespace Network {

class IRtpAudioDepacketizer {
 public:
  virtual ~IRtpAudioDepacketizer() = default;
  virtual const RtpTransportContext& GetContext() const = 0;
  virtual uint32_t GetChannelCount() const = 0;
  virtual media::SampleCounter GetFrameCount() const = 0;
  // Frames written into each channel's array from dstOffset on; at most the frames after srcOffset.
  virtual media::SampleCounter ReadChannels(float* const* dst, media::SampleCounter count,
                                            media::SampleCounter srcOffset, media::SampleCounter dstOffset) = 0;
  virtual media::SampleCounter ReadToBuffer(media::AudioBuffer& dst, media::SampleCounter count,
                                            media::SampleCounter srcOffset, media::SampleCounter dstOffset) = 0;
  // One channel as float; count 0 = to the end. channels is not used.
  virtual void ReadChannelFloat(float* dst, uint32_t channel, uint32_t channels, media::SampleCounter srcOffset,
                                media::SampleCounter count) = 0;
};

}  // namespace Network
