#pragma once
// A packet's PCM payload seen as an audio buffer of the stream format, without copying; the base
// of the packetizer and the depacketizers. The packet must outlive the view.
#include <memory>

#include "media/audio_buffer.h"
#include "net/packet.h"
#include "rtp/rtp_io_info.h"

namespace Network {

class RtpAudioPacketView {
 public:
  // Wraps bytes 12 to the end when the packet is longer than the header. The buffer's format is
  // the stream format with an MSB-first PCM type replaced by its plain form.
  RtpAudioPacketView(std::unique_ptr<Packet>& packet, const RtpTransportContext& context);
  virtual ~RtpAudioPacketView();

  // The wrapped buffer exists and is valid.
  virtual bool IsValid() const;

  // Under Legacy and LegacyCorrection a packed 24-bit interleaved payload travels most significant
  // byte first: exchanges the outer bytes of every 3-byte group, converting between wire and memory
  // order. Nothing for any other version or layout.
  void SwapLegacy24BitSamples();

  const media::AudioBufferHandle& GetBuffer() const { return buffer_; }
  const RtpTransportContext& GetContext() const { return context_; }
  std::unique_ptr<Packet>& GetPacketRef() const { return packet_; }

 protected:
  std::unique_ptr<Packet>& packet_;
  const RtpTransportContext& context_;
  media::AudioBufferHandle buffer_;
};

}  // namespace Network
