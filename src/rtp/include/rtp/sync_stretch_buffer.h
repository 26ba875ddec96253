#pragma once
// What every stretch buffer offers: the receive path pushes decoded audio on the network thread,
// the playback side pulls fixed blocks on its own thread. Inside, audio is interleaved 32-bit float.
// Every push and pull returns true when it went without incident.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "media/audio_buffer.h"
#include "media/audio_channel_placement.h"
#include "media/sample_time.h"
#include "rtp/rtp_io_info.h"

namespace Network {
// "DD", "Soxr", "Bypass", "Channels"; an empty text for any other value.
const std::wstring& StretchBufferTypeToString(uint32_t type);
}  // namespace Network

namespace Media {

// Asked to produce `frames` frames at dst, starting at frame `offset` of the block being pushed:
// interleaved frames of all channels (channel empty) or the plane of the named channel.
using SampleWriter = std::function<void(float* dst, const media::SampleCounter& frames,
                                        const media::SampleCounter& offset, dsp::AudioChannelPlacement placement,
                                        std::optional<size_t> channel)>;
// Stored by the buffers, never called by them.
using StretchTextCallback = std::function<void(const std::wstring&)>;

class ISyncStretchBuffer {
 public:
  virtual ~ISyncStretchBuffer() = default;
  // Any PCM sample type and layout, converted as needed.
  virtual bool PushBuffer(const media::AudioBuffer& buffer) = 0;
  virtual bool PushWriter(const SampleWriter& writer, const media::SampleCounter& frames) = 0;
  // Channel planes back to back.
  virtual bool PushPlanar(const float* planes, const media::SampleCounter& frames) = 0;
  virtual bool PullPlanar(float* planes, const media::SampleCounter& frames) = 0;
  // Fills the buffer's whole frame count, converted to its sample type and layout.
  virtual bool PullBuffer(media::AudioBuffer& out) = 0;
  virtual media::SampleCounter GetFillFrames() = 0;
  virtual void SetTextCallback(StretchTextCallback callback) = 0;
  virtual void SetErrorTextCallback(StretchTextCallback callback) = 0;
  // Input frames per output frame.
  virtual double GetRatio() = 0;
  virtual double SetRatio(const double& ratio) = 0;
  // The sender's stream was reset or lost its sync: start over.
  virtual void OnSyncError() = 0;
  virtual bool WriteStats(std::wostream& out) = 0;
};

// A buffer whose channels are pushed and pulled one at a time.
class IAsyncStretchBuffer : public ISyncStretchBuffer {
 public:
  virtual bool PushChannel(size_t channel, const float* samples, const media::SampleCounter& frames) = 0;
  virtual bool PullChannel(size_t channel, float* samples, const media::SampleCounter& frames) = 0;
  // {least, greatest} fill over the channels.
  virtual std::pair<uint64_t, uint64_t> GetFillRange() = 0;
};

}  // namespace Media
