#pragma once
// Fills one PCM packet's payload in place, frame by frame, from buffers or float arrays.
#include <cstdint>
#include <memory>

#include "media/audio_buffer.h"
#include "net/packet.h"
#include "rtp/rtp_audio_packet_view.h"

namespace Network {

// Each write returns the frames it wrote.
class IRtpAudioPacketizer {
 public:
  virtual ~IRtpAudioPacketizer() = default;
  virtual const RtpTransportContext& GetParams() const = 0;
  virtual int64_t WriteFrom(const media::AudioBuffer& source, int64_t frames, int64_t sourceOffset) = 0;
  virtual int64_t WriteAll(const media::AudioBuffer& source) = 0;
  virtual int64_t WriteChannels(const float* const* channels, uint32_t channelCount, int64_t frames,
                                int64_t sourceOffset) = 0;
};

// Under Legacy and LegacyCorrection each write leaves the 24-bit samples it wrote in wire order
// (most significant byte first); samples written before are not touched again.
class RtpAudioPacketizerPcm : public RtpAudioPacketView, public IRtpAudioPacketizer {
 public:
  RtpAudioPacketizerPcm(std::unique_ptr<Packet>& packet, const RtpTransportContext& context);

  const RtpTransportContext& GetParams() const override { return context_; }
  int64_t WriteFrom(const media::AudioBuffer& source, int64_t frames, int64_t sourceOffset) override;
  int64_t WriteAll(const media::AudioBuffer& source) override;
  int64_t WriteChannels(const float* const* channels, uint32_t channelCount, int64_t frames,
                        int64_t sourceOffset) override;

  int64_t GetWritten() const { return written_; }
  // Frames the payload holds.
  int64_t GetCapacity() const;
  bool IsFull() const { return written_ >= GetCapacity(); }

 private:
  bool Writable() const;
  // Counts the frames and puts their 24-bit samples into wire order where the version asks.
  int64_t Commit(int64_t frames);

  int64_t written_ = 0;
};

// Frames of one PCM packet of the stream: its packet length, or `pushed` when it names none, and no
// more than the largest payload holds; 0 when not one frame fits.
int64_t PcmPacketFrames(const RtpTransportContext& stream, int64_t pushed);

}  // namespace Network
