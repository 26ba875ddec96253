#include "rtp_stream_reader.h"

#include <utility>

#include "json/parsing_builder.h"
#include "json/value.h"
#include "media/audio_codec_sync.h"
#include "media/audio_format.h"
#include "rtp/rtp_audio_depacketizer_compressed.h"
#include "rtp/rtp_audio_depacketizer_pcm.h"
#include "rtp/rtp_fragmented_packet_renderer.h"
#include "rtp/rtp_header.h"
#include "rtp/rtp_payload_type.h"
#include "rtp/rtp_stretch_receiver_params.h"

namespace DesktopTest {

namespace {

// The settings as the client reads them from "connect", where the server puts them only as an object.
std::shared_ptr<media::CodecParameters> NamedSettings(media::AudioCodecType codec, const std::wstring& text) {
  JSON::Value json;
  const bool given =
      !text.empty() && JSON::ParseText(text, json) && json.GetType() == JSON::ValueType::Object;
  return media::ReadCodecParameters(codec, given ? &json : nullptr);
}

// Channel 0 of what the depacketizer reads; empty when it reads nothing.
std::vector<float> FirstChannel(Network::IRtpAudioDepacketizer& depacketizer, int64_t frames) {
  const uint32_t channels = depacketizer.GetContext().RtpFormat.GetNumChans();
  if (frames <= 0 || channels == 0) return {};
  std::vector<std::vector<float>> planes(channels, std::vector<float>(size_t(frames)));
  std::vector<float*> dst;
  for (auto& plane : planes) dst.push_back(plane.data());
  const int64_t read = depacketizer.ReadChannels(dst.data(), frames, 0, 0).Get();
  planes[0].resize(size_t(std::max<int64_t>(read, 0)));
  return std::move(planes[0]);
}

}  // namespace

RtpStreamReader::Codec::Codec() = default;
RtpStreamReader::Codec::~Codec() = default;

RtpStreamReader::RtpStreamReader(uint32_t rate, const std::wstring& codec, const std::wstring& codecParams)
    : rate_(rate),
      named_(codec.empty() ? media::AudioCodecUndefined : media::AudioCodecTypeFromString(codec)),
      namedParams_(NamedSettings(named_, codecParams)) {}

RtpStreamReader::~RtpStreamReader() = default;

void RtpStreamReader::SetChannels(uint32_t channels) {
  if (channels == 0 || channels == channels_) return;
  channels_ = channels;
  codecs_.clear();
}

media::AudioCodecType RtpStreamReader::CompressedCodecOf(uint8_t payloadType) const {
  // The client sends G.726 with payload type 0: only the codec the server named tells it.
  if (payloadType == 0) return named_ == media::G726 ? media::G726 : media::AudioCodecUndefined;
  const auto format = Network::AudioFormatFromPayloadType(payloadType);
  return format && format->IsCompressed() ? format->GetCodecType() : media::AudioCodecUndefined;
}

RtpStreamReader::Codec& RtpStreamReader::CodecFor(media::AudioCodecType type) {
  auto [at, made] = codecs_.try_emplace(type);
  Codec& codec = at->second;
  if (!made) return codec;
  codec.context = std::make_unique<Network::RtpStretchReceiverParams>();
  // A codec the server did not name has the settings of an empty object, as the client would.
  const auto settings = type == named_ ? namedParams_ : media::ReadCodecParameters(type, nullptr);
  codec.context->RtpFormat =
      media::AudioFormat(type, rate_, channels_, settings ? settings->Clone() : nullptr);
  codec.decoder = media::CreateAudioStreamDecoderSync(type);
  if (codec.decoder && !codec.decoder->Init(codec.context->RtpFormat)) codec.decoder.reset();
  codec.fragments = std::make_unique<Network::RtpFragmentedPacketRenderer>(*codec.context);
  codec.fragments
      ->Init([this](std::unique_ptr<Network::Packet> frame) {
        joined_ = std::move(frame);
        return media::SampleCounter(0);
      })
      .SetChecked();
  return codec;
}

std::optional<RtpStreamReader::Reading> RtpStreamReader::Read(const std::string& datagram) {
  if (datagram.size() < Network::kRtpHeaderSize) return std::nullopt;
  auto packet = Network::Packet::Create(datagram.size());
  packet->Append(datagram.data(), datagram.size());
  const uint8_t* header = packet->Data();
  Reading read;
  read.arrival.sequence = Network::GetRtpSequence(header);
  read.arrival.timestamp = Network::GetRtpTimestamp(header);
  read.arrival.ssrc = Network::GetRtpSsrc(header);
  // Another source is another stream: no half-joined frame or decoder state carries over.
  if (ssrc_ != read.arrival.ssrc) codecs_.clear();
  ssrc_ = read.arrival.ssrc;
  const uint8_t type = Network::GetRtpPacketPayloadType(header);
  if (const media::AudioCodecType codec = CompressedCodecOf(type); codec != media::AudioCodecUndefined)
    ReadCompressed(codec, std::move(packet), read);
  else
    ReadPcm(type, packet, read);
  return read;
}

void RtpStreamReader::ReadCompressed(media::AudioCodecType type, std::unique_ptr<Network::Packet> packet,
                                     Reading& read) {
  Codec& codec = CodecFor(type);
  read.arrival.fragment = Network::GetRtpExtension(packet->Data());
  joined_.reset();
  codec.fragments->Process(std::move(packet)).SetChecked();
  // A frame whose fragments did not all come is joined as its header alone: no audio to read.
  if (!joined_ || joined_->Size() <= Network::kRtpHeaderSize || !codec.decoder) return;
  Network::RtpAudioDepacketizerCompressed depacketizer(joined_, *codec.context, codec.decoder);
  const int64_t frames = depacketizer.GetFrameCount().Get();
  if (frames <= 0) return;
  read.arrival.frames = uint32_t(frames);
  read.samples = FirstChannel(depacketizer, frames);
}

void RtpStreamReader::ReadPcm(uint8_t payloadType, std::unique_ptr<Network::Packet>& packet,
                              Reading& read) const {
  const auto fixed = Network::AudioFormatFromPayloadType(payloadType);
  if (!fixed) return;
  Network::RtpTransportContext context;
  if (fixed->IsValid()) {
    context.RtpFormat = *fixed;
  } else {
    // A type without a fixed layout (80) carries the client's configured PCM: the server's named
    // PCM type, or the client's own 16-bit.
    const bool pcm = media::IsPcmAudioCodecType(named_);
    context.RtpFormat = media::AudioFormat(pcm ? named_ : media::PCM16Fixed, rate_, channels_);
  }
  Network::RtpAudioDepacketizerPcm depacketizer(packet, context);
  const int64_t frames = depacketizer.GetFrameCount().Get();
  if (frames <= 0) return;
  read.arrival.frames = uint32_t(frames);
  read.samples = FirstChannel(depacketizer, frames);
}

std::optional<std::string> RtpStreamReader::Break(const Arrival& a, const Arrival& b) {
  const uint16_t step = uint16_t(b.sequence - a.sequence);
  const uint32_t expected = a.timestamp + uint32_t(step) * a.frames;
  // After a fragment that completed no frame, a later timestamp is the next frame: the frame's
  // length is unknown, and a fragment it lacks is a sequence gap.
  const bool follows = b.timestamp == a.timestamp + a.frames ||
                       (a.fragment && a.frames == 0 && int32_t(b.timestamp - a.timestamp) > 0);
  if (a.ssrc == b.ssrc && step == 1 && follows) return std::nullopt;
  return "rtp-break: ssrc " + std::to_string(a.ssrc) + " -> " + std::to_string(b.ssrc) + ", sequence " +
         std::to_string(a.sequence) + " -> " + std::to_string(b.sequence) + ", timestamp " +
         std::to_string(a.timestamp) + " -> " + std::to_string(b.timestamp) + " (" +
         std::to_string(int64_t(b.timestamp) - int64_t(expected)) + " off the sequence's), " +
         std::to_string(a.frames) + " frames before";
}

}  // namespace DesktopTest
