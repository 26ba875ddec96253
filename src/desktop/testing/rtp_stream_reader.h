#pragma once
// Reads the client's RTP stream as the client writes it, in the format the server named: PCM
// payloads, Opus (81) and compressed PCM (82) frames through the project's decoders, G.726 on
// payload type 0 when the server named it; the fragments of a large frame are joined by timestamp
// and decoded when complete. Tells where the stream does not continue. One thread at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/audio_codec_type.h"
#include "media/codec_parameters.h"
#include "net/packet.h"

namespace Network {
class RtpFragmentedPacketRenderer;
struct RtpStretchReceiverParams;
}  // namespace Network
namespace media {
class IAudioStreamDecoderSync;
}

namespace DesktopTest {

class RtpStreamReader {
 public:
  // The RTP header of a packet and the audio it carried.
  struct Arrival {
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    // Sample frames of the packet's audio: of the whole frame on the fragment that completes it, 0 on
    // the other fragments and for a payload that cannot be read.
    uint32_t frames = 0;
    bool fragment = false;  // one of the fragments of a compressed frame
  };
  struct Reading {
    Arrival arrival;
    std::vector<float> samples;  // channel 0 of the decoded audio
  };

  // The stream as the server named it in "connect": its sampling rate, the codec (none: the client's
  // own 16-bit PCM) and the codec's settings as JSON text (none, or no object: those of `{}`).
  explicit RtpStreamReader(uint32_t rate, const std::wstring& codec = {},
                           const std::wstring& codecParams = {});
  ~RtpStreamReader();
  RtpStreamReader(const RtpStreamReader&) = delete;
  RtpStreamReader& operator=(const RtpStreamReader&) = delete;

  // The client's channel count ("num-chans" of its login); 2 until told.
  void SetChannels(uint32_t channels);
  // Nothing for a datagram shorter than an RTP header.
  std::optional<Reading> Read(const std::string& datagram);

  // The "rtp-break: ..." line where `next` does not continue the stream `previous` ended: another
  // source, a sequence step other than 1, or a timestamp that does not follow the audio before it.
  static std::optional<std::string> Break(const Arrival& previous, const Arrival& next);

 private:
  // A compressed codec of the stream: its decoder (null when the format cannot be decoded) and the
  // joiner of its fragments.
  struct Codec {
    Codec();
    ~Codec();
    std::unique_ptr<Network::RtpStretchReceiverParams> context;
    std::shared_ptr<media::IAudioStreamDecoderSync> decoder;
    std::unique_ptr<Network::RtpFragmentedPacketRenderer> fragments;
  };

  // The compressed codec of a payload type; AudioCodecUndefined for PCM and unknown types.
  media::AudioCodecType CompressedCodecOf(uint8_t payloadType) const;
  Codec& CodecFor(media::AudioCodecType type);
  void ReadCompressed(media::AudioCodecType type, std::unique_ptr<Network::Packet> packet, Reading& read);
  void ReadPcm(uint8_t payloadType, std::unique_ptr<Network::Packet>& packet, Reading& read) const;

  const uint32_t rate_;
  const media::AudioCodecType named_;
  const std::shared_ptr<media::CodecParameters> namedParams_;
  uint32_t channels_ = 2;
  std::optional<uint32_t> ssrc_;
  std::map<media::AudioCodecType, Codec> codecs_;
  std::unique_ptr<Network::Packet> joined_;  // a frame the fragment joiner gave
};

}  // namespace DesktopTest
