/*
 * Writes audio into a packet's payload until it is full, converting from buffers or float channel
 * arrays to the packet's format. Each write checks that the payload is writable, limits the frames
 * to the space left, converts them at position written_ and passes the result to Commit(), which
 * fixes the byte order and moves the position on.
 */
#include "rtp_audio_packetizer_pcm.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "media/audio_codec_type.h"

namespace Network {

RtpAudioPacketizerPcm::RtpAudioPacketizerPcm(std::unique_ptr<Packet>& packet, const RtpTransportContext& context)
    : RtpAudioPacketView(packet, context) {}

int64_t RtpAudioPacketizerPcm::GetCapacity() const {
  if (!buffer_) return 0;
  const uint32_t frameBytes = buffer_->GetFrameSize();
  return frameBytes ? static_cast<int64_t>(buffer_->GetCapacity() / frameBytes) : 0;
}

bool RtpAudioPacketizerPcm::Writable() const {
  if (!IsValid() || !buffer_->IsPcm()) return false;
  return media::GetSampleTypeInfo(buffer_->GetCodecType()).bytesPerSample > 1;
}

// Needs a valid buffer_, which the write methods check through Writable(). The swap starts at the
// old written_, so it must run before written_ grows; otherwise it would miss the new samples.
int64_t RtpAudioPacketizerPcm::Commit(int64_t frames) {
  if (frames <= 0) return 0;
  if (context_.ProtocolVersion <= RtpProtocolLegacyCorrection) {
    const media::SampleTypeInfo& info = media::GetSampleTypeInfo(buffer_->GetCodecType());
    if (info.bytesPerSample == 3 && !info.isPlanar) {
      const uint32_t frameBytes = buffer_->GetFrameSize();
      uint8_t* p = buffer_->GetData() + static_cast<uint64_t>(written_) * frameBytes;
      uint8_t* end = p + static_cast<uint64_t>(frames) * frameBytes;
      for (; p < end; p += 3) std::swap(p[0], p[2]);
    }
  }
  written_ += frames;
  return frames;
}

int64_t RtpAudioPacketizerPcm::WriteFrom(const media::AudioBuffer& source, int64_t frames, int64_t sourceOffset) {
  if (!Writable() || frames <= 0 || sourceOffset < 0) return 0;
  const int64_t n = std::min(frames, GetCapacity() - written_);
  if (n <= 0) return 0;
  return Commit(buffer_->ConvertFrom(source, written_, sourceOffset, n));
}

// Takes the source in one go or not at all, except that a source longer than a whole packet is cut
// to the packet's capacity. With room for 240 frames and 100 written, 200 more are refused; into
// an empty packet, 300 become 240.
int64_t RtpAudioPacketizerPcm::WriteAll(const media::AudioBuffer& source) {
  if (!Writable() || !source.IsValid() || source.GetChannelCount() != buffer_->GetChannelCount()) return 0;
  const int64_t n = std::min<int64_t>(source.GetFrameCount(), GetCapacity());
  if (n <= 0 || n > GetCapacity() - written_) return 0;
  return Commit(buffer_->ConvertFrom(source, written_, 0, n));
}

int64_t RtpAudioPacketizerPcm::WriteChannels(const float* const* channels, uint32_t channelCount, int64_t frames,
                                             int64_t sourceOffset) {
  if (!Writable() || !channels || frames <= 0 || sourceOffset < 0) return 0;
  if (channelCount != buffer_->GetChannelCount() || channelCount != context_.RtpFormat.GetNumChans()) return 0;
  const int64_t n = std::min(frames, GetCapacity() - written_);
  if (n <= 0) return 0;
  return Commit(buffer_->WriteChannelsAt(written_, reinterpret_cast<const void* const*>(channels), 32, true,
                                         sourceOffset, n));
}

// Stereo 24-bit audio takes 6 bytes a frame, so a 1440-byte payload limit allows at most 240
// frames.
int64_t PcmPacketFrames(const RtpTransportContext& stream, int64_t pushed) {
  const int64_t frameBytes = int64_t{stream.RtpFormat.GetNumChans()} *
                             media::GetSampleTypeInfo(stream.RtpFormat.GetCodecType()).bytesPerSample;
  if (frameBytes <= 0) return 0;
  const int64_t maxFrames = stream.GetMaxPayloadSize() / frameBytes;
  const std::optional<uint32_t> configured = stream.GetPacketSamples();
  return std::min<int64_t>(configured ? int64_t{*configured} : pushed, maxFrames);
}

}  // namespace Network
