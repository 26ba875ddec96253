/*
 * Reads uncompressed payloads into float channel arrays, into another audio buffer or one channel
 * at a time. The constructor first brings legacy 24-bit samples into the byte order of the newer
 * protocol, so the reads share one layout. The two float reads cut a request to the frames that
 * remain; ReadToBuffer leaves that to the buffer's conversion.
 */
#include "rtp/rtp_audio_depacketizer_pcm.h"

#include <cstring>

#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"

namespace Network {

namespace {

// Frames a read from srcOffset may take: count cut to what follows the offset (0 past the end);
// with zeroMeansAll a count of 0 takes everything after the offset.
int64_t ClampCount(int64_t frames, int64_t srcOffset, int64_t count, bool zeroMeansAll) {
  if (srcOffset < 0 || count < 0 || srcOffset >= frames) return 0;
  // Four frames, offset 3, count 100: one frame is left.
  const int64_t available = frames - srcOffset;
  if (count == 0) return zeroMeansAll ? available : 0;
  return count > available ? available : count;
}

}  // namespace

RtpAudioDepacketizerPcm::RtpAudioDepacketizerPcm(std::unique_ptr<Packet>& packet,
                                                 const RtpTransportContext& context)
    : RtpAudioPacketView(packet, context) {
  // Must run once, before any read: a second swap would restore the old order.
  if (context.ProtocolVersion < RtpProtocolMultiPcm) SwapLegacy24BitSamples();
}

uint32_t RtpAudioDepacketizerPcm::GetChannelCount() const { return buffer_ ? buffer_->GetChannelCount() : 0; }

media::SampleCounter RtpAudioDepacketizerPcm::GetFrameCount() const {
  return buffer_ ? buffer_->GetFrameCount() : media::SampleCounter(0);
}

media::SampleCounter RtpAudioDepacketizerPcm::ReadChannels(float* const* dst, media::SampleCounter count,
                                                           media::SampleCounter srcOffset,
                                                           media::SampleCounter dstOffset) {
  if (!dst || !buffer_ || !buffer_->IsValid() || !buffer_->IsPcm() || !media::IsLsbFirstPcmType(buffer_->GetCodecType()))
    return 0;
  // A count of 0 reads nothing here, while ReadChannelFloat takes it as all the rest.
  const int64_t n = ClampCount(buffer_->GetFrameCount(), srcOffset, count, false);
  if (n == 0) return 0;
  return buffer_->ReadChannels(reinterpret_cast<void* const*>(dst), 32, true, dstOffset, n, srcOffset);
}

media::SampleCounter RtpAudioDepacketizerPcm::ReadToBuffer(media::AudioBuffer& dst, media::SampleCounter count,
                                                           media::SampleCounter srcOffset,
                                                           media::SampleCounter dstOffset) {
  if (!buffer_ || !buffer_->IsPcm()) return 0;
  return dst.ConvertFrom(*buffer_, dstOffset, srcOffset, count);
}

void RtpAudioDepacketizerPcm::ReadChannelFloat(float* dst, uint32_t channel, uint32_t /*channels*/,
                                               media::SampleCounter srcOffset, media::SampleCounter count) {
  // A refused read leaves dst untouched, and no return value tells the caller.
  if (!dst || !buffer_ || !packet_) return;
  if (!IsKnownRtpPayloadType(GetRtpPacketPayloadType(packet_->Data()))) return;
  const media::AudioCodecType type = buffer_->GetCodecType();
  if (!buffer_->IsValid() || !buffer_->IsPcm() || buffer_->IsPlanar()) return;
  // The frame count comes from the buffer; matching its capacity to the packet's size keeps the
  // indexing below within the payload.
  if (packet_->Size() != buffer_->GetCapacity() + kRtpHeaderSize) return;
  const uint32_t channels = buffer_->GetChannelCount();
  if (channel >= channels) return;
  const int64_t n = ClampCount(buffer_->GetFrameCount(), srcOffset, count, true);
  const media::SampleTypeInfo& info = media::GetSampleTypeInfo(type);
  const uint32_t bytes = static_cast<uint32_t>(info.bytesPerSample);
  const uint8_t* base = buffer_->GetData();
  for (int64_t k = 0; k < n; ++k) {
    // In 16-bit stereo, frame 1 of channel 0 starts at byte 2 * (1 * 2 + 0) = 4.
    const uint8_t* p = base + bytes * ((static_cast<uint64_t>(srcOffset + k)) * channels + channel);
    switch (bytes) {
      case 2: {
        const auto v = static_cast<int16_t>(p[0] | (p[1] << 8));
        // 32767 maps to 1, so -32768 comes out slightly below -1.
        dst[k] = static_cast<float>(v) * (1.0f / 32767.0f);
        break;
      }
      case 3: {
        if (info.isFloat) return;
        int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        // Sign extension from bit 23: 0xFFFFFF becomes 16777215 - 16777216 = -1.
        if (v & 0x800000) v -= 0x1000000;
        dst[k] = static_cast<float>(v) * (1.0f / 8388607.0f);
        break;
      }
      case 4: {
        if (info.isFloat) {
          // Copied by bytes because p need not be aligned for a float.
          std::memcpy(&dst[k], p, 4);
        } else {
          int32_t v;
          std::memcpy(&v, p, 4);
          // Dividing by 2^31 puts the lowest value at exactly -1.
          dst[k] = static_cast<float>(v) * (1.0f / 2147483648.0f);
        }
        break;
      }
      default:
        return;
    }
  }
}

}  // namespace Network
